/*
 * Holds a table of column-coded glyphs, fills it from definition text, and draws, measures and
 * picks from it. Parsing first marks the whole table undefined, so a new text leaves nothing of
 * the old one. The picker shows only the defined codes of a fixed list. DrawPicker records the
 * rectangle it covered, and HitTestPicker tests points against that rectangle, so drawing has to
 * come first; the selection made by a hit shows inverted at the next drawing.
 */
#include "groups/DisplayCharSet.h"

#include "model/Parameter.h"

#include "common/Utf8.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr CDisplayCharSet::Glyph kUndefinedGlyph{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// One definition line: "%d=%02x:%02x:%02x:%02x:%02x:%02x" as the C library reads it.
bool ParseDefinition(const std::string& line, int& code, CDisplayCharSet::Glyph& glyph)
{
    unsigned b[CDisplayCharSet::kColumns] = {};
    // The code and all six bytes must be read, or the line counts for nothing. "65=7e:9:9:9:7e:0"
    // gives code 65 with columns 0x7E, 9, 9, 9, 0x7E and 0; text after the sixth byte is ignored.
    if (std::sscanf(line.c_str(), "%d=%x:%x:%x:%x:%x:%x", &code, &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]) != 7)
        return false;
    for (int i = 0; i < CDisplayCharSet::kColumns; ++i)
        glyph[static_cast<std::size_t>(i)] = static_cast<uint8_t>(b[i]);
    return true;
}

} // namespace

CDisplayCharSet::CDisplayCharSet()
{
    m_glyphs.fill(kUndefinedGlyph);
}

void CDisplayCharSet::Parse(const CParameter& item)
{
    ParseText(item.GetValueList().GetText());
}

void CDisplayCharSet::ParseText(std::u16string_view text)
{
    m_glyphs.fill(kUndefinedGlyph);
    int lines = 0;
    std::size_t start = 0;
    // Empty and malformed lines count towards kMaxLines too. The test is <= so that a text ending
    // in a line end gives one last empty line, which defines nothing.
    while (start <= text.size() && lines < kMaxLines) {
        std::size_t end = text.find(u'\n', start);
        if (end == std::u16string_view::npos)
            end = text.size();
        std::u16string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == u'\r')
            line.remove_suffix(1);
        int code = 0;
        Glyph glyph{};
        // The range check guards the table index, since the code is whatever number the text
        // holds. When a code is defined twice, the later line wins.
        if (ParseDefinition(Utf16ToUtf8(line), code, glyph) && IsCode(code))
            m_glyphs[static_cast<std::size_t>(code)] = glyph;
        ++lines;
        if (end == text.size())
            break;
        start = end + 1;
    }
}

const CDisplayCharSet::Glyph& CDisplayCharSet::GetGlyph(int code) const
{
    // The fallback has static storage, so the returned reference stays valid for a code outside
    // the table as well.
    return IsCode(code) ? m_glyphs[static_cast<std::size_t>(code)] : kUndefinedGlyph;
}

bool CDisplayCharSet::IsDefined(int code) const
{
    const Glyph& glyph = GetGlyph(code);
    // One byte other than 0xFF is enough to make a glyph defined. An all-zero glyph is therefore
    // defined, and blank.
    return std::any_of(glyph.begin(), glyph.end(), [](uint8_t b) { return b != kUndefinedColumn; });
}

void CDisplayCharSet::DrawGlyph(platform::CCanvas& canvas, int left, int top, int code, int size) const
{
    if (!IsCode(code))
        return;
    // There is no test for an undefined glyph here: its bits are all set, so it draws as a full
    // block.
    const Glyph& glyph = m_glyphs[static_cast<std::size_t>(code)];
    for (int i = 0; i < kColumns; ++i) {
        for (int r = 0; r < kRows; ++r) {
            // Bit r of column byte i is one square of `size` units. At size 3, column 2 and row 1
            // cover x from left + 6 to left + 9 and y from top + 3 to top + 6.
            if ((glyph[static_cast<std::size_t>(i)] >> r) & 1)
                canvas.Rectangle({left + i * size, top + r * size, left + (i + 1) * size, top + (r + 1) * size});
        }
    }
}

void CDisplayCharSet::SetScale(int n)
{
    m_scale = std::clamp(n, 1, 10);
}

