// CArcUnitGroup: the unit table, the unit dialog and writing the configured units.

#include "groups/ArcUnitGroup.h"

#include "comm/ComPort.h"
#include "common/ProgressLogDlg.h"
#include "common/Utf8.h"
#include "groups/ArcUnitDlg.h"
#include "groups/GroupPageLock.h"
#include "groups/TableCells.h"
#include "model/PageRow.h"
#include "model/Parameter.h"
#include "model/SharedGdiObjects.h"
#include "platform/CanvasSelection.h"

#include <cstdio>

namespace {

using platform::Rect;

using namespace TableCells;

constexpr int kClickLeft = kTableLeft;
constexpr int kClickRight = kTableRight;
constexpr int kBoxRight = kTableRight;
// The highest list number a reference may name; the list's item is kFirstListItem plus that
// number.
constexpr int kMaxReferencedList = 7;
constexpr std::size_t kNumberField = 6;
// WriteToDevice sends a unit's line only up to here.
constexpr std::string_view kCut = " SF=";

// Left edge, right edge and heading. DrawBody picks the columns by position, so the order matters.
constexpr std::array<Column, 5> kColumns{{{20, 60, u"Index"}, {70, 140, u"Address"}, {150, 220, u"Sw.Ver."},
                                          {230, 290, u"Channels"}, {300, 380, u"Type"}}};

void ColumnCell(platform::CCanvas& dc, int row, const Column& column, std::u16string_view text)
{
    Cell(dc, row, column.left, column.right, text);
}

// The entry line's number when its ": " stands within the first six characters.
std::optional<int> EntryNumber(const std::string& line)
{
    // "12345: " has its colon at 5 and gives 12345; "123456: " has it at 6 and gives nothing.
    const std::size_t colon = line.find(": ");
    int number = 0;
    if (colon == std::string::npos || colon >= kNumberField || std::sscanf(line.c_str(), "%d", &number) != 1)
        return std::nullopt;
    return number;
}

} // namespace

CArcUnitGroup::CArcUnitGroup()
{
    SetGroupType(kGroupType);
}

int CArcUnitGroup::FirstUnitLine() const
{
    const CParameter* units = GetParam(kUnitItem);
    return units != nullptr && units->GetValue(0).empty() ? 1 : 0;
}

// Looks the entry up by the number written in its line, not by its position. Gives "-" when the
// reference or its list cannot be used or no line has the number, and an empty text when the line
// has no "D=".
std::u16string CArcUnitGroup::ReferenceDescription(const ArcReference& reference) const
{
    if (reference.list < 0 || reference.list > kMaxReferencedList || reference.entry < 0)
        return u"-";
    const CParameter* list = GetParam(kFirstListItem + reference.list);
    if (list == nullptr)
        return u"-";
    const int count = std::min(LineCount(list->GetValueList()), list->GetElementCount() + 1);
    for (int i = 0; i < std::max(count, 1); ++i) {
        const std::string line = Utf16ToUtf8(list->GetValue(i));
        // A line without a number yields an empty optional, which equals no entry and is passed
        // over too.
        if (EntryNumber(line) != reference.entry)
            continue;
        const std::size_t at = line.find("D=");
        return at == std::string::npos ? std::u16string() : Utf8ToUtf16(line.substr(at + 2));
    }
    return u"-";
}

// Leaves `entries` alone when k is out of range, the item is missing or its first line is not the
// expected list name. A vector that was empty before therefore stays empty for a list not read,
// while a list read without entries holds just the end entry.
void CArcUnitGroup::ReadUnitList(std::vector<ArcListEntry>& entries, int k) const
{
    const CParameter* list = k >= 0 && k < kListCount ? GetParam(kFirstListItem + k) : nullptr;
    if (list == nullptr || Utf16ToUtf8(list->GetValue(0)) != kListNames[static_cast<std::size_t>(k)])
        return;
    entries.clear();
    const int count = LineCount(list->GetValueList());
    for (int i = 1; i < count && static_cast<int>(entries.size()) < kMaxListEntries; ++i) {
        const std::string line = Utf16ToUtf8(list->GetValue(i));
        if (line.empty())
            break;
        ArcListEntry entry;
        entry.list = k;
        int descriptionAt = 0;
        char flags[4] = {};
        // %n is not counted in sscanf's result, so a line lacking "D=" still passes the comparison
        // and shows only by descriptionAt staying 0. "3: C=L-R D=Name" gives number 3, flags "L-R"
        // and descriptionAt 11.
        const bool parsed = k == kDevices
                                ? std::sscanf(line.c_str(), "%d: C=%3c D=%n", &entry.number, flags, &descriptionAt) >= 2
                                : std::sscanf(line.c_str(), "%d: D=%n", &entry.number, &descriptionAt) >= 1;
        if (!parsed || descriptionAt == 0)
            continue;
        // descriptionAt counts UTF-8 bytes, so the cut comes before the conversion; the length
        // limit below counts UTF-16 units.
        entry.description = Utf8ToUtf16(line.substr(static_cast<std::size_t>(descriptionAt)));
        if (entry.description.size() > ArcListEntry::kMaxDescription)
            entry.description.resize(ArcListEntry::kMaxDescription);
        // Each letter counts only in its own place. Lists other than the devices leave flags
        // zeroed, so all three stay false.
        entry.allowL = flags[0] == 'L';
        entry.allowI = flags[1] == 'I';
        entry.allowR = flags[2] == 'R';
        entries.push_back(std::move(entry));
    }
    entries.push_back({});
}

