/*
 * Turns the symbol templates into mimic objects once, at construction, and then offers them as a
 * clickable palette. UpdateAvailability must run before the first drawing, since the flags start
 * out false and DrawPalette skips a symbol whose flag is not set. Each drawing rebuilds the cell
 * list and the palette rectangle, and HitTestPalette looks a click up in both, so hits follow the
 * last drawing.
 */
#include "groups/MimicSymbolLibrary.h"

#include <algorithm>

namespace {

// Library symbols show themselves: their main element and object parts have the kind byte 1.
constexpr int kLibraryKind = 1;

// A record with a code becomes a plain glyph. One without becomes an object part, whose fourth
// state glyph is 0 because a template holds three.
std::unique_ptr<CMimicItem> BuildElement(const MimicSymbolTemplate& record)
{
    if (record.code != 0) {
        auto glyph = std::make_unique<CMimicItem>(record.dx, record.dy, record.code);
        glyph->required = record.role == kMimicRoleRequired;
        return glyph;
    }
    auto part = std::make_unique<CMimicObject>();
    part->x = static_cast<int8_t>(record.dx);
    part->y = static_cast<int8_t>(record.dy);
    part->kind = kLibraryKind;
    part->states = {record.states[0], record.states[1], record.states[2], 0};
    part->required = record.role == kMimicRoleRequired;
    return part;
}

} // namespace

CMimicSymbolLibrary::CMimicSymbolLibrary()
{
    for (int i = 0; i < kMimicSymbolCount; ++i)
        m_symbols[static_cast<std::size_t>(i)] = BuildSymbol(MimicSymbolTemplateRecords(i));
}

std::unique_ptr<CMimicObject> CMimicSymbolLibrary::BuildSymbol(std::span<const MimicSymbolTemplate> records)
{
    // An empty span or a leading end record yields a symbol without code or parts, not a null
    // pointer, so GetSymbol can dereference what was built.
    auto symbol = std::make_unique<CMimicObject>();
    symbol->kind = kLibraryKind;
    if (records.empty() || records.front().role == kMimicRoleEnd)
        return symbol;
    const MimicSymbolTemplate& main = records.front();
    symbol->code = main.code;
    symbol->states = {main.states[0], main.states[1], main.states[2], 0};
    symbol->required = true;
    // The main record's dx and dy are not read: the main element is the origin of the part
    // offsets.
    for (const MimicSymbolTemplate& record : records.subspan(1)) {
        if (record.role == kMimicRoleEnd)
            break;
        symbol->AddPart(BuildElement(record));
    }
    return symbol;
}

void CMimicSymbolLibrary::UpdateAvailability(const CDisplayCharSet& charSet)
{
    for (std::size_t i = 0; i < m_symbols.size(); ++i) {
        const int first = m_symbols[i]->states[0];
        // Only the main element's first state glyph counts. A main element with a code of its own
        // has states of 0 and so passes untested.
        m_available[i] = first == 0 || charSet.IsDefined(first);
    }
}

namespace {

// The screen extent of a symbol at `scale`, relative to its main element.
platform::Rect SymbolExtent(const CMimicObject& symbol, int scale)
{
    // Parts are offset from the main element's own cell, and symbol.x and symbol.y stay out;
    // DrawPalette subtracts them from the origin instead.
    platform::Rect extent = symbol.GetCellRect(scale);
    for (const auto& part : symbol.parts) {
        const platform::Rect cell = part->GetCellRect(scale).Offset(part->x * scale, part->y * scale);
        extent = {std::min(extent.left, cell.left), std::min(extent.top, cell.top),
                  std::max(extent.right, cell.right), std::max(extent.bottom, cell.bottom)};
    }
    return extent;
}

} // namespace

platform::Rect CMimicSymbolLibrary::DrawPalette(platform::CCanvas& canvas, platform::Point topLeft,
                                         const CDisplayCharSet& charSet)
{
    m_cells.clear();
    m_palette = {topLeft.x, topLeft.y, topLeft.x, topLeft.y};
    const platform::Brush previous = canvas.SelectBrush(platform::Brush::Solid(platform::kBlack));
    int index = 0;
    for (int s = 0; s < GetCount(); ++s) {
        if (!IsAvailable(s))
            continue;
        const int left = topLeft.x + (index % kPaletteColumns) * kPaletteCellWidth;
        const int top = topLeft.y + (index / kPaletteColumns) * kPaletteCellHeight;
        // Counts shown symbols only, so skipped ones leave no gap: the 17th shown has index 16 and
        // lands in column 1 of row 1, at 55, 73 from the top left.
        ++index;
        platform::Rect cell{left, top, left + kPaletteCellWidth, top + kPaletteCellHeight};
        const CMimicObject& symbol = GetSymbol(s);
        // For an extent from -20 to 30 the margin is (55 - 50) / 2 = 2 and the main element goes
        // to left + 22.
        const platform::Rect extent = SymbolExtent(symbol, kPaletteScale);
        // The symbol's origin, so that its extent is centred in the cell.
        const platform::Point origin{left + (kPaletteCellWidth - extent.Width()) / 2 - extent.left -
                                         symbol.x * kPaletteScale,
                                     top + (kPaletteCellHeight - extent.Height()) / 2 - extent.top -
                                         symbol.y * kPaletteScale};
        symbol.Draw(canvas, charSet, origin, kPaletteScale);
        if (s == m_selected)
            canvas.InvertRect(cell);
        // The symbol number is kept with the cell, as the two orders differ once a symbol is
        // skipped.
        m_cells.emplace_back(s, cell);
        canvas.DrawEdge(cell, platform::Edge::kSunken, platform::Edge::kRect);
        m_palette.right = std::max(m_palette.right, cell.right);
        m_palette.bottom = std::max(m_palette.bottom, cell.bottom);
    }
    canvas.SelectBrush(previous);
    return m_palette;
}

bool CMimicSymbolLibrary::HitTestPalette(platform::Point p)
{
    if (!m_palette.Contains(p))
        return false;
    // A click on an empty place within the palette therefore deselects, while one outside it
    // leaves the selection alone.
    m_selected = -1;
    for (const auto& [symbol, cell] : m_cells) {
        if (cell.Contains(p)) {
            m_selected = symbol;
            return true;
        }
    }
    return false;
}
