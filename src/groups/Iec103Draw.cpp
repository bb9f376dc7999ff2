// CIec103Group: the page of the mapping, a table of digital and a table of analog lines.

#include "groups/Iec103Group.h"

#include "common/Utf8.h"
#include "groups/Iec103MappingLine.h"
#include "groups/TableCells.h"
#include "model/PageRow.h"
#include "model/Parameter.h"
#include "model/SharedGdiObjects.h"
#include "platform/CanvasSelection.h"

#include <array>
#include <cstdio>

namespace {

using platform::Rect;

using namespace TableCells;

constexpr int kLeft = kTableLeft;
constexpr int kRight = kTableRight;
constexpr int kLastCode = 255;

constexpr std::array<Column, 7> kDigitalColumns{{{20, 60, u"Index"}, {70, 100, u"FUN"}, {110, 140, u"INF"},
                                                 {160, 210, u"GI"}, {220, 300, u"EVENT"}, {310, 390, u"CONTROL"},
                                                 {400, 500, u"Item"}}};
constexpr std::array<Column, 5> kAnalogColumns{
    {{20, 60, u"Index"}, {70, 100, u"FUN"}, {110, 140, u"INF"}, {160, 220, u"ASDU"}, {230, 500, u"Items"}}};
// The cells of the digital flags and the name.
constexpr std::array<std::pair<int, int>, 3> kFlagCells{{{160, 200}, {210, 280}, {290, 360}}};
constexpr std::pair<int, int> kNameCell{370, 500};
constexpr std::pair<int, int> kAsduCell{160, 220};
constexpr std::pair<int, int> kMeasurandCell{230, 440};

std::u16string Number(const char* format, int n)
{
    char text[24];
    std::snprintf(text, sizeof text, format, n);
    return Utf8ToUtf16(text);
}

template <std::size_t N>
void HeadRow(platform::CCanvas& dc, int row, const std::array<Column, N>& columns)
{
    for (const Column& c : columns)
        Cell(dc, row, c.left, c.right, c.head);
}

} // namespace

void CIec103Group::DrawPage(PageContext& page)
{
    DrawBody(page);
}

std::u16string CIec103Group::GetDigitalSignalName(int list, int code) const
{
    if (list < 0 || list >= kListCount || code < 0)
        return {};
    const std::optional<std::u16string> entry = FindListEntry(list, code);
    if (!entry)
        return u"-";
    const std::size_t at = entry->find(u"D=");
    return at == std::u16string::npos ? std::u16string() : entry->substr(at + 2);
}

void CIec103Group::AppendMeasurandName(std::u16string& out, int list, int code) const
{
    if (code == Iec103MappingLine::kNoMeasurand) {
        out += u" - ";
        return;
    }
    if (list < 0 || list >= kListCount || code < 0 || code > kLastCode) {
        out += u"ERROR1";
        return;
    }
    const CParameter* item = ListItem(list);
    if (item == nullptr) {
        out += u"ERROR2";
        return;
    }
    if (item->GetValueList().GetText().empty()) {
        out += u"ERROR3";
        return;
    }
    const std::optional<std::u16string> entry = FindListEntry(list, code);
    if (!entry) {
        out += u"-";
        return;
    }
    const std::size_t at = entry->find(u"D=");
    out += at == std::u16string::npos ? std::u16string(u"ERROR5") : entry->substr(at + 2);
}

void CIec103Group::DrawBody(PageContext& page)
{
    platform::CCanvas& dc = page.dc;
    platform::CCanvasSelection selection(dc);
    selection.SelectFont(PageFonts().page);
    selection.SetTextColor(platform::kBlack);
    dc.SetBkMode(platform::BkMode::Transparent);
    const bool printing = page.Printing();
    const Rect clip = dc.GetClipBox();
    m_analogNewRowY = m_digitalNewRowY = -1;

    int row = 0;
    int tableHead = 0;
    char tableType = 0;
    // The table ends with its "New item" row and a frame around it.
    const auto closeTable = [&] {
        if (tableType == 0 || printing)
            return;
        DrawValueBoxes(dc, row, 1, kTableWidth, kLeft);
        Cell(dc, row, kLeft, kRight, u"New item");
        (tableType == 'A' ? m_analogNewRowY : m_digitalNewRowY) = PageRowTop(row);
        DrawRowFrame(dc, tableHead, row, kTableWidth);
        ++row;
    };

    const CParameter* mapping = GetParam(kMappingItem);
    const int count = mapping != nullptr ? TableCells::LineCount(mapping->GetValueList()) : 0;
    for (int i = 0; i < count; ++i) {
        const std::string text = Utf16ToUtf8(mapping->GetValue(i));
        if (i == 0 && text.empty())
            continue;
        const std::optional<Iec103MappingLine> line = Iec103MappingLine::Parse(text);
        if (!line)
            break;
        if (line->type != tableType) {
            closeTable();
            tableType = line->type;
            DrawSectionHeader(dc, row, kTableWidth, line->IsDigital() ? "Digital" : "Analog", printing);
            ++row;
            if (!printing)
                DrawBox(dc, {kBoxLeft, PageRowTop(row), kRight, PageRowTop(row + 1)}, kHeadBoxStyle);
            tableHead = row;
            if (line->IsDigital())
                HeadRow(dc, row, kDigitalColumns);
            else
                HeadRow(dc, row, kAnalogColumns);
            ++row;
        }
        if (!printing)
            DrawValueBoxes(dc, row, 1, kTableWidth, kLeft);
        SetRowTop(i, PageRowTop(row));
        if (PageRowTop(row) < clip.bottom && PageRowTop(row + 1) > clip.top) {
            Cell(dc, row, 20, 60, Number("[%03d]", line->number));
            Cell(dc, row, 70, 100, Number("%d", line->fun));
            Cell(dc, row, 110, 140, Number("%d", line->inf));
            const int code = line->codes.empty() ? -1 : line->codes.front();
            if (line->IsDigital()) {
                static constexpr std::array<char, 3> kFlags = {'G', 'E', 'C'};
                for (std::size_t f = 0; f < kFlags.size(); ++f) {
                    if (f < line->flags.size() && line->flags[f] == kFlags[f])
                        Cell(dc, row, kFlagCells[f].first, kFlagCells[f].second, u"X");
                }
                Cell(dc, row, kNameCell.first, kNameCell.second, GetDigitalSignalName(line->list, code), kLeftAligned);
            } else {
                Cell(dc, row, kAsduCell.first, kAsduCell.second, Utf8ToUtf16(line->asdu));
                std::u16string names;
                for (std::size_t k = 0; k < line->codes.size(); ++k) {
                    if (k > 0)
                        names += u", ";
                    AppendMeasurandName(names, line->list, line->codes[k]);
                }
                Cell(dc, row, kMeasurandCell.first, kMeasurandCell.second, names, kLeftAligned);
            }
        }
        ++row;
    }
    closeTable();
    page.view.GrowPage(kPageWidth, row * kPageRowHeight + kPageMargin);
    page.view.pageKind = kGroupType;
}
