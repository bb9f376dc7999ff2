/*
 * Lays a run of items out as a table, draws it, exports it as text and leads clicks to an in-place
 * editor. Build fills the cell grid, the headings and the widths, which the other methods read.
 * Draw also stores the scroll offset and the top of the first data row, and OnClick and EditCell
 * work from these, so a drawing has to come before a click. Cells point to items they do not own,
 * so ForgetItems has to be told of items before their cells are used again. Rows switched off by a
 * leading switch column are skipped alike in drawing, clicking, editing and export.
 */
#include "model/ParamTableLayout.h"

#include "common/Utf8.h"
#include "model/PagePrimitives.h"
#include "model/PageRow.h"
#include "model/PageText.h"
#include "model/ParamTypeCode.h"
#include "model/Parameter.h"
#include "platform/CanvasSelection.h"
#include "shell/PageEditor.h"

#include <algorithm>
#include <cctype>

namespace {

// Draw, OnClick and EditCell all add up column widths from this x; a different start in one of
// them would put clicks or the editor beside the drawn cell.
constexpr int kLeftX = 20;
constexpr int kMinTableWidth = 470;
constexpr int kMinColumnWidth = 60;
constexpr std::size_t kMaxHeaderBytes = 899;

bool IsToggleAtFirstChoice(CParameter& item, int element)
{
    return item.GetFormatKind() == kFormatToggle && item.FindEnumIndex(element) == 0;
}

} // namespace

void CParamTableLayout::Clear()
{
    m_cells = {};
    m_headers = {};
    m_widths = {};
    m_columnCount = 0;
    m_rowCount = 0;
    m_built = false;
    m_editing.reset();
}

// When the table is too large this returns false with m_built still unset, so Draw, OnClick and
// ExportText do nothing, though index has moved on and some cells may be filled.
bool CParamTableLayout::Build(const std::vector<std::unique_ptr<CParameter>>& items, int& index)
{
    Clear();
    const int start = index;
    int c = 0;
    int k = 0;
    bool newColumn = false;
    // Kept apart from m_headers because a description may be empty and still have headed its
    // column.
    std::array<bool, kMaxColumns> headed{};
    while (index >= 0 && static_cast<std::size_t>(index) < items.size()) {
        CParameter& item = *items[static_cast<std::size_t>(index)];
        ++index;
        const std::optional<int32_t> code = CParameter::MarkerCode(item.GetName());
        if (code == kCodeSectionHeading) {
            newColumn = true;
            continue;
        }
        if (code == kCodeBlockEnd)
            break;
        const int n = item.GetElementCount();
        // An item with several elements gets a column of its own from row 0, while a
        // single-element item gives at most a heading. Element counts 1, 5, 1, 1, 5 go to columns
        // 0, 1, 2, none and 3: the fourth item finds newColumn cleared and column 2 already
        // headed.
        if (n < 2 && newColumn) {
            ++c;
            k = 0;
            newColumn = false;
        } else if (n >= 2) {
            if (headed[static_cast<std::size_t>(c)]) {
                ++c;
                k = 0;
            }
            newColumn = true;
        }
        // Tested on every pass that may raise c, and c rises by at most one per pass, so the array
        // accesses by column stay in range.
        if (c >= kMaxColumns)
            return false;
        const std::size_t col = static_cast<std::size_t>(c);
        if (!headed[col]) {
            headed[col] = true;
            m_headers[col] = item.GetDescription();
            const CParameter* next =
                static_cast<std::size_t>(index) < items.size() ? items[static_cast<std::size_t>(index)].get() : nullptr;
            // Before a string item the width comes from that item's length: length 16 gives 18 * 7
            // = 126. Otherwise the heading's characters count, so 5 characters give 7 * 9 = 63.
            const int width = next != nullptr && next->GetFormatKind() == kFormatString
                                  ? (next->GetLength() + 2) * 7
                                  : static_cast<int>(Utf8CharCount(item.GetDescription()) + 2) * 9;
            m_widths[col] = std::max(width, kMinColumnWidth);
        }
        if (n < 2)
            continue;
        for (int e = 0; e < n; ++e) {
            if (k >= kMaxRows)
                return false;
            m_cells[col][static_cast<std::size_t>(k)] = {&item, e};
            m_widths[col] = std::max(m_widths[col], 8 * static_cast<int>(item.GetValue(e).size()));
            m_rowCount = std::max(m_rowCount, ++k);
        }
    }
    m_columnCount = c + 1;
    // The end marker counts as covered because index passes it before the test: a start at 4 and
    // an end marker at 9 give 6.
    m_covered = index - start;
    m_enableColumn = HasEnableColumn();
    m_built = true;
    return true;
}