void CArcUnitGroup::DrawPage(PageContext& page)
{
    DrawBody(page);
}

// Row 0 is the section header, row 1 the column heads, and the units follow from row 2. Boxes and
// frames are left out in print. The row tops stored on the way are what OnClick later searches.
void CArcUnitGroup::DrawBody(PageContext& page)
{
    platform::CCanvas& dc = page.dc;
    platform::CCanvasSelection selection(dc);
    selection.SelectFont(PageFonts().page);
    selection.SetTextColor(platform::kBlack);
    dc.SetBkMode(platform::BkMode::Transparent);
    const bool printing = page.Printing();
    const Rect clip = dc.GetClipBox();
    DrawSectionHeader(dc, 0, kTableWidth, "ArcKM Devices in bus", printing);
    if (!printing)
        DrawBox(dc, {kBoxLeft, PageRowTop(1), kBoxRight, PageRowTop(2)}, kHeadBoxStyle);
    for (const Column& column : kColumns)
        ColumnCell(dc, 1, column, column.head);
    int row = 2;
    const CParameter* units = GetParam(kUnitItem);
    const int count = units != nullptr ? LineCount(units->GetValueList()) : 0;
    for (int i = FirstUnitLine(); i < count; ++i) {
        const std::string text = Utf16ToUtf8(units->GetValue(i));
        // The first empty or unreadable line ends the table, even if more lines follow.
        const std::optional<ArcUnitLine> unit = text.empty() ? std::nullopt : ArcUnitLine::Parse(text);
        if (!unit)
            break;
        if (!printing)
            DrawValueBoxes(dc, row, 1, kTableWidth, kClickLeft);
        // Only the texts are limited to the clip box. The row top and the row count are kept for
        // hidden rows too, so that clicks and the page height do not depend on which part was
        // redrawn.
        if (PageRowTop(row) < clip.bottom && PageRowTop(row + 1) > clip.top) {
            char number[16];
            std::snprintf(number, sizeof number, "[%03d]", unit->number);
            ColumnCell(dc, row, kColumns[0], Utf8ToUtf16(number));
            ColumnCell(dc, row, kColumns[1], Utf8ToUtf16(std::to_string(unit->address)));
            ColumnCell(dc, row, kColumns[2], Utf8ToUtf16(unit->version));
            ColumnCell(dc, row, kColumns[3], unit->channels == 0 ? u"-" : Utf8ToUtf16(std::to_string(unit->channels)));
            ColumnCell(dc, row, kColumns[4], ReferenceDescription(unit->type));
        }
        SetRowTop(i, PageRowTop(row));
        ++row;
    }
    const int lastRow = row - 1;
    if (!printing)
        DrawRowFrame(dc, 1, lastRow, kTableWidth);
    // Two units end the loop with row 4, so lastRow is 3 and the page gets four row heights, for
    // rows 0 to 3, plus the margin.
    page.view.GrowPage(kPageWidth, kPageRowHeight * (lastRow + 1) + kPageMargin);
    page.view.pageKind = kGroupType;
}

