#pragma once
// The base of the picture objects that hang on marker items (clocks, meters, bars and the like).
// An item owns its display item and deletes it with itself. The page drawing hands the rows of
// the items a display item covers to it, and the parameter view gives it the clicks on the page.

#include "platform/Canvas.h"

#include <climits>

class CParamDisplayItem {
public:
    CParamDisplayItem() = default;
    CParamDisplayItem(const CParamDisplayItem&) = delete;
    CParamDisplayItem& operator=(const CParamDisplayItem&) = delete;
    virtual ~CParamDisplayItem() = default;

    // True when in-place editing moved on to another cell.
    virtual bool NextEditableCell() { return false; }
    // True when the item took the click at that page point.
    virtual bool OnClick(int /*x*/, int /*y*/) { return false; }
    // Draws from page row `row` on and returns the rows used; may widen `width`.
    virtual int Draw(platform::CCanvas& /*dc*/, int /*scrollX*/, int /*scrollY*/, int /*row*/, int& /*width*/,
                     const platform::Font& /*font*/, const platform::Pen& /*pen*/,
                     const platform::Brush& /*brush*/, bool /*printing*/)
    {
        return 0;
    }
    // The items it covers, counted from its marker item: by default the rest of the group.
    virtual int GetParamCount() const { return INT_MAX; }
};
