// CIec103Group: the signal lists, adding and opening mapping lines, writing and comparing.

#include "groups/Iec103Group.h"

#include "comm/ComPort.h"
#include "common/ProgressLogDlg.h"
#include "common/Utf8.h"
#include "groups/Iec103AnalogItemDlg.h"
#include "groups/GroupPageLock.h"
#include "groups/Iec103DigitalItemDlg.h"
#include "groups/Iec103MappingLine.h"
#include "groups/TableCells.h"
#include "model/CompareResultGroup.h"
#include "model/Parameter.h"

#include <cstdio>

namespace {

using TableCells::LineCount;

constexpr int kClickLeft = 20;
constexpr int kClickRight = 500;
constexpr int kRowHeight = 20;
// A leading number counts when its ": " stands within the line's first six characters.
constexpr std::size_t kNumberField = 6;
// A written mapping refreshes the group as a written item does.
constexpr uint32_t kRefreshDelayMs = 1500;

std::u16string Cut(std::u16string text, std::size_t most)
{
    if (text.size() > most)
        text.resize(most);
    return text;
}

void MarkChanged(CParameter& item)
{
    item.SetWriteFlags(kWriteChanged);
    item.ClearReadFlags(kReadSynchronised);
}

} // namespace

CIec103Group::CIec103Group()
{
    SetGroupType(kGroupType);
}

const CParameter* CIec103Group::ListItem(int list) const
{
    return list >= 0 && list < kListCount ? GetParam(kFirstListItem + list) : nullptr;
}

std::string CIec103Group::ListKind(int list) const
{
    const CParameter* item = ListItem(list);
    return item != nullptr ? Utf16ToUtf8(item->GetValue(0)) : std::string();
}

std::optional<std::u16string> CIec103Group::FindListEntry(int list, int code) const
{
    const CParameter* item = ListItem(list);
    if (item == nullptr)
        return std::nullopt;
    const int count = LineCount(item->GetValueList());
    for (int i = 0; i < count; ++i) {
        const std::u16string line = item->GetValue(i);
        const std::size_t colon = line.find(u": ");
        if (colon == std::u16string::npos || colon >= kNumberField)
            continue;
        if (Iec103MappingLine::LeadingNumber(Utf16ToUtf8(line.substr(0, colon))) == code &&
            line.find_first_of(u"0123456789") < colon)
            return line;
    }
    return std::nullopt;
}

std::vector<Iec103SignalEntry> CIec103Group::ListDigitalSignals(int capacity) const
{
    std::vector<Iec103SignalEntry> entries;
    for (int list = 0; list < kListCount && static_cast<int>(entries.size()) < capacity - 1; ++list) {
        if (ListKind(list) != kDigitalList)
            continue;
        const CParameter* item = ListItem(list);
        const int count = LineCount(item->GetValueList());
        for (int i = 1; i < count && static_cast<int>(entries.size()) < capacity - 1; ++i) {
            const std::string line = Utf16ToUtf8(item->GetValue(i));
            int code = 0;
            char flags[4] = {};
            int nameAt = 0;
            if (std::sscanf(line.c_str(), "%d: E=%3c D=%n", &code, flags, &nameAt) < 2 || nameAt == 0)
                continue;
            Iec103SignalEntry entry{list, code, flags[0] == 'G', flags[1] == 'E', flags[2] == 'C',
                                    Cut(Utf8ToUtf16(line.substr(static_cast<std::size_t>(nameAt))),
                                        Iec103SignalEntry::kMaxDigitalName)};
            if (!entries.empty() && entries.back().name == entry.name)
                continue;
            entries.push_back(std::move(entry));
        }
    }
    entries.push_back({});
    return entries;
}

std::vector<Iec103SignalEntry> CIec103Group::ListAnalogSignals(bool floats, int capacity) const
{
    std::vector<Iec103SignalEntry> entries;
    const std::string_view kind = floats ? kAnalogFloatList : kAnalogIntegerList;
    for (int list = 0; list < kListCount && static_cast<int>(entries.size()) < capacity - 1; ++list) {
        if (ListKind(list) != kind)
            continue;
        const CParameter* item = ListItem(list);
        const int count = LineCount(item->GetValueList());
        for (int i = 1; i < count && static_cast<int>(entries.size()) < capacity - 1; ++i) {
            const std::u16string line = item->GetValue(i);
            const std::size_t at = line.find(u": D=");
            if (at == std::u16string::npos)
                continue;
            Iec103SignalEntry entry;
            entry.list = list;
            entry.code = Iec103MappingLine::LeadingNumber(Utf16ToUtf8(line.substr(0, at)));
            entry.name = Cut(line.substr(at + 4), Iec103SignalEntry::kMaxAnalogName);
            entries.push_back(std::move(entry));
        }
    }
    entries.push_back({});
    return entries;
}

