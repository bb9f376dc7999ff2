// CParamGroup: the item table of newer relays ("g name[1]"), which holds a whole group in one
// reply, and the back references with which it shortens repeated texts.

#include "model/ParamGroup.h"

#include "comm/ComPort.h"
#include "comm/ItemDescription.h"
#include "comm/ReplyValue.h"
#include "comm/TableReplyCheck.h"
#include "common/LineTools.h"
#include "common/ProgressLogDlg.h"
#include "common/Utf8.h"
#include "model/GroupType.h"
#include "model/ModelMessage.h"

#include <array>
#include <cstdio>
#include <utility>

namespace {

// An inclusive limit: 4096 bytes are accepted and 4097 are not. It applies both to the reference
// and to the text it points at.
constexpr std::size_t kLongestRefText = 4096;
// The most replacement digits a reference may carry after its "n".
constexpr std::size_t kLongestRefDigits = 64;
// Fields of the table are refused at these sizes and above.
constexpr std::size_t kTooLongDescription = CParamFormat::kMaxDescriptionBytes;
// Compared with >= in Refused, so the longest accepted text is one byte shorter than the limit,
// which leaves room for a terminator.
constexpr std::size_t kTooLongAccess = CParamAccess::kMaxAccessTextBytes;
constexpr std::size_t kTooLongLabel = CParamFormat::kMaxLabelBytes;

// The format text an "RA" line stands for when it names a storage type.
constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kDefaultRanges = {{
    {"i8", "RANGE -128 127"},
    {"u8", "RANGE 0 255"},
    {"i16", "RANGE -32000 32000"},
    {"u16", "RANGE 0 64000"},
    {"i32", "RANGE -2100000000 2100000000"},
    {"u32", "RANGE 0 4200000000"},
    {"i32.1", "RANGE -210000000.0 210000000.0"},
    {"i32.2", "RANGE -21000000.00 21000000.00"},
    {"i32.3", "RANGE -2100000.000 2100000.000"},
    {"u32.1", "RANGE 0 420000000.0"},
    {"u32.2", "RANGE 0 42000000.00"},
    {"u32.3", "RANGE 0 4200000.000"},
}};

// Matches the whole name exactly: "u8" gives "RANGE 0 255", while "u8 " or "U8" gives nothing and
// is then kept as ordinary format text. The reply check in ReadItemTable receives this same
// function.
std::optional<std::string_view> DefaultRange(std::string_view storageType)
{
    for (const auto& [type, range] : kDefaultRanges) {
        if (type == storageType)
            return range;
    }
    return std::nullopt;
}

bool IsDigit(char c)
{
    // Compares with ASCII digits only, so bytes of UTF-8 letters never count as digits, whatever
    // the locale.
    return c >= '0' && c <= '9';
}

// A "%[^...]" field may be as long as the whole line; each is given that width.
class LineScan {
public:
    // Sizes pattern and buffers together. For a line of 10 bytes the width is 11 and Room() is 12,
    // so even a field that filled its whole width would fit with its terminator.
    explicit LineScan(std::string_view line) : m_line(line), m_width(std::to_string(line.size() + 1)) {}

    // The pointer belongs to this object, so the LineScan must outlive the sscanf call that uses
    // it.
    const char* Text() const { return m_line.c_str(); }
    std::size_t Room() const { return m_line.size() + 2; }
    // The pattern with each "%[" given the width.
    std::string Pattern(std::string_view pattern) const
    {
        // Only "%[" gets a width: for a 10-byte line "%d\t%[^\t]" becomes "%d\t%11[^\t]". Number
        // fields are copied unchanged.
        std::string out;
        for (std::size_t i = 0; i < pattern.size(); ++i) {
            out += pattern[i];
            if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == '[')
                out += m_width;
        }
        return out;
    }

private:
    std::string m_line;
    std::string m_width;
};

// "RA%d\t..." and "VA%d\t...": the number, and the rest of the line.
int ScanNumbered(std::string_view line, const char* pattern, int& number, std::string& rest)
{
    const LineScan scan(line);
    // The buffer starts as zeros, so a field that sscanf never reaches reads as an empty string.
    // The result is 2 for number and text, 1 for the number alone and less when the line does not
    // match; then the number keeps its old value.
    std::vector<char> text(scan.Room());
    const int fields = std::sscanf(scan.Text(), scan.Pattern(pattern).c_str(), &number, text.data());
    rest = text.data();
    return fields;
}