// Opens the unit dialog for the row under the click. True means that a dialog was shown, whether
// or not it changed the line.
bool CArcUnitGroup::OnClick(int x, int y)
{
    CParameter* units = GetParam(kUnitItem);
    if (x < kClickLeft || x > kClickRight || units == nullptr)
        return false;
    // While a write holds the units the click is dropped, as a busy page drops a drawing.
    const PageLock page = TryPageLock();
    if (!page.owns_lock())
        return false;
    std::array<std::vector<ArcListEntry>, kListCount> lists;
    for (int k = 0; k < kListCount; ++k)
        ReadUnitList(lists[static_cast<std::size_t>(k)], k);
    const int count = LineCount(units->GetValueList());
    for (int i = FirstUnitLine(); i < count && i < GetRowTableSize(); ++i) {
        // A top of 0 or less counts as a line without a row. A row takes in its top edge but not
        // its bottom one, so a click on a border belongs to one row only.
        const int top = GetRowTop(i);
        if (top <= 0 || y < top || y >= top + kPageRowHeight)
            continue;
        const std::optional<ArcUnitLine> unit = ArcUnitLine::Parse(Utf16ToUtf8(units->GetValue(i)));
        const std::vector<ArcListEntry>& devices = lists[kDevices];
        // The type's entry by its position among the entries read; one past them names nothing.
        const int readDevices = devices.empty() ? 0 : static_cast<int>(devices.size()) - 1;
        // With three devices read, the vector has four elements, readDevices is 3 and entries 0 to
        // 2 pass.
        if (!unit || unit->type.list < 0 || unit->type.entry < 0 || unit->type.entry >= readDevices)
            return false;
        CArcUnitDlg::Setup setup;
        setup.units = units;
        setup.line = i;
        setup.device = devices[static_cast<std::size_t>(unit->type.entry)];
        setup.typeText = setup.device.description;
        setup.address = unit->address;
        setup.channels = unit->channels;
        setup.relayLatch = unit->flags.size() >= 3 && unit->flags[2] == 'R';
        setup.groupL = unit->groupL;
        setup.groupI = unit->groupI;
        setup.scheme = unit->scheme;
        // A list that was not read is replaced by a lone end entry, which leaves the dialog's list
        // without rows.
        setup.groups = lists[kGroups].empty() ? std::vector<ArcListEntry>{{}} : lists[kGroups];
        // Tested before the scheme's list number is used as an index, so a negative or foreign
        // number never reaches the array.
        const bool hasScheme = unit->scheme.list == kScheme20 || unit->scheme.list == kScheme21;
        setup.schemes = hasScheme && !lists[static_cast<std::size_t>(unit->scheme.list)].empty()
                            ? lists[static_cast<std::size_t>(unit->scheme.list)]
                            : std::vector<ArcListEntry>{{}};
        // A copy, because OK rewrites the line in place.
        const std::u16string before = units->GetValue(i);
        CArcUnitDlg dialog(std::move(setup));
        dialog.DoModal();
        // The texts are compared because OK may also leave the line as it was. Only a real change
        // marks the units for writing and no longer synchronised; WriteToDevice reverses both
        // flags once every line is taken.
        if (units->GetValue(i) != before) {
            units->SetWriteFlags(kWriteChanged);
            units->ClearReadFlags(kReadSynchronised);
        }
        return true;
    }
    return false;
}

bool CArcUnitGroup::WriteChanges(CComPort* port, CProgressLogDlg* progress, int mode, CChangeLog*)
{
    // A refused line is in the window's error list and stays changed; as for any group, only a
    // device that stopped answering fails the pass.
    return WriteToDevice(port, progress, mode != kWriteModeChanged) ||
           (port != nullptr && port->IsOpen() && !port->IsNotResponding());
}

bool CArcUnitGroup::WriteToDevice(CComPort* port, CProgressLogDlg* progress, bool writeAll)
{
    CParameter* units = GetParam(kUnitItem);
    CParameter* command = GetParam(kCommandItem);
    if (port == nullptr || units == nullptr || command == nullptr || GetParam(5) == nullptr)
        return false;
    if (!writeAll && units->GetValueList().GetText() == units->GetDeviceValueList().GetText())
        return true;
    // Drawing reads the units: it gets its turn between two lines.
    PageLock page = WaitForGroupPage(*this);
    const int count = LineCount(units->GetValueList());
    if (progress != nullptr && progress->IsCreated()) {
        progress->SetSubRange(0, count);
        progress->SetSubPos(0);
    }
    // Giving up here leaves the units, the device list and the flags as they were.
    if (port->KeepAlive() == 0)
        return false;
    bool allTaken = true;
    // The relay's lines after this write: a refused line stays as the relay has it.
    CTextLines device = units->GetDeviceValueList();
    for (int i = FirstUnitLine(); i < count; ++i) {
        const std::string line = Utf16ToUtf8(units->GetValue(i));
        // A line that is too short ends the units rather than being skipped.
        if (line.size() < kShortestLine)
            break;
        if (progress != nullptr)
            progress->StepSub();
        if (!writeAll && units->GetValue(i) == units->GetDeviceValue(i))
            continue;
        const std::size_t cut = line.find(kCut);
        bool taken = true;
        if (cut != std::string::npos) {
            command->SetValueUtf8(0, line.substr(0, cut));
            // Both are needed: the write has to return 2 and leave no error mark on the command's
            // line.
            taken = command->WriteToDevice(port, progress, true) == 2 && !command->HasErrorMarkAt(0);
        }
        if (taken)
            device.SetLine(i, units->GetValue(i));
        allTaken = allTaken && taken;
        LetDrawingIn(page);
    }
    // If the second of three changed lines is refused, the first and third enter the device list
    // and the second keeps the device's text. It still differs, so the next pass for changed lines
    // sends it alone.
    units->GetDeviceValueList().Assign(allTaken ? units->GetValueList() : device);
    // After a refusal the flags stay as they are, so the units still count as changed.
    if (allTaken) {
        units->ClearWriteFlags(kWriteChanged);
        units->SetReadFlags(kReadSynchronised);
    }
    return allTaken;
}

// Ties kGroupType, the number the constructor also sets, to a factory for this class.
void RegisterArcUnitGroup(CGroupTypeRegistry& registry)
{
    registry.Register("CArcUnitGroup", [] { return std::make_unique<CArcUnitGroup>(); }, {CArcUnitGroup::kGroupType});
}
