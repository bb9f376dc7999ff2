/*
 * Builds, draws and edits a grid of bits in which each column addresses one bit and each row is an
 * item holding the words. Build collects pointers to the column and row items, Draw paints them
 * and records where the grid lies, and OnClick uses that geometry to find the bit to toggle.
 * Clicks hit nothing until Draw has finished, and Build and ForgetItems both cancel the recorded
 * picture. The items belong to others, so pointers must be dropped through ForgetItems or a new
 * Build before their items go away.
 */
#include "groups/MatrixGrid.h"

#include "groups/OutputMatrixGroup.h"

#include "model/Device.h"
#include "model/DeviceText.h"
#include "model/ModelMessage.h"
#include "model/PageText.h"
#include "model/Parameter.h"
#include "model/ParamTypeCode.h"
#include "model/SharedGdiObjects.h"
#include "platform/CanvasSelection.h"

#include <algorithm>

using platform::CCanvas;

namespace {

constexpr int kPageRowHeight = 20;
constexpr int kPageTop = 60;
constexpr int kLeft = 10;
constexpr int kLabelColumnRight = 180;
constexpr int kHeaderHeight = 117;
constexpr int kColumnX = 215;
constexpr int kColumnPitch = 20;
constexpr int kRowY = 148;
constexpr int kRowPitch = 13;
// Heads that follow the scrolling start at scrollY - 5 and end 117 lower, at scrollY + 112. Rows
// up to scrollY + 123 are skipped, so that none is drawn over them.
constexpr int kRowsBelowHeads = 123;
constexpr std::size_t kLongestLabel = 127;
constexpr int kBitsPerWord = 32;
constexpr int32_t kNotAMarker = 1; // an item named "1" is not a marker here
// The second pen draws each line again one pixel on; the changed pen marks unsaved bits.
constexpr std::size_t kSecondPen = 1;
constexpr std::size_t kChangedPen = 23;

void Line(CCanvas& dc, platform::Point from, platform::Point to)
{
    dc.MoveTo(from);
    dc.LineTo(to);
}

// The bit must lie in 0 to 31, which AddressIn has checked for its callers. The unsigned cast lets
// bit 31 be read like the others.
bool Bit(int32_t word, int bit)
{
    return ((static_cast<uint32_t>(word) >> bit) & 1u) != 0;
}

} // namespace

// A negative start counts as 0. The end of the list closes the columns as a marker does.
int CMatrixGrid::CountColumnItems(const std::vector<std::unique_ptr<CParameter>>& items, int from)
{
    int count = 0;
    for (auto i = static_cast<std::size_t>(std::max(from, 0)); i < items.size(); ++i, ++count) {
        const std::optional<int32_t> marker = CParameter::MarkerCode(items[i]->GetName());
        if (marker && *marker != kNotAMarker)
            break;
    }
    return count;
}

bool CMatrixGrid::Compact() const
{
    return m_printing || (m_device != nullptr && m_device->GetShowOnlyUsedSg());
}

// Starts one item before index, so that a marker just passed by the caller is seen too. On success
// index points behind the block end, or behind the last item when there is none. The columns must
// come before the rows: in compact mode a row is kept for its bits, and without columns it has
// none.
bool CMatrixGrid::Build(const std::vector<std::unique_ptr<CParameter>>& items, int& index)
{
    enum class Filling { Nothing, Rows };
    Filling filling = Filling::Nothing;
    std::size_t capacity = 0;
    bool haveColumns = false;
    // The vectors keep their storage from one build to the next.
    m_columns.clear();
    m_rows.clear();
    m_drawn = false;
    const auto count = static_cast<int>(items.size());
    for (int p = std::max(index - 1, 0); p < count; ++p) {
        CParameter& item = *items[static_cast<std::size_t>(p)];
        const std::optional<int32_t> marker = CParameter::MarkerCode(item.GetName());
        if (marker == kCodeMatrixGrid) {
            // A grid marker with no columns ends the build at once and leaves index unchanged.
            const int columns = CountColumnItems(items, p + 1);
            if (columns == 0)
                return false;
            for (int c = 0; c < columns; ++c)
                m_columns.push_back(items[static_cast<std::size_t>(p + 1 + c)].get());
            haveColumns = true;
            // Steps over the column items: with the marker at 4 and 3 columns, p becomes 7 and the
            // loop goes on at 8.
            p += columns;
        } else if (marker == kCodeGridRows) {
            filling = Filling::Rows;
            capacity = items.size() - static_cast<std::size_t>(p) - 1;
        } else if (marker == kCodeLedRows) {
            AddMatrixRows();
        } else if (marker == kCodeBlockEnd) {
            index = p + 1;
            return haveColumns;
        } else if (!marker && filling == Filling::Rows && m_rows.size() < capacity) {
            if (!Compact() || RowHasBits(item))
                m_rows.push_back(&item);
        }
    }
    index = count;
    return haveColumns;
}