int ScanText(std::string_view line, const char* pattern, std::string& text)
{
    const LineScan scan(line);
    std::vector<char> buffer(scan.Room());
    const int fields = std::sscanf(scan.Text(), scan.Pattern(pattern).c_str(), buffer.data());
    text = buffer.data();
    return fields;
}

std::string Utf8Of(const CTextLines& lines)
{
    return Utf16ToUtf8(lines.GetText());
}

void LogLine(CProgressLogDlg* progress, const std::string& text)
{
    if (progress != nullptr)
        progress->AddLine(text);
}

// A field of `tooLong` bytes or more is refused: empty, with the error logged.
std::string Refused(std::string text, std::size_t tooLong, CProgressLogDlg* progress, const char* error)
{
    // Refusing the whole field, rather than cutting it, avoids storing half a text.
    if (text.size() < tooLong)
        return text;
    LogLine(progress, error);
    return {};
}

// The text in front of the first tab.
std::string_view BeforeTab(std::string_view line)
{
    // Without a tab find returns npos, and substr then gives the whole line.
    return line.substr(0, line.find('\t'));
}

// Values merged from an item table: they are what the device holds.
void TakeTableValues(CParameter& item)
{
    // Copying the values into the device list and clearing the changed flag belong together: the
    // item then holds no difference that would look like a user's edit.
    item.GetDeviceValueList().Assign(item.GetValueList());
    item.ClearWriteFlags(kWriteChanged);
    item.SetReadFlags(kReadSynchronised);
}

} // namespace

// One scanned item line. The fields count tells how far the scan got, and members beyond it keep 0
// or an empty text.
struct CParamGroup::TableItemLine {
    int fields = 0;
    int index = 0;
    int length = 0;
    std::string name;
    std::string description;
    std::string access;
    std::string unit;
};

// The item line pattern: index, name, description, length, access text and the rest as the unit.
CParamGroup::TableItemLine CParamGroup::ScanItemLine(std::string_view line)
{
    const LineScan scan(line);
    std::vector<char> name(scan.Room()), description(scan.Room()), access(scan.Room()), unit(scan.Room());
    TableItemLine out;
    // A "%[" field needs at least one character, so an empty field ends the scan there.
    // "3\tU1\tVoltage\t1" gives four fields: index 3, the name, the description and length 1, with
    // access and unit empty.
    const std::string pattern = scan.Pattern("%d\t%[^\t]\t%[^\t]\t%d\t%[^\t]\t%[^\r\n]");
    out.fields = std::sscanf(scan.Text(), pattern.c_str(), &out.index, name.data(), description.data(), &out.length,
                             access.data(), unit.data());
    out.name = name.data();
    out.description = description.data();
    out.access = access.data();
    out.unit = unit.data();
    return out;
}

// The item being defined, and where its lines have got to.
struct CParamGroup::TableState {
    // The item pointer is null before the first item line and after a fallback read, and the lines
    // that follow are then passed over. The last index of 0 makes 1 the first index accepted. A
    // counter of -1 means that no RA or VA line has come yet, and 0 that the unnumbered one has.
    CParameter* item = nullptr;
    int lastIndex = 0;
    int raCounter = -1;
    int vaCounter = -1;
    int element = 0;
};

// Reads "@places" or "@placesndigits", counting backwards from a zero-based position. "@2n15" at
// position 5 gives item 3 and the digits "15"; "@2" gives the same item and no digits. Any other
// form returns null.
CParameter* CParamGroup::ParseItemRef(std::string_view text, std::string& digits, int position) const
{
    digits.clear();
    if (text.size() < 2 || text.front() != '@')
        return nullptr;
    std::size_t pos = 1;
    std::size_t places = 0;
    // Capped at one more than the item count, so a long run of digits cannot overflow and still
    // ends up beyond every item.
    for (; pos < text.size() && IsDigit(text[pos]); ++pos)
        places = std::min<std::size_t>(places * 10 + static_cast<std::size_t>(text[pos] - '0'), m_items.size() + 1);
    if (pos == 1)
        return nullptr;
    // After the count only "n" and 1 to 64 decimal digits may follow, up to the end of the text. A
    // text that merely starts like a reference is thus left as plain text.
    if (pos < text.size()) {
        if (text[pos] != 'n')
            return nullptr;
        const std::string_view given = text.substr(pos + 1);
        if (given.empty() || given.size() > kLongestRefDigits ||
            given.find_first_not_of("0123456789") != std::string_view::npos)
            return nullptr;
        digits.assign(given);
    }
    // Rejects a count that reaches back past the first item, so the index below is never negative.
    if (position < 0 || places > static_cast<std::size_t>(position))
        return nullptr;
    return GetParam(position - static_cast<int>(places));
}

