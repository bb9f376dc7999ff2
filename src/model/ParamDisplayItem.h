#pragma once
// The base of the picture objects that hang on marker items (clocks, meters, bars and the like).
// An item owns its display item and deletes it with itself; the drawing operations arrive with
// the display items themselves.

class CParamDisplayItem {
public:
    CParamDisplayItem() = default;
    CParamDisplayItem(const CParamDisplayItem&) = delete;
    CParamDisplayItem& operator=(const CParamDisplayItem&) = delete;
    virtual ~CParamDisplayItem() = default;
};