// Compares addresses without reading the items. One match drops the whole table, including the
// editing position.
void CParamTableLayout::ForgetItems(const std::vector<const CParameter*>& items)
{
    for (const auto& column : m_cells) {
        for (const Cell& cell : column) {
            if (cell.item != nullptr && std::find(items.begin(), items.end(), cell.item) != items.end()) {
                // Built again before the next drawing; until then the table holds nothing.
                Clear();
                return;
            }
        }
    }
}

// Checks against the array limits, not the current counts, and gives null for a place without an
// item, as below the end of a shorter column.
const CParamTableLayout::Cell* CParamTableLayout::CellAt(int column, int row) const
{
    if (column < 0 || column >= kMaxColumns || row < 0 || row >= kMaxRows)
        return nullptr;
    const Cell& cell = m_cells[static_cast<std::size_t>(column)][static_cast<std::size_t>(row)];
    return cell.item != nullptr ? &cell : nullptr;
}

// The top left cell alone decides whether column 0 is a switch column, which is then not drawn but
// hides rows.
bool CParamTableLayout::HasEnableColumn() const
{
    const Cell* cell = CellAt(0, 0);
    return cell != nullptr && cell->item->GetFormatKind() == kFormatToggle &&
           cell->item->GetRequiredLevel() == kAccessReadOnly;
}

// A row is hidden when its switch stands at choice 0; a row without a switch cell is shown.
bool CParamTableLayout::IsRowShown(int row) const
{
    if (!m_enableColumn)
        return true;
    const Cell* cell = CellAt(0, row);
    return cell == nullptr || cell->item->FindEnumIndex(cell->element) != 0;
}

bool CParamTableLayout::IsRowActive(int row) const
{
    const Cell* cell = CellAt(FirstDrawnColumn(), row);
    return cell == nullptr || !IsToggleAtFirstChoice(*cell->item, cell->element);
}

int CParamTableLayout::ShownRowsBefore(int row) const
{
    int shown = 0;
    for (int k = 0; k < row; ++k)
        shown += IsRowShown(k) ? 1 : 0;
    return shown;
}

int CParamTableLayout::GetTableWidth() const
{
    if (m_columnCount < 1 || m_columnCount >= kMaxColumns || m_rowCount < 1 || m_rowCount >= kMaxRows)
        return kMinTableWidth;
    int sum = 0;
    for (int c = 0; c < m_columnCount; ++c)
        sum += m_widths[static_cast<std::size_t>(c)];
    return std::max(kMinTableWidth, sum);
}

std::string CParamTableLayout::CellText(const Cell& cell) const { return Utf16ToUtf8(cell.item->GetValue(cell.element)); }

// Returns the page rows used, the heading row included, or 0 when no table is built.
int CParamTableLayout::Draw(platform::CCanvas& dc, int scrollX, int scrollY, int row, int& width,
                            const platform::Font&, const platform::Pen&, const platform::Brush&, bool printing)
{
    using namespace platform::TextFormat;
    if (!m_built)
        return 0;
    m_scrollX = scrollX;
    m_scrollY = scrollY;
    // Taken afresh at each drawing, as the item's required level may differ from when the table
    // was built.
    m_enableColumn = HasEnableColumn();
    const int y = PageRowTop(row);
    const int tableWidth = GetTableWidth();
    if (!printing)
        PagePrimitives::DrawBox(dc, {10, y, tableWidth + 20, y + kPageRowHeight}, 0);
    width = tableWidth + 20;
    int x = kLeftX;
    for (int c = FirstDrawnColumn(); c < m_columnCount; ++c) {
        const int w = m_widths[static_cast<std::size_t>(c)];
        DrawUtf8TextRect(dc, Utf8Prefix(m_headers[static_cast<std::size_t>(c)], kMaxHeaderBytes),
                         platform::Rect{x, y, x + w, y + kPageRowHeight}, kLeft | kVCenter | kSingleLine | kNoClip);
        x += w;
    }

    m_firstRowY = y + kPageRowHeight;
    int rowY = m_firstRowY;
    int shown = 0;
    platform::CCanvasSelection selection(dc);
    for (int k = 0; k < m_rowCount; ++k) {
        if (!IsRowShown(k))
            continue;
        if (!printing)
            PagePrimitives::DrawBox(dc, {10, rowY, tableWidth + 20, rowY + kPageRowHeight}, IsRowActive(k) ? 4 : 5);
        x = kLeftX;
        for (int c = FirstDrawnColumn(); c < m_columnCount; ++c) {
            const int w = m_widths[static_cast<std::size_t>(c)];
            if (const Cell* cell = CellAt(c, k)) {
                std::string text = CellText(*cell);
                const std::string& unit = cell->item->GetUnit();
                unsigned align = kCenter;
                if (!unit.empty()) {
                    // The trailing blanks keep a right-aligned unit off the column's edge.
                    text += " " + unit + "   ";
                    align = kRight;
                } else if (cell->item->GetFormatKind() == kFormatString ||
                           (text.size() >= 8 && static_cast<unsigned char>(text[1]) < 0x80 &&
                            !std::isdigit(static_cast<unsigned char>(text[1])))) {
                    align = kLeft;
                }
                selection.SetTextColor(cell->item->GetValueColor(cell->element));
                DrawUtf8TextRect(dc, text, platform::Rect{x, rowY, x + w, rowY + kPageRowHeight},
                                 align | kVCenter | kSingleLine | kNoClip);
            }
            x += w;
        }
        rowY += kPageRowHeight;
        ++shown;
    }
    return shown + 1;
}