CParameter* CParamGroup::ResolveItemRef(std::string_view text, std::string& digits, int position) const
{
    // Tested before parsing. The digits are cleared here as well, so a null result does not leave
    // old digits from an earlier call.
    if (text.size() > kLongestRefText) {
        digits.clear();
        return nullptr;
    }
    return ParseItemRef(text, digits, position);
}

// Overwrites the digits of the text one by one, from left to right, and leaves all other
// characters. "I12 stage 3" with "45" becomes "I45 stage 3" and returns false, because the digits
// ran out at the 3.
bool CParamGroup::SubstituteDigits(std::string& text, std::string_view digits)
{
    std::size_t next = 0;
    for (char& c : text) {
        if (!IsDigit(c))
            continue;
        if (next == digits.size())
            return false;
        c = digits[next++];
    }
    return true;
}

// The result of the substitution is ignored on purpose of the format: a reference without digits
// copies the source text as it is. False means only that the source was too long, and the target
// is then unchanged.
bool CParamGroup::ApplyRefDigits(std::string& target, std::string_view source, std::string_view digits)
{
    if (source.size() > kLongestRefText)
        return false;
    target.assign(source);
    SubstituteDigits(target, digits);
    return true;
}

// A field of an item table: a reference to the text of an earlier item, or the text itself.
template <class Get>
static std::string TableField(const CParamGroup& group, std::string_view field, int position, Get textOf)
{
    // A field that does not resolve, because of its form or because no such item exists, is
    // returned literally. A source text that is too long gives an empty field.
    std::string digits;
    if (const CParameter* referenced = group.ResolveItemRef(field, digits, position)) {
        std::string text;
        CParamGroup::ApplyRefDigits(text, textOf(*referenced), digits);
        return text;
    }
    return std::string(field);
}

int CParamGroup::ReadItemTable(CComPort* port, CProgressLogDlg* progress, bool applyNow)
{
    // Written only when it changes: the worker's poll reads the table again while the window
    // looks groups up by their type.
    if (m_groupType != kGroupTypeItemTable)
        m_groupType = kGroupTypeItemTable;
    // Taken before the port is used, to be compared with HasChanges() after the reply. Edits that
    // existed before the read do not block it; only those made meanwhile do.
    const bool clean = !IsNotYetRead() && !m_items.empty() && !HasChanges();
    if (port == nullptr)
        return 0;
    // The group's own description is read only while it is empty, so repeated polls cost one
    // transaction. The second attempt is skipped after a cancel, or when the port has an error and
    // does not respond.
    if (GetDescription().empty()) {
        ItemDescription record;
        bool described = port->ReadItemDescription(GetName(), record, progress);
        if (!described && !port->IsCancelled() && (!port->HasError() || port->IsResponding()))
            described = port->ReadItemDescription(GetName(), record, progress);
        if (!described || !record.readOnly)
            return 0;
        SetLabel(record.label);
        SetDescription(record.description);
        GetFormatText().SetText(Utf8ToUtf16(record.range));
    }

    std::string reply;
    if (progress != nullptr)
        progress->SetWaitDisplay(true);
    // The callback lets the port judge the reply as an item table, with the same storage type
    // names that RangeOfTable later expands.
    const int result = port->Transact("g " + GetName() + "[1]", &reply, kStandardPrompt, true, progress, kReplyLimit,
                                      [](std::string_view table) {
                                          return CTableReplyCheck::IsItemTable(table, DefaultRange);
                                      });
    // Switched off before the result is examined, so none of the returns below leaves the wait
    // display on.
    if (progress != nullptr)
        progress->SetWaitDisplay(false);
    if (result != kTransactDone && result != kTransactRetried) {
        // A cancel ends the read even when read errors are ignored.
        if (!port->Settings().ignoreReadErrors || port->IsCancelled())
            return 0;
        // With read errors ignored the reply goes on as it came; ApplyItemTable still refuses one
        // that does not begin with "ITEMS".
        port->ResetErrorFlags();
    }
    // The user edited while the table came: it must not overwrite the edit.
    if (clean && HasChanges())
        return 0;
    return ApplyItemTable(port, progress, reply, applyNow);
}

