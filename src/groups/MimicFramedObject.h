#pragma once
// A framed object: a hollow frame of 9 x 11 LCD pixels with its state glyph inside at (2, 1).
// Stored into its own framed-object parameter, shown or hidden by element 0.

#include "groups/MimicObject.h"

class CMimicFramedObject : public CMimicObject {
public:
    static constexpr int kFrameWidth = 9;
    static constexpr int kFrameHeight = 11;
    static constexpr int kGlyphX = 2;
    static constexpr int kGlyphY = 1;

    platform::Rect GetCellRect(int scale) const override;
    GlyphBounds GetGlyphBounds(const CDisplayCharSet& charSet) const override;
    void StoreGlyphs(std::vector<MimicTriple>& /*out*/, int /*dx*/, int /*dy*/) const override {}
    void Draw(platform::CCanvas& canvas, const CDisplayCharSet& charSet, platform::Point origin,
              int scale) const override;
    std::unique_ptr<CMimicObject> CopyInto() const override;
    // Framed objects are stored by their order, not by number.
    bool StoreByNumber(int, CParameter&, int, int) const override { return false; }
    CMimicObject* FindByNumber(int) override { return nullptr; }
    void CollectNumbers(std::vector<int>&) const override {}
    int CountObjectParts() const override { return 0; }
};
