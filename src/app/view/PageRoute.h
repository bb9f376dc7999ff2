#pragma once
// Where the parameter view sends the mouse input of a page, by the page kind that the group's
// drawing left: the plain rows, the output-matrix pages the view edits itself, or the editor of
// a special group. The page kind is the group type (model/GroupType.h); the P-Q diagram and the
// frame-only page take no mouse input.

#include <cstdint>

enum class PageRoute {
    Nothing,
    Plain,
    MatrixOutputs,   // the connections of signals to outputs
    MatrixBits,      // the bits of the second list
    MatrixSixteen,
    Logic,
    Mimic,
    Iec103,
    ArcUnits,        // the unit table
};

// A left-button release.
PageRoute RouteButtonUp(int32_t pageKind);
// A left-button press and a mouse move: only the logic and mimic editors take them.
PageRoute RouteButtonDown(int32_t pageKind);
PageRoute RouteMouseMove(int32_t pageKind);