std::vector<CIec103Group::IndexedLine> CIec103Group::LongLines() const
{
    std::vector<IndexedLine> lines;
    const CParameter* mapping = GetParam(kMappingItem);
    if (mapping == nullptr)
        return lines;
    const int count = LineCount(mapping->GetValueList());
    for (int i = 0; i < count; ++i) {
        std::string line = Utf16ToUtf8(mapping->GetValue(i));
        if (i == 0 && line.empty())
            continue;
        if (line.size() < kShortestLine)
            break;
        lines.push_back({i, std::move(line)});
    }
    return lines;
}

std::string CIec103Group::MakeDefaultLine(int number, int fun, int inf, char type) const
{
    char line[96];
    if (type == 'D') {
        const std::vector<Iec103SignalEntry> first = ListDigitalSignals(kDefaultLineCapacity);
        std::snprintf(line, sizeof line, "%03d: F=%d I=%d T=D E=--- D=%d/0", number, fun, inf, first.front().list);
    } else {
        const std::vector<Iec103SignalEntry> first = ListAnalogSignals(false, kDefaultLineCapacity);
        std::snprintf(line, sizeof line, "%03d: F=%d I=%d T=A ASDU=3.1 D=%d/0", number, fun, inf, first.front().list);
    }
    return line;
}

bool CIec103Group::AddAnalogItem()
{
    CParameter* mapping = GetParam(kMappingItem);
    if (mapping == nullptr)
        return false;
    const std::vector<IndexedLine> lines = LongLines();
    int number = 1, fun = 0, inf = 1, at = 1;
    if (!lines.empty()) {
        const std::optional<Iec103MappingLine> last = Iec103MappingLine::Parse(lines.back().text);
        number = last ? last->number + 1 : 1;
        fun = last ? last->fun : 0;
        inf = last ? last->inf + 1 : 1;
        at = lines.back().index + 1;
    } else if (!mapping->GetValue(0).empty()) {
        at = 0;
    }
    mapping->SetValueUtf8(at, MakeDefaultLine(number, fun, inf, 'A'));
    MarkChanged(*mapping);
    return true;
}

bool CIec103Group::AddDigitalItem()
{
    CParameter* mapping = GetParam(kMappingItem);
    if (mapping == nullptr)
        return false;
    const std::vector<IndexedLine> lines = LongLines();
    std::optional<Iec103MappingLine> lastDigital;
    int at = lines.empty() ? (mapping->GetValue(0).empty() ? 1 : 0) : lines.back().index + 1;
    for (const IndexedLine& line : lines) {
        const std::optional<Iec103MappingLine> parsed = Iec103MappingLine::Parse(line.text);
        if (parsed && parsed->IsAnalog()) {
            at = line.index;
            break;
        }
        if (parsed && parsed->IsDigital())
            lastDigital = parsed;
    }
    const std::string text = lastDigital ? MakeDefaultLine(lastDigital->number + 1, lastDigital->fun, lastDigital->inf + 1, 'D')
                                         : MakeDefaultLine(1, 0, 1, 'D');
    Iec103MappingEdit::InsertLine(mapping->GetValueList(), at, text);
    MarkChanged(*mapping);
    return true;
}

bool CIec103Group::OnClick(int x, int y)
{
    if (x < kClickLeft || x > kClickRight || GetParam(kMappingItem) == nullptr)
        return false;
    // While a write holds the mapping the click is dropped, as a busy page drops a drawing.
    const PageLock page = TryPageLock();
    if (!page.owns_lock())
        return false;
    if (m_analogNewRowY >= 0 && y >= m_analogNewRowY && y < m_analogNewRowY + kRowHeight)
        return AddAnalogItem();
    if (m_digitalNewRowY >= 0 && y >= m_digitalNewRowY && y < m_digitalNewRowY + kRowHeight)
        return AddDigitalItem();
    for (const IndexedLine& line : LongLines()) {
        const int top = GetRowTop(line.index);
        if (top > 0 && y >= top && y < top + kRowHeight) {
            OpenLine(line.index);
            return true;
        }
    }
    return false;
}

void CIec103Group::OpenLine(int index)
{
    CParameter* mapping = GetParam(kMappingItem);
    const std::optional<Iec103MappingLine> line = Iec103MappingLine::Parse(Utf16ToUtf8(mapping->GetValue(index)));
    if (!line)
        return;
    int result = CDialogModel::kIdCancel;
    if (line->IsAnalog()) {
        CIec103AnalogItemDlg dialog({mapping, index, line->number, line->fun, line->inf, line->asdu, line->codes,
                                     ListAnalogSignals(false, kAnalogTableCapacity),
                                     ListAnalogSignals(true, kAnalogTableCapacity)});
        result = dialog.DoModal();
    } else if (line->IsDigital()) {
        CIec103DigitalItemDlg dialog({mapping, index, line->number, line->fun, line->inf, line->flags, line->list,
                                      line->codes.empty() ? -1 : line->codes.front(),
                                      ListDigitalSignals(kDigitalDialogCapacity)});
        result = dialog.DoModal();
    }
    if (result != CDialogModel::kIdCancel)
        MarkChanged(*mapping);
}