platform::Point CDisplayCharSet::CellCorner(int index, int width, int height) const
{
    return {m_picker.left + (index % kPickerColumns) * width, m_picker.top + (index / kPickerColumns) * height};
}

platform::Rect CDisplayCharSet::DrawPicker(platform::CCanvas& canvas, const platform::Rect& place, int scale)
{
    SetScale(scale);
    m_picker = {place.left, place.top, place.left, place.top};
    // A cell is the 6 x 8 glyph with one scaled pixel of margin on each side, so 8 x 10. At scale
    // 3 that is 24 x 30, the cell HitTestPicker uses. The width comes from m_scale, which is
    // already clamped, and not from the argument.
    const int width = 8 * m_scale;
    const int height = 10 * m_scale;
    const platform::Brush previous = canvas.SelectBrush(platform::Brush::Solid(platform::kBlack));
    int index = 0;
    for (int code : kEditableCodes) {
        if (!IsDefined(code))
            continue;
        // The index moves on only for defined codes, so the cells close up without gaps.
        // HitTestPicker has to skip the same codes in the same order, or a click would select a
        // neighbour.
        const platform::Point corner = CellCorner(index++, width, height);
        platform::Rect cell{corner.x, corner.y, corner.x + width, corner.y + height};
        DrawGlyph(canvas, cell.left + m_scale, cell.top + m_scale, code, m_scale);
        // The inversion follows the glyph so that it covers it, and comes before the edge so that
        // the edge keeps its own colours.
        if (code == m_selected)
            canvas.InvertRect(cell);
        canvas.DrawEdge(cell, platform::Edge::kSunken, platform::Edge::kRect);
        m_picker.right = std::max(m_picker.right, corner.x + width);
        m_picker.bottom = std::max(m_picker.bottom, corner.y + height);
    }
    canvas.SelectBrush(previous);
    return m_picker;
}

int CDisplayCharSet::HitTestPicker(int x, int y)
{
    if (x < m_picker.left || x > m_picker.right || y < m_picker.top || y > m_picker.bottom)
        return 0;
    int index = 0;
    for (int code : kEditableCodes) {
        if (!IsDefined(code))
            continue;
        const platform::Point corner = CellCorner(index++, kHitCellWidth, kHitCellHeight);
        // The comparisons are strict, so a point on the border between two cells hits neither, and
        // the selection stays as it was.
        if (x > corner.x && x < corner.x + kHitCellWidth && y > corner.y && y < corner.y + kHitCellHeight) {
            m_selected = code;
            return 1;
        }
    }
    return 0;
}

GlyphBounds CDisplayCharSet::GetGlyphBounds(int code) const
{
    if (code < 1 || code >= kCodes)
        return {};
    // Starts inside out so that the first set pixel moves all four bounds. A blank glyph keeps
    // these values, with firstColumn 5 greater than lastColumn 0, unlike the all-zero bounds of a
    // code out of range.
    GlyphBounds bounds{kColumns - 1, kRows - 1, 0, 0};
    const Glyph& glyph = m_glyphs[static_cast<std::size_t>(code)];
    for (int i = 0; i < kColumns; ++i) {
        const uint8_t column = glyph[static_cast<std::size_t>(i)];
        if (column == 0)
            continue;
        bounds.firstColumn = std::min(bounds.firstColumn, i);
        bounds.lastColumn = std::max(bounds.lastColumn, i);
        for (int r = 0; r < kRows; ++r) {
            if ((column >> r) & 1) {
                bounds.topRow = std::min(bounds.topRow, r);
                bounds.bottomRow = std::max(bounds.bottomRow, r);
            }
        }
    }
    return bounds;
}

void CDisplayCharSet::MapNordicLetters(std::string& text)
{
    for (char& c : text) {
        // Without the cast, a signed char would hold these letters as negative values and match no
        // case. The text must be single-byte: in UTF-8 a lead byte such as 0xC4 would be replaced
        // too.
        switch (static_cast<unsigned char>(c)) {
        case 0xC4: c = '['; break;
        case 0xC5: c = ']'; break;
        case 0xD6: c = '\\'; break;
        case 0xE4: c = '{'; break;
        case 0xE5: c = '}'; break;
        case 0xF6: c = '|'; break;
        default: break;
        }
    }
}
