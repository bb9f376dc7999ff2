#pragma once
// The relay's display characters: 256 glyphs of 6 x 8 pixels, part of them defined by the user
// through a text item of "code=c0:c1:c2:c3:c4:c5" lines (six column bytes, bit 0 the top row).
// A glyph whose six bytes are all 0xFF is undefined. Codes come from relay values, so a code
// outside 0 to 255 is undefined in every lookup rather than an index past the table.

#include "platform/Canvas.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class CParameter;

struct GlyphBounds {
    int firstColumn = 0;
    int topRow = 0;
    int lastColumn = 0;
    int bottomRow = 0;
    friend bool operator==(const GlyphBounds&, const GlyphBounds&) = default;
};

class CDisplayCharSet {
public:
    static constexpr int kCodes = 256;
    static constexpr int kColumns = 6;
    static constexpr int kRows = 8;
    static constexpr int kMaxLines = 256;
    static constexpr int kPickerColumns = 28;
    // The picker's hit test assumes the cell of scale 3, at which its callers draw it.
    static constexpr int kHitCellWidth = 24;
    static constexpr int kHitCellHeight = 30;
    static constexpr int kFirstSelection = 65;
    static constexpr uint8_t kUndefinedColumn = 0xFF;

    using Glyph = std::array<uint8_t, kColumns>;

    CDisplayCharSet();
    virtual ~CDisplayCharSet() = default;

    // Replaces the whole table from the item's current value.
    void Parse(const CParameter& item);
    void ParseText(std::u16string_view text);

    void DrawGlyph(platform::CCanvas& canvas, int left, int top, int code, int size) const;
    void SetScale(int n);
    int GetScale() const { return m_scale; }
    platform::Rect DrawPicker(platform::CCanvas& canvas, const platform::Rect& place, int scale);
    // 1 and the code under the point selected, 0 when no cell holds it.
    int HitTestPicker(int x, int y);
    void ClearSelection() { m_selected = 0; }
    int GetSelectedCode() const { return m_selected; }
    GlyphBounds GetGlyphBounds(int code) const;
    // Windows-1252 Nordic letters to the relay's national ISO 646 codes, in place.
    static void MapNordicLetters(std::string& text);
    bool IsDefined(int code) const;
    const Glyph& GetGlyph(int code) const;

    // The editable codes the picker offers, in order, when defined.
    static constexpr std::array<int, 15> kEditableCodes{32, 65, 133, 134, 135, 136, 137, 138,
                                                        139, 140, 141, 142, 143, 144, 145};

private:
    static bool IsCode(int code) { return code >= 0 && code < kCodes; }
    // The top-left corner of the picker cell `index` with cells of `width` x `height`.
    platform::Point CellCorner(int index, int width, int height) const;

    int m_selected = kFirstSelection;
    int m_scale = 0;
    platform::Rect m_picker;
    std::array<Glyph, kCodes> m_glyphs;
};