bool CIec103Group::WriteChanges(CComPort* port, CProgressLogDlg* progress, int mode, CChangeLog*)
{
    // A refused line is in the window's error list and stays changed; as for any group, only a
    // device that stopped answering fails the pass.
    return WriteToDevice(port, progress, mode) || (port != nullptr && port->IsOpen() && !port->IsNotResponding());
}

bool CIec103Group::WriteLine(CComPort& port, CProgressLogDlg* progress, CParameter& command, const std::string& line,
                             bool analog)
{
    if (progress != nullptr)
        progress->AddLine(line + (analog ? " ANALOG" : " DIGITAL"));
    command.SetValueUtf8(0, line);
    const int result = command.WriteToDevice(&port, progress, true);
    ScheduleRefresh(kRefreshDelayMs);
    return result == 2 && !command.HasErrorMarkAt(0);
}

bool CIec103Group::WriteToDevice(CComPort* port, CProgressLogDlg* progress, int mode)
{
    CParameter* mapping = GetParam(kMappingItem);
    CParameter* command = GetParam(kCommandItem);
    if (port == nullptr || mapping == nullptr || command == nullptr)
        return false;
    if (mode == kWriteModeChanged && mapping->GetValueList().GetText() == mapping->GetDeviceValueList().GetText())
        return true;
    // Drawing reads the mapping: it gets its turn between two lines.
    PageLock page = WaitForGroupPage(*this);
    const std::vector<IndexedLine> lines = LongLines();
    if (progress != nullptr && progress->IsCreated()) {
        progress->SetSubRange(0, static_cast<int>(lines.size()));
        progress->SetSubPos(0);
    }
    if (port->KeepAlive() == 0)
        return false;
    bool allTaken = true;
    bool analogWritten = false;
    int lastNumber = 0;
    // The relay's lines as they stand after this write: only those it took change.
    CTextLines device = mapping->GetDeviceValueList();
    for (const IndexedLine& line : lines) {
        if (progress != nullptr)
            progress->StepSub();
        const std::optional<Iec103MappingLine> parsed = Iec103MappingLine::Parse(line.text);
        lastNumber = parsed ? parsed->number : Iec103MappingLine::LeadingNumber(line.text);
        const bool analog = parsed && parsed->IsAnalog();
        const bool differs = Utf8ToUtf16(line.text) != mapping->GetDeviceValue(line.index);
        if (mode != kWriteModeChanged || differs || analogWritten) {
            if (WriteLine(*port, progress, *command, line.text, analog))
                device.SetLine(line.index, Utf8ToUtf16(line.text));
            else
                allTaken = false;
            analogWritten = analogWritten || analog;
        }
        LetDrawingIn(page);
        if ((progress != nullptr && progress->IsCancelled()) || port->IsNotResponding()) {
            mapping->GetDeviceValueList().Assign(device);
            return false;
        }
    }
    char clear[32];
    std::snprintf(clear, sizeof clear, "%03d: CLEAR", lastNumber + 1);
    command->SetValueUtf8(0, clear);
    const bool cleared = command->WriteToDevice(port, nullptr, true) == 2 && !command->HasErrorMarkAt(0);
    if (allTaken) {
        mapping->GetDeviceValueList().Assign(mapping->GetValueList());
        mapping->ClearWriteFlags(kWriteChanged);
        mapping->SetReadFlags(kReadSynchronised);
    } else {
        mapping->GetDeviceValueList().Assign(device);
    }
    return allTaken && cleared;
}

int CIec103Group::CompareSettings(CComPort* port, CProgressLogDlg* progress, uint32_t readMask, uint32_t writeMask,
                                  CCompareResultGroup* result)
{
    return CompareWithDevice(port, progress, readMask, writeMask, result) ? kCompareDifferent : kCompareSame;
}

bool CIec103Group::CompareWithDevice(CComPort* port, CProgressLogDlg* progress, uint32_t readMask, uint32_t writeMask,
                                     CCompareResultGroup* result)
{
    BeginCompareProgress(progress);
    CParameter* mapping = GetParam(kMappingItem);
    if (port == nullptr || mapping == nullptr || !port->CheckAlive(false, progress) || port->KeepAlive() == 0)
        return false;
    std::string text;
    if ((mapping->CompareSettings(port, &text, readMask, writeMask, progress) & kCompareDifferent) == 0)
        return false;
    if (result != nullptr)
        result->AddDifference(GetDescription(), "");
    return true;
}

void RegisterIec103Group(CGroupTypeRegistry& registry)
{
    registry.Register("CIec103Group", [] { return std::make_unique<CIec103Group>(); }, {CIec103Group::kGroupType});
}
