// CParameter: one item's row on its group's page: the description, the value of each element
// (one row per element) with its colour, the unit, and the cells of tab-separated values.

#include "model/Parameter.h"

#include "common/StringTools.h"
#include "common/Utf8.h"
#include "model/PageNumbers.h"
#include "model/PageRow.h"
#include "model/PageText.h"
#include "model/SharedGdiObjects.h"
#include "platform/CanvasSelection.h"

#include <cstdio>

using platform::Colour;
using platform::Rect;

namespace {

// The row's value colours, used by GetValueColor in a fixed order of precedence. DrawName also
// uses the error colour.
constexpr Colour kNotWritable{88, 88, 88};
constexpr Colour kErrorMarked{255, 255, 0};
constexpr Colour kChanged{255, 0, 0};

constexpr int kNameX = 20;
constexpr int kValueLeft = 180;
constexpr int kValueRight = 420;
constexpr int kWideValueRight = 470;
constexpr int kUnitX = 430;
constexpr int kToggleX = 395;
// A value longer than this is cut (beside a unit) or given the unit's room.
constexpr std::size_t kLongValue = 15;
// Twelve characters and the three dots make 15 again, so a cut value is no longer than the longest
// one shown whole.
constexpr std::size_t kCutValue = 12;
// Matches the 40 entries of the widths array in DrawTabbedRows, which is indexed once per cell
// without a check; raise both together.
constexpr std::size_t kMaxTabCells = 40;

int ElementTop(int row, int element) { return PageRowTop(row) + kPageRowHeight * element; }

// The cells are views into the caller's text, which must outlive them. An empty line gives one
// empty cell, "a\tb\t" gives three with the last empty, and whatever follows the fortieth cell is
// dropped.
std::vector<std::u16string_view> TabCells(std::u16string_view line)
{
    std::vector<std::u16string_view> cells;
    while (cells.size() < kMaxTabCells) {
        const std::size_t tab = line.find(u'\t');
        cells.push_back(line.substr(0, tab));
        if (tab == std::u16string_view::npos)
            break;
        line.remove_prefix(tab + 1);
    }
    return cells;
}

} // namespace

// The order of the tests is the precedence: a read-only item stays grey even with an error mark,
// and an error mark hides the changed colour.
Colour CParameter::GetValueColor(int i) const
{
    if (!TestWriteFlags(kWriteWritable))
        return kNotWritable;
    if (HasErrorMarkAt(i))
        return kErrorMarked;
    if (!TestWriteFlags(kWriteChanged))
        return platform::kBlack;
    // With an index only that element is compared with the device, so one changed element does not
    // turn the others red. A negative index compares the whole text.
    if (i >= 0)
        return ElementsAgree(GetValueList(), GetDeviceValueList(), i) ? platform::kBlack : kChanged;
    return GetValueList().GetText() == GetDeviceValueList().GetText() ? platform::kBlack : kChanged;
}

int CParameter::DrawName(PageContext& page, Colour colour, int row) const
{
    platform::CCanvasSelection selection(page.dc);
    selection.SetTextColor(HasErrorMark() ? kErrorMarked : colour);
    DrawUtf8Text(page.dc, kNameX, PageRowTop(row), GetDescription());
    return 1;
}

// Returns the number of page rows taken, one per element.
int CParameter::DrawValues(PageContext& page, Colour colour, int row)
{
    using namespace platform::TextFormat;
    platform::CCanvasSelection selection(page.dc);
    const bool showsUnit = TestFormatFlags(kTypeHasUnit);
    const int count = GetElementCount();
    for (int e = 0; e < count; ++e) {
        std::u16string text = GetValueList().GetLine(e);
        UnquoteW(text);
        // A printed page shows no colours: the row's black then stands for every element.
        selection.SetTextColor(page.Printing() ? colour : GetValueColor(e));
        const int top = ElementTop(row, e);
        // On paper a toggle falls through to the text branch and prints its value in words. On
        // screen a choice other than 0 or 1 leaves the cell blank.
        if (GetFormatKind() == kFormatToggle && !page.Printing()) {
            const ToggleIconSet& toggles = SharedObjects().toggles;
            const int32_t choice = FindEnumIndex(e);
            if (choice == 1)
                page.dc.DrawIcon({kToggleX, top - 8}, toggles.on);
            else if (choice == 0)
                page.dc.DrawIcon({kToggleX, top - 8}, toggles.off);
            continue;
        }
        Rect rect{kValueLeft, top, kValueRight, top + kPageRowHeight};
        // A 20-character value with a unit becomes 12 characters and "...", keeping clear of the
        // unit at x 430. Without a unit the text stays whole and its right edge moves from 420 to
        // 470.
        if (text.size() > kLongValue) {
            if (showsUnit)
                text = text.substr(0, kCutValue) + u"...";
            else
                rect.right = kWideValueRight;
        }
        // Added after the length test so that it does not count; it keeps right-aligned text off
        // the edge.
        text += u' ';
        page.dc.DrawText(text, rect, kRight | kSingleLine | kEndEllipsis);
    }
    return count;
}

// The row count is returned whether or not a unit is drawn, so it agrees with DrawValues.
int CParameter::DrawUnit(PageContext& page, Colour colour, int row) const
{
    const int count = GetElementCount();
    if (!TestFormatFlags(kTypeHasUnit))
        return count;
    platform::CCanvasSelection selection(page.dc);
    selection.SetTextColor(colour);
    for (int e = 0; e < count; ++e)
        DrawUtf8Text(page.dc, kUnitX, ElementTop(row, e), GetUnit());
    return count;
}

int CParameter::DrawTabbedRows(PageContext& page, Colour colour, int row,
                               const std::array<int32_t, 40>& widths) const
{
    using namespace platform::TextFormat;
    platform::CCanvasSelection selection(page.dc);
    selection.SetTextColor(colour);
    const int count = GetElementCount();
    for (int e = 0; e < count; ++e) {
        // The line must stay in a named local, because the cells below only point into it.
        const std::u16string line = GetValueList().GetLine(e);
        const int top = ElementTop(row, e);
        int x = kValueLeft;
        std::size_t j = 0;
        for (const std::u16string_view cell : TabCells(line)) {
            const int width = widths[j++];
            Rect rect{x, top, x + width, top + kPageRowHeight};
            page.dc.DrawText(cell, rect, kCenter | kSingleLine);
            x += width;
        }
    }
    return count;
}

// Gives the element's place in its range in thousandths, 0 to 1000, or -1 when the item has no
// readable range or value. With "RANGE 10 50" a value of 20 gives (20 - 10) * 1000 / 40 = 250.
int CParameter::GetRangePosition(int i) const
{
    if (GetTypeKeyword() != "RANGE")
        return -1;
    const std::string format = Utf16ToUtf8(GetFormatText().GetText());
    double low = 0;
    double high = 0;
    if (std::sscanf(format.c_str(), "RANGE %lf %lf", &low, &high) != 2)
        return -1;
    const std::optional<double> value = ScanDouble(GetValue(i));
    if (!value)
        return -1;
    // Both ends are tested before the division. A range with equal limits therefore ends in 1000
    // or 0 and never divides by zero.
    if (*value >= high)
        return 1000;
    if (*value > low)
        return ToPixel((*value - low) * 1000 / (high - low));
    return 0;
}
