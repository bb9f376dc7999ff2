#pragma once
// What a click on an output-matrix page did, for the parameter view to finish: mark the document
// modified (with the edit time) when a cell changed, then redraw the page, or only the column
// head area when that is given.

#include "platform/CanvasTypes.h"

#include <optional>
#include <string>

class CParameter;

struct MatrixClick {
    bool changed = false;
    CParameter* row = nullptr; // the row whose cell changed
    int column = -1;           // its column slot
    // Page rectangle of a column head whose in-use state changed (the type-16 page).
    std::optional<platform::Rect> headArea;
};

// The logic group's side of a type-4 click: the matrix connections it shows changed, so it builds
// its model again. The device's group of the logic type implements it once it has a model.
class IMatrixLogicModel {
public:
    virtual ~IMatrixLogicModel() = default;
    // The capacity text of the model built, none when the program is invalid.
    virtual std::optional<std::string> BuildModel() = 0;
};
