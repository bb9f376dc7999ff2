#pragma once
// The base of the pictures that hang on marker items (bitmaps, keypads, table layouts, matrix
// grids). An item owns its display item and deletes it with itself. The group builds it again
// from the items after its marker before every drawing, the page drawing hands it the rows of the
// items it covers, and the parameter view gives it the clicks on the page.

#include "platform/Canvas.h"

#include <climits>
#include <memory>
#include <string>
#include <vector>

class CParameter;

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
    // Appends its text form (UTF-8, CR LF line ends) to the ASCII export.
    virtual void ExportText(std::string& /*out*/) const {}
    // Builds itself from the group's items, `index` at the item after its marker; leaves `index`
    // where its items end. True when built.
    virtual bool Build(const std::vector<std::unique_ptr<CParameter>>& /*items*/, int& /*index*/) { return false; }
    // These items are about to be deleted: no pointer to them may stay.
    virtual void ForgetItems(const std::vector<const CParameter*>& /*items*/) {}
};
