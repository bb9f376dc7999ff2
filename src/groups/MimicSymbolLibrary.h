#pragma once
// The palette of the mimic editor: the 21 symbols built from their templates, a flag a symbol
// telling whether the relay's character table can show it, the selected symbol and the
// palette's rectangle of the last drawing.

#include "groups/MimicObject.h"

#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

inline constexpr uint32_t kMimicRoleRequired = 1;
inline constexpr uint32_t kMimicRoleOptional = 2;
inline constexpr uint32_t kMimicRoleEnd = 0xFFFF;
inline constexpr int kMimicSymbolCount = 21;

// One record of a symbol template; the first record of a template is the symbol's main element.
struct MimicSymbolTemplate {
    uint32_t role = kMimicRoleEnd;
    int32_t dx = 0;
    int32_t dy = 0;
    uint8_t code = 0; // 0: an object part with the state glyphs
    std::array<uint8_t, 3> states{};
    uint32_t spare = 0;
};

// The records of template `symbol` (0 to 20) up to and with its end record; empty outside.
std::span<const MimicSymbolTemplate> MimicSymbolTemplateRecords(int symbol);

class CMimicSymbolLibrary : public CMimicItem {
public:
    CMimicSymbolLibrary();

    // A symbol is available when its first state glyph is 0 or defined in the table.
    void UpdateAvailability(const CDisplayCharSet& charSet);
    int GetCount() const { return static_cast<int>(m_symbols.size()); }
    const CMimicObject& GetSymbol(int index) const { return *m_symbols[static_cast<std::size_t>(index)]; }
    bool IsAvailable(int index) const { return m_available[static_cast<std::size_t>(index)]; }
    int GetSelected() const { return m_selected; }
    void SetSelected(int index) { m_selected = index; }
    const platform::Rect& GetPaletteRect() const { return m_palette; }
    void SetPaletteRect(const platform::Rect& rect) { m_palette = rect; }

    // The palette: the available symbols in cells of kPaletteCellWidth x kPaletteCellHeight,
    // kPaletteColumns a row, from `topLeft`; the palette's rectangle.
    platform::Rect DrawPalette(platform::CCanvas& canvas, platform::Point topLeft, const CDisplayCharSet& charSet);
    // A point in the palette clears the selection and selects the symbol of the cell it hits.
    bool HitTestPalette(platform::Point p);
    static constexpr int kPaletteCellWidth = 55;
    static constexpr int kPaletteCellHeight = 73;
    static constexpr int kPaletteColumns = 15;
    static constexpr int kPaletteScale = 2;

    // A symbol built from its template records.
    static std::unique_ptr<CMimicObject> BuildSymbol(std::span<const MimicSymbolTemplate> records);

private:
    std::array<std::unique_ptr<CMimicObject>, kMimicSymbolCount> m_symbols;
    std::array<bool, kMimicSymbolCount> m_available{};
    int m_selected = -1;
    platform::Rect m_palette;
    std::vector<std::pair<int, platform::Rect>> m_cells; // symbol and cell of the last drawing
};