bool CParamTableLayout::OnClick(int x, int y)
{
    if (!m_built)
        return false;
    int position = 0;
    for (int k = 0; k < m_rowCount; ++k) {
        if (!IsRowShown(k))
            continue;
        // Only shown rows advance position, matching the rows as drawn. Both comparisons are
        // strict, so a click exactly on a border between rows hits neither.
        const int top = m_firstRowY + kPageRowHeight * position++;
        if (!(top < y && y < top + kPageRowHeight))
            continue;
        int left = kLeftX;
        for (int c = FirstDrawnColumn(); c < m_columnCount; ++c) {
            const int right = left + m_widths[static_cast<std::size_t>(c)];
            // Both edges count, so a shared edge goes to the left column. The click is reported as
            // handled even if EditCell finds no cell there.
            if (left <= x && x <= right) {
                EditCell(k, c);
                return true;
            }
            left = right;
        }
        return false;
    }
    return false;
}

bool CParamTableLayout::EditCell(int row, int column)
{
    // Cleared first, so a failed attempt leaves no position for NextEditableCell to go on from.
    m_editing.reset();
    const Cell* cell = CellAt(column, row);
    shell::IPageEditor& editor = shell::IPageEditor::Current();
    if (cell == nullptr || !editor.IsAvailable())
        return false;
    // The editor is given the cell's right edge: widths 60 and 126 with no switch column put
    // column 1 at 20 + 60 + 126 = 206, before scrolling is taken off.
    int right = kLeftX;
    for (int c = FirstDrawnColumn(); c <= column && c < m_columnCount; ++c)
        right += m_widths[static_cast<std::size_t>(c)];
    const int top = m_firstRowY + kPageRowHeight * ShownRowsBefore(row);
    CParameter& item = *cell->item;
    editor.BeginEdit(item, cell->element, right - m_scrollX, top - m_scrollY - 5,
                     m_widths[static_cast<std::size_t>(column)]);
    // Choices and switches are done with one pick; the other editors go on down the column.
    const std::string& keyword = item.GetTypeKeyword();
    if (keyword != "SET" && keyword != "ENUM" && item.GetFormatKind() != kFormatToggle &&
        !item.TestFormatFlags(kTypeToggle))
        m_editing = std::make_pair(column, row);
    return true;
}

bool CParamTableLayout::NextEditableCell()
{
    if (!m_editing)
        return false;
    // A copy, since EditCell resets m_editing while these values are still in use.
    const auto [column, row] = *m_editing;
    for (int k = row + 1; k < m_rowCount; ++k) {
        // If the column has no cell in the next shown row, EditCell fails and the editing ends
        // there.
        if (IsRowShown(k))
            return EditCell(k, column);
    }
    m_editing.reset();
    return false;
}

std::string CParamTableLayout::PadCellText(std::string_view text, int column) const
{
    std::string out;
    const int width = column >= 0 && column < kMaxColumns ? m_widths[static_cast<std::size_t>(column)] : 0;
    // A width of 126 pads to 126 / 9 + 4 = 18; a column out of range counts as width 0 and pads to
    // 4.
    CopyPadUtf8(out, text, static_cast<std::size_t>(width / 9 + 4));
    return out;
}

void CParamTableLayout::ExportText(std::string& out) const
{
    if (!m_built)
        return;
    out += "\r\n    ";
    std::size_t headers = 0;
    for (int c = FirstDrawnColumn(); c < m_columnCount; ++c) {
        const std::string padded = PadCellText(m_headers[static_cast<std::size_t>(c)], c);
        headers += Utf8CharCount(padded);
        out += padded;
    }
    // Characters are counted, not bytes, so accented headings do not lengthen the rule. It starts
    // two places before the headings and ends level with them.
    out += "\r\n  " + std::string(headers + 2, '-');
    for (int k = 0; k < m_rowCount; ++k) {
        if (!IsRowShown(k))
            continue;
        out += "\r\n    ";
        for (int c = FirstDrawnColumn(); c < m_columnCount; ++c) {
            const Cell* cell = CellAt(c, k);
            // A missing cell is written as blanks to keep the later columns in line.
            out += PadCellText(cell != nullptr ? CellText(*cell) : std::string(), c);
        }
    }
    out += "\r\n";
}
