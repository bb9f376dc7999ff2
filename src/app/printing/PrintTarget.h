#pragma once
// A print job as the parameter view's printing sees it: a canvas on the current sheet, the
// printer's resolution in device pixels of the sheet, and the step to the next sheet.

#include "platform/Canvas.h"

class IPrintTarget {
public:
    virtual ~IPrintTarget() = default;

    virtual platform::CCanvas& Canvas() = 0;
    // Horizontal and vertical resolution: the sheet's size in device pixels.
    virtual platform::Size Resolution() const = 0;
    // Ends the sheet and starts the next; false when the job cannot go on.
    virtual bool NewPage() = 0;
};