// Adds nothing when there is no device, no output matrix group or no connection row. The rows
// added belong to that other group, not to the items passed to Build.
void CMatrixGrid::AddMatrixRows()
{
    const auto* matrix = m_device == nullptr ? nullptr
                                             : dynamic_cast<const COutputMatrixGroup*>(
                                                   m_device->FindGroupByType(kGroupTypeOutputMatrix));
    const int first = matrix == nullptr ? -1 : matrix->FindFirstConnection();
    if (first < 0)
        return;
    for (int i = first; i < matrix->GetItemCount(); ++i) {
        CParameter* row = matrix->GetParam(i);
        if (!row->IsMarker() && (!Compact() || RowHasBits(*row)))
            m_rows.push_back(row);
    }
}

// Must pass before the value is read or the bit shifted: a row with 4 elements accepts elements 0
// to 3, each with bits 0 to 31. The same column can be valid for one row and invalid for a shorter
// one.
std::optional<CMatrixGrid::Address> CMatrixGrid::AddressIn(const CParameter& row, const CParameter& column)
{
    const Address address{column.GetValueInt(1), column.GetValueInt(2)};
    if (address.element < 0 || address.element >= row.GetElementCount() || address.bit < 0 ||
        address.bit >= kBitsPerWord)
        return std::nullopt;
    return address;
}

// Set and unchanged gives 1, cleared but still set on the device gives 2, newly set gives 3. The
// result always has one entry per column, so its index is also the column index when drawing.
std::vector<int> CMatrixGrid::GetRowBitStates(const CParameter& row)
{
    std::vector<int> states(m_columns.size(), 0);
    for (std::size_t c = 0; c < m_columns.size(); ++c) {
        const CParameter& column = *m_columns[c];
        if (column.GetDescription().empty())
            continue;
        const std::optional<Address> address = AddressIn(row, column);
        if (!address) {
            NoteBitError(row, column);
            continue;
        }
        const bool current = Bit(row.GetValueInt(address->element), address->bit);
        const bool device = Bit(row.GetDeviceValueInt(address->element), address->bit);
        states[c] = (current ? 1 : 0) + (current != device ? 2 : 0);
    }
    return states;
}

// A bit that was just cleared has state 2, so its row stays visible in compact mode while the
// device still has the bit set.
bool CMatrixGrid::RowHasBits(const CParameter& row)
{
    const std::vector<int> states = GetRowBitStates(row);
    return std::any_of(states.begin(), states.end(), [](int state) { return state != 0; });
}

std::string CMatrixGrid::BitErrorText(const CParameter& row, const CParameter& column)
{
    return "Output: " + row.GetName() + " index=" + std::to_string(column.GetValueInt(1)) +
           " bit=" + std::to_string(column.GetValueInt(2)) + " Input: " + column.GetName() +
           " valCount=" + std::to_string(row.GetElementCount());
}

void CMatrixGrid::ReportBitError(const CParameter& row, const CParameter& column) const
{
    ShowModelMessage(BitErrorText(row, column));
}

// The line break keeps the two names apart in the key. Build does not clear m_reported, so a pair
// stays quiet for as long as the grid exists. A click bypasses this and reports each time.
void CMatrixGrid::NoteBitError(const CParameter& row, const CParameter& column)
{
    // The grid is built and drawn on every paint: a message each time would never end.
    if (m_reported.insert(row.GetName() + "\n" + column.GetName()).second)
        ReportBitError(row, column);
}

