// CParamGroup: the group's part of the ASCII export. One line per setting with its description
// padded to a column and its values with their units; headings underlined; text lists and bit
// lists as tables whose columns are laid out by the page's width rule.

#include "model/ParamGroup.h"

#include "common/FormatText.h"
#include "common/LineTools.h"
#include "common/Utf8.h"
#include "model/GroupType.h"
#include "model/TextListColumns.h"

#include <algorithm>

namespace {

constexpr std::string_view kDiagnosticsGroup = "ZC_DiagBuff";
constexpr std::size_t kDescriptionColumn = 32;
constexpr std::size_t kUnderline = 67;
// Items of more elements than this are left out.
constexpr int32_t kLongestExported = 4;
// The dashes under a table's first row are left out for a row this long.
constexpr std::size_t kLongestUnderlinedRow = 256;

std::string DescriptionColumn(const CParameter& item)
{
    std::string out = "\t";
    CopyPadUtf8(out, item.GetDescription(), kDescriptionColumn);
    return out;
}

void Heading(std::string& out, const CParameter& item, char underline)
{
    out += "\t" + item.GetDescription() + ":\r\n  " + std::string(kUnderline, underline) + "\r\n";
}

// The line cut into at most kMaxTextListColumns fields; the last takes the rest of the line with
// whatever separators it holds, so that no line leaves the column table.
std::vector<std::string_view> RowCells(std::string_view line, std::string_view separator)
{
    std::vector<std::string_view> cells;
    while (!separator.empty() && cells.size() + 1 < static_cast<std::size_t>(kMaxTextListColumns)) {
        const std::size_t at = line.find(separator);
        if (at == std::string_view::npos)
            break;
        cells.push_back(line.substr(0, at));
        line.remove_prefix(at + separator.size());
    }
    cells.push_back(line);
    return cells;
}

// One row of a table: four blanks, every cell but the last padded to its column and then to a
// multiple of four characters (at least one blank), the last cell as it is. A cell wider than its
// column widens it for the rows after it. Returns the row's length in characters.
std::size_t TableRow(std::string& out, std::string_view line, std::string_view separator, TextListWidths& widths)
{
    std::string row = "    ";
    std::size_t length = 4;
    const std::vector<std::string_view> cells = RowCells(line, separator);
    for (std::size_t j = 0; j + 1 < cells.size(); ++j) {
        const std::size_t chars = Utf8CharCount(cells[j]);
        const std::size_t width = std::max(chars, static_cast<std::size_t>(widths[j]));
        widths[j] = static_cast<int>(std::min<std::size_t>(width, kMaxTextListWidth));
        std::size_t field = width + 1;
        field += (4 - field % 4) % 4;
        row += cells[j];
        row.append(field - chars, ' ');
        length += field;
    }
    row += cells.back();
    length += Utf8CharCount(cells.back());
    out += row + "\r\n";
    return length;
}

std::string_view WithoutRowPrefix(std::string_view line)
{
    return line.substr(std::min<std::size_t>(2, line.size()));
}

} // namespace

int CParamGroup::ExportAscii(std::string& out)
{
    const bool plain = m_groupType == kGroupTypePlain || m_groupType == kGroupTypeItemTable;
    if (!plain || GetName() == kDiagnosticsGroup || m_items.empty() || IsNotYetRead())
        return 0;
    out += "\r\n" + GetName() + ":\r\n\r\n";
    CreateDisplayItems();
    const int count = GetItemCount();
    for (int i = 0; i < count; ++i) {
        CParameter& item = *m_items[static_cast<std::size_t>(i)];
        if (item.TestFormatFlags(kTypeNewSection))
            out += "\r\n";
        if (item.TestFormatFlags(kTypePageEndsBefore))
            break;
        if (item.TestFormatFlags(kTypeNotDrawn))
            continue;
        if (item.TestFormatFlags(kTypeSectionHeading)) {
            Heading(out, item, '=');
        } else if (item.TestFormatFlags(kTypeTableBlock)) {
        } else if (item.TestFormatFlags(kTypeTextList | kTypeBitList)) {
            ExportTextList(out, item);
        } else if (item.TestFormatFlags(kTypeColumnBlock)) {
            Heading(out, item, '-');
        } else if (const CParamDisplayItem* display = item.GetDisplayItem()) {
            display->ExportText(out);
            // The items it covers are its own, as on the page.
            const int covered = display->GetParamCount();
            i = covered >= count - i ? count : i + covered;
        } else if (item.GetTypeKeyword() == "STRING") {
            out += DescriptionColumn(item) + " \t" + Utf16ToUtf8(item.GetUnmarkedValue(0)) + "\r\n";
        } else if (!item.IsMarker() && !item.GetValueList().GetText().empty() && item.GetLength() <= kLongestExported) {
            out += DescriptionColumn(item) + " ";
            for (int e = 0; e < item.GetLength(); ++e)
                out += FormatText("\t%5s %-5s", Utf16ToUtf8(item.GetUnmarkedValue(e)).c_str(), item.GetUnit().c_str());
            out += "\r\n";
        }
    }
    return 1;
}

void CParamGroup::ExportTextList(std::string& out, CParameter& item) const
{
    const std::string text = StringToUtf8(item.GetUnmarkedValueText());
    const std::vector<std::string_view> lines = SplitLines(text);
    if (lines.empty())
        return;
    int last = static_cast<int>(lines.size()) - 1;
    if (item.TestFormatFlags(kTypeBitList))
        last = std::min(item.LastUsedEntry(), last);
    const std::string_view separator = lines[0];
    TextListWidths widths{};
    ComputeColumnWidths(lines, last, widths, false);
    std::size_t firstRow = 0;
    if (lines.size() > 1)
        firstRow = TableRow(out, WithoutRowPrefix(lines[1]), separator, widths);
    if (lines.size() > 2)
        TableRow(out, WithoutRowPrefix(lines[2]), separator, widths);
    out += "  " + std::string(firstRow < kLongestUnderlinedRow ? firstRow : 0, '-') + "\r\n";
    for (int n = 3; n <= last; ++n)
        TableRow(out, lines[static_cast<std::size_t>(n)], separator, widths);
}