int CParamGroup::ApplyItemTable(CComPort* port, CProgressLogDlg* progress, std::string_view reply, bool applyNow)
{
    if (!reply.starts_with("ITEMS")) {
        ShowModelMessage("Item count missing!");
        return 0;
    }
    const std::vector<std::string_view> lines = SplitLines(reply);
    // A different number of lines means another layout, so the items are built anew. With the same
    // number the existing objects are kept and updated in place.
    if (static_cast<int>(lines.size()) != m_itemTableLines) {
        RemoveItems(0, m_items.size());
        m_settingGroup.reset();
    }
    m_itemTableLines = static_cast<int>(lines.size());
    TableState state;
    for (const std::string_view line : lines) {
        if (!HandleTableLine(port, progress, line, state))
            return 0;
    }
    UpdateSettingGroupItems();
    // Flags and type codes are worked out again when the caller asks or when an item was added or
    // renamed. A cancel in that pass makes the result 0.
    if (applyNow || m_structureChanged)
        return InitParamInfos(progress) ? 1 : 0;
    return 1;
}

// The order of the tests matters: item lines first, then RA, LA and VA lines, and last the bare
// value lines, which have no keyword to know them by. False ends the whole table.
bool CParamGroup::HandleTableLine(CComPort* port, CProgressLogDlg* progress, std::string_view line, TableState& state)
{
    int number = 0;
    std::string rest;
    if (const LineScan scan(line); std::sscanf(scan.Text(), "ITEMS\t%d", &number) == 1)
        return true;

    const TableItemLine scanned = ScanItemLine(line);
    // An item line must carry the next index in sequence. A value can look the same: after item
    // 11, "12.5" scans as index 12 with the name ".5", and the point in the third place keeps it a
    // value.
    if (scanned.fields >= 2 && scanned.index == state.lastIndex + 1 && !(line.size() > 2 && line[2] == '.')) {
        HandleTableItemLine(port, progress, scanned, state);
        return true;
    }

    // A copy from before any fallback read. The fallback clears state.item, so code after it must
    // test state.item and not this pointer.
    CParameter* item = state.item;
    if (line.starts_with("RA\t")) {
        if (item != nullptr) {
            state.raCounter = 0;
            // lastIndex counts from 1 and positions from 0, hence the minus one. A reference on
            // the line therefore counts back from the current item.
            item->GetFormatText().SetText(Utf8ToUtf16(RangeOfTable(line.substr(3), state.lastIndex - 1)));
        }
        return true;
    }
    if (ScanNumbered(line, "RA%d\t%[^\r\n]", number, rest) >= 1) {
        // Continuations must follow without a gap. After RA and RA1 the counter is 1, so RA3
        // differs from the expected 2, and the item is read on its own instead.
        if (number != state.raCounter + 1 && item != nullptr) {
            LogLine(progress, "RA " + std::string(line) + " ---> " + std::to_string(number) + " (" +
                                  std::to_string(state.raCounter) + ")");
            if (!ReadItemInfoFallback(port, progress, line, state))
                return false;
        }
        state.raCounter = number;
        if (state.item != nullptr) {
            // Continuations are joined to the format text with one space.
            std::u16string text = state.item->GetFormatText().GetText();
            text += u' ';
            text += Utf8ToUtf16(rest);
            state.item->GetFormatText().SetText(text);
        }
        return true;
    }
    if (item != nullptr && ScanText(line, "LA\t%[^\r\n]", rest) == 1) {
        const std::string& label = rest;
        if (label.size() < kTooLongLabel) {
            item->SetLabel(label);
        } else {
            item->SetLabel({});
            ShowModelMessage("Too long label");
        }
        return true;
    }
    if (line.starts_with("VA\t")) {
        if (item != nullptr) {
            state.vaCounter = 0;
            // The merge returns the element at which the next VA or value line goes on.
            state.element = item->MergeValuesText(state.element, line.substr(3), true);
            item->FindEnumIndex(0);
            item->TrimEnumFormatText();
            TakeTableValues(*item);
        }
        return true;
    }
    if (ScanNumbered(line, "VA%d\t%[^\r\n]", number, rest) >= 1) {
        if (number != state.vaCounter + 1 && item != nullptr) {
            LogLine(progress, "VA " + std::string(line) + " ---> " + std::to_string(number));
            if (!ReadItemInfoFallback(port, progress, line, state))
                return false;
        }
        state.vaCounter = number;
        // Null after a fallback read, whose values must not be mixed with the rest of this line.
        if (state.item != nullptr) {
            state.element = state.item->MergeValuesText(state.element, rest, true);
            TakeTableValues(*state.item);
        }
        return true;
    }
    // A line of no known kind before the item's first VA line means that the table cannot be
    // followed here, so the item is read separately. Without an item the line is passed over.
    if (state.vaCounter < 0) {
        if (item != nullptr) {
            LogLine(progress, "ERROR: VA_line_num:" + std::to_string(state.vaCounter) + " " + std::string(line));
            return ReadItemInfoFallback(port, progress, line, state);
        }
        return true;
    }
    if (item != nullptr) {
        // A further element on a line of its own; a text has only the one.
        item->ParseTypeKeyword();
        if (item->GetTypeKeyword() != "STRING") {
            // Only the part before the first tab is the value. The device list is updated along
            // with it, so the two lists stay equal.
            item->SetValue(state.element, CReplyValue::Decoded(Utf8ToUtf16(BeforeTab(line))));
            item->GetDeviceValueList().Assign(item->GetValueList());
            ++state.element;
        }
    }
    return true;
}