// The null brush makes the rectangle an outline; the fills then cover just the head band and the
// label column. The top passed in moves with the heads while scrolling.
void CMatrixGrid::DrawFrame(CCanvas& dc, int top, int right, int rowsUsed, const platform::Brush& brush)
{
    const int bottom = top + rowsUsed * kPageRowHeight + 2;
    platform::CCanvasSelection selection(dc);
    selection.SelectBrush(platform::Brush::Null());
    dc.Rectangle({kLeft, top, right, bottom});
    dc.FillRect({kLeft, top, right, top + kHeaderHeight}, brush);
    dc.FillRect({kLeft, top, kLabelColumnRight, bottom}, brush);
    Line(dc, {kLabelColumnRight + 1, top}, {kLabelColumnRight + 1, bottom});
    Line(dc, {kLeft, top + kHeaderHeight + 1}, {right, top + kHeaderHeight + 1});
}

// Returns the page rows taken, or 0 when the grid is empty or too large; m_drawn then stays false
// and clicks are ignored.
int CMatrixGrid::Draw(CCanvas& dc, int, int scrollY, int row, int& width, const platform::Font& font,
                      const platform::Pen& pen, const platform::Brush& brush, bool)
{
    m_drawn = false;
    const auto columns = static_cast<int>(m_columns.size());
    const auto rows = static_cast<int>(m_rows.size());
    if (columns < 1 || columns > kMaxColumns || rows < 1 || rows > kMaxRows)
        return 0;
    const int top = row * kPageRowHeight + kPageTop;
    // Up to 9 columns the minimum width holds: 5 columns need 355, so right is 470. With 12
    // columns it is 20 + 495 = 515.
    const int right = 20 + std::max(450, columns * kColumnPitch + 255);
    const int height = rows * kRowPitch + 142;
    // Always more than the height needs: 10 rows are 272 high, which gives 14 page rows or 280.
    const int rowsUsed = (height + 20) / kPageRowHeight;
    // Only ever widened, so wider content already measured by the caller keeps its width.
    width = std::max(width, right);
    // While the grid scrolls under the top, its heads stay in view.
    const int head = scrollY > top + 5 && scrollY < top + height - kHeaderHeight ? scrollY - 5 : top;

    platform::CCanvasSelection selection(dc);
    selection.SelectFont(font);
    selection.SelectPen(pen);
    DrawFrame(dc, head, right, rowsUsed, brush);
    const platform::Pen& second = SharedPens()[kSecondPen];
    for (int c = 0; c < columns; ++c) {
        const CParameter& column = *m_columns[static_cast<std::size_t>(c)];
        // A column without a description leaves a gap but keeps its slot, so the positions still
        // match the column index when clicked.
        if (column.GetDescription().empty())
            continue;
        const int x = kColumnX + kColumnPitch * c;
        // A copy, because the unescaping changes the text in place.
        std::string text = column.GetDescription();
        UnescapeHexPairs(text);
        DrawUtf8Text(dc, x - 3, head + 111, text);
        Line(dc, {x, head + kHeaderHeight}, {x, top + height});
        dc.SelectPen(second);
        Line(dc, {x + 1, head + kHeaderHeight}, {x + 1, top + height});
        dc.SelectPen(pen);
    }
    for (int k = 0; k < rows; ++k) {
        const int y = top + kRowY + kRowPitch * k;
        if (y - scrollY <= kRowsBelowHeads)
            continue;
        const CParameter& item = *m_rows[static_cast<std::size_t>(k)];
        // A description of 127 bytes or more is left out rather than shortened; the row's lines
        // and bits are still drawn.
        if (item.GetDescription().size() < kLongestLabel) {
            using namespace platform::TextFormat;
            DrawUtf8TextRect(dc, item.GetDescription(), platform::Rect{20, y - 6, 178, y + 7},
                             kRight | kSingleLine | kNoPrefix);
        }
        Line(dc, {kLabelColumnRight, y}, {right, y});
        dc.SelectPen(second);
        Line(dc, {kLabelColumnRight, y + 1}, {right, y + 1});
        dc.SelectPen(pen);
        DrawRowBits(dc, item, y, pen);
    }
    // Taken from the grid's own top, not from the moving heads, so clicks must come in page
    // coordinates.
    m_firstRowY = top + kRowY;
    m_firstColumnX = kColumnX;
    m_drawn = true;
    return rowsUsed;
}

void CMatrixGrid::DrawRowBits(CCanvas& dc, const CParameter& row, int y, const platform::Pen& pen)
{
    const std::vector<int> states = GetRowBitStates(row);
    platform::CCanvasSelection selection(dc);
    for (std::size_t c = 0; c < states.size(); ++c) {
        const int state = states[c];
        if (state == 0)
            continue;
        const int x = kColumnX + kColumnPitch * static_cast<int>(c);
        // States 2 and 3 differ from the device and use the changed pen. State 2, a bit cleared
        // here, gets the small dot of 5 pixels; set bits get the one of 10.
        const platform::Pen& outline = state >= 2 ? SharedPens()[kChangedPen] : pen;
        selection.SelectPen(outline);
        selection.SelectBrush(platform::Brush::Solid(outline.colour));
        if (state == 2)
            dc.Ellipse({x - 1, y - 2, x + 4, y + 3});
        else
            dc.Ellipse({x - 4, y - 4, x + 6, y + 6});
    }
}

std::optional<int> CMatrixGrid::RowFromPoint(int y) const
{
    if (!m_drawn || y < m_firstRowY - 10)
        return std::nullopt;
    // With the first row at 208, y from 215 to 227 gives row 1, whose line is at 221. Row 0 also
    // takes the points from 198 on, where the slightly negative quotient is cut to 0.
    const int k = (y - m_firstRowY + 6) / kRowPitch;
    return k < static_cast<int>(m_rows.size()) ? std::optional<int>(k) : std::nullopt;
}

std::optional<int> CMatrixGrid::ColumnFromPoint(int x) const
{
    if (!m_drawn || x < m_firstColumnX - 10)
        return std::nullopt;
    // Each column takes 20 pixels around its line: x from 205 to 224 is column 0 at 215, and 225
    // to 244 is column 1 at 235.
    const int c = (x - m_firstColumnX + 10) / kColumnPitch;
    return c < static_cast<int>(m_columns.size()) ? std::optional<int>(c) : std::nullopt;
}

// Returns true only when a bit was toggled. Misses, rows that fail the write test, columns without
// a description and invalid addresses change nothing.
bool CMatrixGrid::OnClick(int x, int y)
{
    const std::optional<int> k = RowFromPoint(y);
    const std::optional<int> c = ColumnFromPoint(x);
    if (!k || !c)
        return false;
    CParameter& row = *m_rows[static_cast<std::size_t>(*k)];
    const CParameter& column = *m_columns[static_cast<std::size_t>(*c)];
    if (!row.TestWriteFlags(kClickWriteMask) || column.GetDescription().empty())
        return false;
    const std::optional<Address> address = AddressIn(row, column);
    if (!address) {
        ReportBitError(row, column);
        return false;
    }
    // Shifted as unsigned, so that bit 31 is valid too. The exclusive or flips just this bit: 5
    // with bit 2 becomes 1, and a second click makes it 5 again.
    const auto bit = static_cast<int32_t>(1u << address->bit);
    row.SetValueInt(address->element, row.GetValueInt(address->element) ^ bit);
    row.SetWriteFlags(kWriteChanged);
    row.ClearReadFlags(kReadSynchronised);
    // Comes after the write, so that the linked items are handled with the new value in place.
    row.PropagateToLinked(address->element);
    return true;
}

// Removing entries shifts the indices behind them, so the last picture no longer matches the
// lists. Clearing m_drawn blocks clicks until the next Draw.
void CMatrixGrid::ForgetItems(const std::vector<const CParameter*>& items)
{
    const auto gone = [&](const CParameter* item) { return std::find(items.begin(), items.end(), item) != items.end(); };
    std::erase_if(m_columns, gone);
    std::erase_if(m_rows, gone);
    m_drawn = false;
}