// Starts a new current item, or refreshes the one already at this position. References in the
// fields are resolved against the items before it.
void CParamGroup::HandleTableItemLine(CComPort* port, CProgressLogDlg* progress, const TableItemLine& line,
                                      TableState& state)
{
    state.lastIndex = line.index;
    const int position = line.index - 1;
    const std::string name = TableField(*this, line.name, position, [](const CParameter& p) { return p.GetName(); });
    CParameter* item = GetParam(position);
    std::unique_ptr<CParameter> made;
    if (item == nullptr) {
        made = std::make_unique<CParameter>();
        item = made.get();
        m_structureChanged = true;
    } else if (item->GetName() != name) {
        m_structureChanged = true;
    }
    // Emptied because the following RA and VA lines build these texts up piece by piece; old
    // contents would otherwise remain in a kept item.
    item->GetFormatText().SetText({});
    item->GetValueList().SetText({});
    state.raCounter = -1;
    state.vaCounter = -1;
    state.element = 0;

    if (name.size() < kMaxNameBytes) {
        item->SetName(name);
    } else {
        item->SetName({});
        LogLine(progress, "ERROR: Too long ID(2)");
        if (port != nullptr)
            port->SetFailureFlag();
    }
    // Description, length and access are set only if the line reached them, so a kept item retains
    // its old ones after a short line. The unit is cleared instead.
    if (line.fields >= 3) {
        item->SetDescription(
            Refused(TableField(*this, line.description, position, [](const CParameter& p) { return p.GetDescription(); }),
                    kTooLongDescription, progress, "ERROR: Too long description"));
    }
    if (line.fields >= 4)
        item->SetLength(line.length);
    if (line.fields >= 5) {
        item->SetAccessText(
            Refused(TableField(*this, line.access, position, [](const CParameter& p) { return p.GetAccessText(); }),
                    kTooLongAccess, progress, "ERROR: Too long access string"));
    }
    // A unit longer than its 20 bytes is cut at a character boundary.
    item->SetUnit(line.fields >= 6 ? TableField(*this, line.unit, position, [](const CParameter& p) { return p.GetUnit(); })
                                   : std::string());
    if (m_structureChanged)
        item->ResetFlags();
    // Appending moves only the ownership, so the raw pointer stored in the state below still
    // points to the same object.
    if (made)
        AppendItem(std::move(made));
    state.item = item;
}

std::string CParamGroup::RangeOfTable(std::string_view text, int position) const
{
    std::string digits;
    // A reference is tried first, then a storage type name, then the text stands for itself.
    // "@1n025" pointing at "RANGE 0 10" gives "RANGE 0 25".
    if (const CParameter* referenced = ResolveItemRef(text, digits, position)) {
        std::string range;
        ApplyRefDigits(range, Utf8Of(referenced->GetFormatText()), digits);
        return range;
    }
    if (const std::optional<std::string_view> range = DefaultRange(text))
        return std::string(*range);
    return std::string(text);
}

bool CParamGroup::ReadItemInfoFallback(CComPort* port, CProgressLogDlg* progress, std::string_view line,
                                       TableState& state)
{
    // The callers make sure that there is an item. Clearing it in the state makes the rest of its
    // table lines pass without effect until the next item line, so they cannot overwrite what is
    // read here.
    CParameter* item = std::exchange(state.item, nullptr);
    LogLine(progress, std::string(line));
    LogLine(progress, "Reading data for " + item->GetName());
    // A failed read returns false, which ends the whole table in ApplyItemTable.
    return item->ReadInfo(port, kFullRefreshMask, progress);
}
