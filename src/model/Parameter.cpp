/*
 * Turns the description of an item, read from the device or already held, into its type, rights,
 * choices and values, and keeps same-named twins in step. ReadValue goes through ReadInfo while
 * the description is pending or a full refresh is asked for, and otherwise reads only the values.
 * ReadInfo and InitOffline both clear the pending flag and then call ApplyInfo, which does nothing
 * while that flag is set. Two value lists run through everything: the current values and those the
 * device is known to hold, and a difference between them is an unsent change. Marker codes are
 * applied item by item in order, with a CTypeCodeRun carrying the state from one to the next.
 */
#include "model/Parameter.h"

#include "comm/AccessState.h"
#include "comm/ComPort.h"
#include "comm/ItemDescription.h"
#include "comm/ReplyCheck.h"
#include "comm/ReplyValue.h"
#include "common/LineTools.h"
#include "common/ProgressLogDlg.h"
#include "common/StringTools.h"
#include "common/Utf8.h"
#include "model/DeviceModelState.h"
#include "model/ModelMessage.h"
#include "model/ParamTypeCode.h"
#include "common/LogText.h"

#include <algorithm>
#include <array>
#include <limits>

namespace {

// What a whole-word clear takes away.
constexpr uint32_t kWholeWord = 0xFFFF;
// Element counts above this are read with a progress line.
constexpr int kLoggedElementCount = 20;
// Counted in UTF-16 units before the conversion, so the UTF-8 texts made from the choices can take
// more bytes than this.
constexpr std::size_t kEnumChoiceRoom = 512;

bool IsBlank(char c)
{
    // The range from tab to carriage return also covers line feed, vertical tab and form feed.
    // Comparing by hand keeps the answer independent of the locale.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The number of a name that is a decimal number and nothing else but blanks, as "%d" followed by
// "%s" reads it: leading blanks and a sign allowed, the nearest 32-bit value when out of range.
std::optional<int32_t> NumberAlone(std::string_view name)
{
    std::size_t pos = 0;
    while (pos < name.size() && IsBlank(name[pos]))
        ++pos;
    // The sign must be noted before the next step moves past it.
    const bool negative = pos < name.size() && name[pos] == '-';
    if (pos < name.size() && (name[pos] == '-' || name[pos] == '+'))
        ++pos;
    const std::size_t digits = pos;
    // 2^31, the magnitude of the smallest 32-bit value and one more than the largest positive one.
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    int64_t magnitude = 0;
    // Clamping after every digit keeps the product far inside 64 bits, so a digit string of any
    // length cannot overflow.
    for (; pos < name.size() && name[pos] >= '0' && name[pos] <= '9'; ++pos)
        magnitude = std::min(magnitude * 10 + (name[pos] - '0'), kLimit);
    // Blanks or a sign without a digit are no number.
    if (pos == digits)
        return std::nullopt;
    while (pos < name.size() && IsBlank(name[pos]))
        ++pos;
    // Anything left over makes it a name: "12 " ends at its last character, while "12x" stops at
    // the x.
    if (pos != name.size())
        return std::nullopt;
    // "-2147483649" is held at 2147483648 and negated to the smallest value; "2147483648" is
    // lowered by one to the largest.
    return static_cast<int32_t>(negative ? -magnitude : std::min(magnitude, kLimit - 1));
}

// A marker code whose effect does not depend on the item's place in its block: the format flags it
// sets, the read and write flags it clears, and whether it stays in force for the next item.
struct TypeCodeEffect {
    int32_t code;
    uint32_t formatSet;
    uint32_t readCleared;
    uint32_t writeCleared;
    // When false, ApplyTypeCode returns kCodeNone, so the effect ends with this one item.
    bool stays;
};

// clang-format off
constexpr std::array<TypeCodeEffect, 24> kPlainEffects = {{
    {kCodeNewSection, kTypeNewSection, 0, 0, false},
    {kCodePassword, 0, 0, kWriteInPlace, false},
    {kCodeShared, kTypeShared, 0, 0, true},
    {kCodeSectionHeading, kTypeSectionHeading | kTypeNewSection, kReadByGet, kWholeWord, false},
    {kCodeSectionHeadingAlike, kTypeSectionHeading | kTypeNewSection, kReadByGet, kWholeWord, false},
    {kCodeNotWithChanges, 0, 0, kWriteWithChanges, false},
    {kCodeNotInWriteAll, 0, 0, kWriteInWriteAll, true},
    {kCodeTableBlock, kTypeTableBlock, kReadNotFaultLog, kWholeWord, true},
    {kCodeTableBlockEnd, kTypeTableBlock, kReadNotFaultLog, kWholeWord, true},
    {kCodeHidden, kTypeNotDrawn, 0, 0, false},
    {kCodePrintPageBreak, kTypePrintPageBreak, 0, 0, false},
    {kCodePageEndsBefore, kTypeNotDrawn | kTypePageEndsBefore, 0, 0, true},
    {kCodePhasor, kTypePhasor | kTypeNewSection, 0, kWholeWord, false},
    {kCodeReadOnly, 0, kReadKept, kWriteWritable | kWriteGranted, false},
    {kCodeTextList, kTypeTextList, 0, kWholeWord, false},
    {kCodeMatrixGrid, kTypeMarker33, 0, 0, false},
    {kCodeBitList, kTypeBitList, 0, 0, false},
    {kCodeTableLayout, kTypeMarker38, 0, 0, false},
    {kCodeKeypad, kTypeMarker43, kWholeWord, kWriteInWriteAll, false},
    {kCodeBarChart, kTypeBarChart, 0, 0, false},
    {kCodeOneSlope, kTypeOneSlope | kTypeNewSection, 0, kWholeWord, false},
    {kCodeTwoSlopes, kTypeTwoSlopes | kTypeNewSection, 0, kWholeWord, false},
    {kCodeToggle, kTypeToggle, 0, 0, false},
    {kCodeWideEditor, kTypeWideEditor, 0, 0, false},
}};
// clang-format on

const TypeCodeEffect* FindPlainEffect(int32_t code)
{
    // A code not found here either depends on its position in a block, which the switch in
    // ApplyTypeCode handles, or has no effect.
    for (const TypeCodeEffect& effect : kPlainEffects) {
        if (effect.code == code)
            return &effect;
    }
    return nullptr;
}

void TrimNewlines(std::u16string& text)
{
    TrimTrailingNewlinesW(text);
    // A text of nothing but line breaks has no such character and is erased whole.
    const std::size_t first = text.find_first_not_of(u"\r\n");
    text.erase(0, first == std::u16string::npos ? text.size() : first);
}

bool Contains(const std::vector<std::string>& words, std::string_view word)
{
    return std::find(words.begin(), words.end(), word) != words.end();
}

// The level a write word asks for, or none for any other word.
std::optional<int32_t> WriteWordLevel(std::string_view word)
{
    // The command words CoC, OpC and C yield no level, so an item with only those keeps
    // kAccessReadOnly as its required level. The comparison is case-sensitive.
    if (word == "CoW")
        return kAccessConfigurator;
    if (word == "OpW")
        return kAccessOperator;
    if (word == "W")
        return kAccessUser;
    return std::nullopt;
}

} // namespace

CParameter::CParameter()
{
    // A new item is neither readable nor writable until a description or an item table says so.
    ClearBothWords();
    GetDeviceValueList().SetText({});
}

CParameter::~CParameter()
{
    // Twins hold plain pointers to each other, so the item must leave the chain before it dies, or
    // a neighbour would later copy values into freed memory.
    UnlinkTwins();
}

std::optional<int32_t> CParameter::MarkerCode(std::string_view name)
{
    // Zero is a number but no marker. ReadInfo and InitOffline therefore test NumberAlone instead,
    // which turns "0" away as well.
    const std::optional<int32_t> number = NumberAlone(name);
    if (number.has_value() && *number != 0)
        return number;
    return std::nullopt;
}

void CParameter::ClearBothWords()
{
    ClearReadFlags(kWholeWord);
    ClearWriteFlags(kWholeWord);
}

void CParameter::TrimEnumFormatText()
{
    std::u16string text = GetFormatText().GetText();
    // Only the copied keyword is upper-cased for the test, so "enum" matches too while the stored
    // text keeps its case. One blank at most is dropped.
    std::u16string keyword = text.substr(0, text.find(u' '));
    UpperCaseAsciiW(keyword);
    if (keyword == u"ENUM" && !text.empty() && text.back() == u' ') {
        text.pop_back();
        GetFormatText().SetText(text);
    }
}

void CParameter::MarkSynchronised()
{
    ClearWriteFlags(kWriteChanged);
    SetReadFlags(kReadSynchronised);
}

bool CParameter::ReadInfo(CComPort* port, uint32_t readMask, CProgressLogDlg* progress)
{
    const std::string name = GetName();
    if (port == nullptr || NumberAlone(name).has_value() || name.empty() || name.size() > kMaxNameBytes)
        return false;
    ItemDescription record;
    if (!port->ReadItemDescription(name, record, progress)) {
        // A failed description is asked for once more, unless the user cancelled or the device has
        // stopped responding, where a second try would only cost time.
        if (port->IsCancelled() || (port->HasError() && !port->IsResponding()))
            return false;
        if (!port->ReadItemDescription(name, record, progress))
            return false;
    }
    SetUnit(record.unit);
    SetLabel(record.label);
    SetAccessText(record.access);
    SetLength(record.length);
    SetDescription(record.description);
    GetFormatText().SetText(Utf8ToUtf16(record.range));

    // The flag has to go first, since ApplyInfo returns at once while it is set. The fields above
    // must be stored by then too, because the rights, the type and the unit flag are derived from
    // them.
    ClearReadFlags(kReadDescriptionPending);
    ApplyInfo();

    std::u16string value = record.value;
    TrimNewlines(value);
    // Only a STRING may be empty. The keyword is known here because ApplyInfo has just parsed it,
    // so this test cannot move further up.
    if (value.empty() && GetTypeKeyword() != "STRING") {
        port->SetFailureFlag();
        if (progress != nullptr)
            progress->AddLine(std::string(LogText(progress, "EMPTY VALUE!", "PARAMETRIN ARVO PUUTTUU!")) + " " + name);
        // The new description stays applied, but both value lists keep what they held before.
        return false;
    }
    GetValueList().SetText(value);
    GetDeviceValueList().Assign(GetValueList());
    // A single line means that the description carried element 0 alone; the others may have to be
    // fetched separately. A failure there leaves the item unmarked as synchronised.
    if (CountTextLinesW(value) == 1 && !ReadRemainingElements(*port, readMask, progress))
        return false;
    MarkSynchronised();
    // Copied a second time because the elements from 1 on may have arrived since the first copy.
    GetDeviceValueList().Assign(GetValueList());
    // The choice index ApplyInfo found was that of the value held before.
    FindEnumIndex(0);
    PropagateToLinked(-1);
    return true;
}

bool CParameter::ReadRemainingElements(CComPort& port, uint32_t readMask, CProgressLogDlg* progress)
{
    // Having nothing more to read counts as success, so that ReadInfo goes on to mark the item
    // synchronised.
    if (!TestReadFlags(readMask) || GetElementCount() <= 1 || !TestReadFlags(kReadAllElements))
        return true;
    // An item of 24 elements logs "[1...23]": element 0 came with the description.
    if (progress != nullptr && GetElementCount() > kLoggedElementCount)
        progress->AddLine("Reading " + GetName() + "[1..." + std::to_string(GetElementCount() - 1) + "]");
    return ReadFromDevice(port, 1, true, nullptr, ValueCheck());
}

bool CParameter::InitOffline(CProgressLogDlg*)
{
    if (NumberAlone(GetName()).has_value())
        return false;
    ClearReadFlags(kReadDescriptionPending);
    ApplyInfo();
    // The held values are taken as the device's, so an item opened offline starts without a
    // difference between its lists.
    GetDeviceValueList().Assign(GetValueList());
    MarkSynchronised();
    PropagateToLinked(-1);
    return true;
}

void CParameter::ApplyInfo()
{
    if (TestReadFlags(kReadDescriptionPending))
        return;
    ApplyAccessWords();
    ParseTypeKeyword();
    // Must follow ParseTypeKeyword, since there are choices only once the keyword is ENUM.
    FindEnumIndex(0);
    UpdateElementCount();
    if (GetUnit().empty())
        ClearFormatFlags(kTypeHasUnit);
    else
        SetFormatFlags(kTypeHasUnit);
}

void CParameter::ApplyAccessWords(const std::vector<std::string>* lockExempt)
{
    const std::vector<std::string> words = GetAccessWords();
    if (TestReadFlags(kReadDescriptionPending))
        return;
    ClearReadFlags(kReadReadable);
    if (Contains(words, "R"))
        SetReadFlags(kReadReadable | kReadFullRefresh);
    // The rights are rebuilt from nothing, so that a call after a change of login level can also
    // take them away.
    ClearWriteFlags(kWriteWritable | kWriteCommand | kWriteGranted);

    CDeviceModelState& model = CDeviceModelState::Current();
    if (lockExempt != nullptr)
        model.SetLockExemptList(*lockExempt);
    int32_t cap = model.WriteLevelCap();
    // An exempt item is lifted over the cap only; the login level must still match one of its
    // words below.
    if (cap < kAccessConfigurator && model.IsLockExempt(GetName()))
        cap = kAccessConfigurator;

    int32_t required = kAccessReadOnly;
    // The first write word decides: "OpW W" requires the operator level.
    for (const std::string& word : words) {
        if (const auto level = WriteWordLevel(word)) {
            required = *level;
            break;
        }
    }
    SetRequiredLevel(required);

    const auto grantWrite = [this] { SetWriteFlags(kWriteWritable | kWriteGranted); };
    const auto grantCommand = [this] {
        SetWriteFlags(kWriteWritable | kWriteCommand | kWriteGranted);
        // Keeps a command out of a write of all items, which would otherwise carry it out along
        // with the settings.
        ClearWriteFlags(kWriteInWriteAll);
    };
    const int level = CAccessState::Current().Level();
    if (level == kAccessConfigurator && cap >= kAccessConfigurator) {
        // At this level the first write or command word settles the matter, and later words are
        // not looked at.
        for (const std::string& word : words) {
            if (WriteWordLevel(word).has_value()) {
                grantWrite();
                break;
            }
            if (word == "CoC" || word == "OpC" || word == "C") {
                grantCommand();
                break;
            }
        }
    } else if (level == kAccessOperator && cap >= kAccessOperator) {
        // A write word does not end the search here, but a command word does. With "R OpW C" an
        // operator gets plain writing from OpW and then the command flags from C, while a
        // configurator stops at OpW.
        for (const std::string& word : words) {
            if (word == "OpW" || word == "W") {
                grantWrite();
            } else if (word == "OpC" || word == "C") {
                grantCommand();
                break;
            }
        }
    } else if (level == kAccessUser && model.UserWriteOption() && cap >= kAccessUser) {
        // Users are served by the bare words alone, so an item with only OpW or CoW stays closed
        // to them.
        for (const std::string& word : words) {
            if (word == "W") {
                grantWrite();
            } else if (word == "C") {
                grantCommand();
                break;
            }
        }
    }

    if (Contains(words, "AutoBoot"))
        SetFormatFlags(kTypeAutoBoot);
    else
        ClearFormatFlags(kTypeAutoBoot);
}

void CParameter::ParseTypeKeyword()
{
    const std::u16string& text = GetFormatText().GetText();
    std::u16string word = text.substr(0, text.find(u' '));
    // An empty format text, or one that begins with a blank, leaves the earlier keyword in place.
    if (word.empty())
        return;
    UpperCaseAsciiW(word);
    // Words of up to 14 characters pass.
    if (word.size() < kLongestTypeWord) {
        // The Finnish word for a string is stored as STRING, so that the tests elsewhere need to
        // know one spelling only.
        if (word == u"MERKKIJONO")
            word = u"STRING";
        SetTypeKeyword(Utf16ToUtf8(word));
        return;
    }
    // With an empty keyword GetFormatKind answers kFormatOther and the item has no choices.
    SetTypeKeyword({});
    ShowModelMessage("RANGE TYPE ERROR\r\nParam:" + GetName() + "\r\nRange:" + Utf16ToUtf8(word));
}

FormatKind CParameter::GetFormatKind() const
{
    const std::string& keyword = GetTypeKeyword();
    if (keyword == "STRING")
        return kFormatString;
    if (keyword == "RANGE")
        return kFormatRange;
    // The whole format text must match, so the same two choices in another order or spelling make
    // an ordinary choice item.
    if (keyword == "ENUM")
        return GetFormatText().GetText() == CDeviceModelState::Current().ForceFlagChoices() ? kFormatToggle
                                                                                             : kFormatChoice;
    if (keyword == "SET")
        return kFormatChoice;
    return kFormatOther;
}

bool CParameter::ReadValue(CComPort* port, uint32_t readMask, CProgressLogDlg* progress)
{
    if (port == nullptr || IsMarker())
        return false;
    if (!TestReadFlags(readMask))
        return true;
    bool read = false;
    // This path does not ask for kReadByGet; only the plain value read below depends on it.
    if (TestReadFlags(kReadDescriptionPending) || (readMask & kReadFullRefresh) != 0) {
        read = ReadInfo(port, readMask, progress);
    } else {
        if (!TestReadFlags(kReadByGet))
            return false;
        read = ReadFromDevice(*port, 0, !TestWriteFlags(kWriteWritable), progress, ValueCheck());
        // An unsent edit leaves the two lists different. The item must then keep its changed flag,
        // or the edit would be taken for a value already on the device.
        if (read && GetValueList().GetText() == GetDeviceValueList().GetText())
            MarkSynchronised();
        FindEnumIndex(0);
    }
    // Runs after a failed read too; it does nothing where the neighbouring twins already agree.
    PropagateToLinked(-1);
    return read;
}

CReplyCheck::ValueKind CParameter::ValueKind() const
{
    // A bit list holds its entries and labels as texts, whatever its format says.
    if (TestFormatFlags(kTypeBitList))
        return CReplyCheck::ValueKind::Text;
    return CReplyCheck::KindOf(Utf16ToUtf8(GetFormatText().GetText()), GetAccessText());
}

ReplyCheck CParameter::ValueCheck() const
{
    // Kind and choices are captured by value, so the check holds no reference to the item and is
    // unaffected if its format text changes later.
    return [kind = ValueKind(), choices = CItemCommands::EnumChoices(Utf16ToUtf8(GetFormatText().GetText()))](
               std::string_view reply) { return CReplyCheck::IsValueReply(reply, kind, choices); };
}

int CParameter::MergeValuesText(int first, std::string_view text, bool overwrite)
{
    int n = first;
    for (const std::string_view field : SplitTabFields(text)) {
        // The text "5" tab "7" from element 2 on fills elements 2 and 3 and returns 4. A field
        // that is passed over still advances the index, so the following fields land on their own
        // elements.
        if (overwrite || IsElementUnchanged(n)) {
            const std::u16string value = CReplyValue::Decoded(Utf8ToUtf16(field));
            // Both lists take the value, which keeps the element free of a difference; lines that
            // already agree are not rewritten.
            if (GetTextLineW(GetValueList().GetText(), n) != value)
                GetValueList().SetLine(n, value);
            if (GetTextLineW(GetDeviceValueList().GetText(), n) != value)
                GetDeviceValueList().SetLine(n, value);
        }
        ++n;
    }
    return n;
}

bool CParameter::IsElementUnchanged(int i) const
{
    return !TestWriteFlags(kWriteWritable) || ElementsAgree(GetValueList(), GetDeviceValueList(), i);
}

int32_t CParameter::ApplyTypeCode(int32_t code, CTypeCodeRun& run)
{
    // Counts the items in a row under one code: 0 for the first, 1 for the second and so on. The
    // block cases below rely on it to tell their items apart.
    if (run.lastCode == code) {
        ++run.position;
    } else {
        run.position = 0;
        run.lastCode = code;
    }
    // While a condition waits for its value, the incoming code is that value and not an
    // instruction, so it must not reach the table or the other cases.
    const int32_t effective = run.conditionPending ? kCodeCondition : code;
    // Any other code ends the condition block, and later items no longer depend on its item.
    if (effective != kCodeCondition) {
        run.conditionItem = nullptr;
        run.conditionValue = 0;
    }
    if (const TypeCodeEffect* plain = FindPlainEffect(effective)) {
        SetFormatFlags(plain->formatSet);
        ClearReadFlags(plain->readCleared);
        ClearWriteFlags(plain->writeCleared);
        return plain->stays ? effective : kCodeNone;
    }
    const int32_t position = run.position;
    switch (effective) {
    case kCodeEventBlock:
        SetFormatFlags(kTypeEventNotDrawn);
        ClearWriteFlags(kWholeWord);
        ClearReadFlags(kReadNotEvent);
        // The first item is hidden and the second holds the tabbed rows; further ones get only the
        // flags above. The block runs on until another code replaces it.
        if (position == 0)
            SetFormatFlags(kTypeNotDrawn);
        else if (position == 1)
            SetFormatFlags(kTypeTabbedRows);
        return kCodeEventBlock;
    case kCodeCondition:
        ApplyConditionBlock(code, run);
        return kCodeCondition;
    case kCodeRecorder:
        // The recorder block: the third and fourth items keep their words.
        if (position != 2 && position != 3)
            ClearBothWords();
        // Positions 0 to 3 hand the code on, so the block covers five items.
        return position < 4 ? kCodeRecorder : kCodeNone;
    case kCodeLevelBars:
        // First the active column, then the column block, and level bars from the third item on.
        SetFormatFlags(position == 0 ? kTypeActiveColumn : position == 1 ? kTypeColumnBlock : kTypeLevelBars);
        return kCodeLevelBars;
    case kCodeLevelVariant:
        SetFormatFlags(kTypeLevelVariant | (position == 0 ? kTypeColumnBlock : kTypeLevelBars));
        return kCodeLevelVariant;
    case kCodeChoiceMask:
        SetFormatFlags(kTypeMarker41 | kTypeNotDrawn);
        ClearBothWords();
        // Three items in all: positions 0 and 1 pass the code on and position 2 ends it.
        return position < 2 ? kCodeChoiceMask : kCodeNone;
    case kCodeBitmap:
        SetFormatFlags(kTypeMarker42);
        // The block ends after three items, or sooner at an item whose value has more than one
        // line.
        return position >= 2 || CountTextLinesW(GetValueList().GetText()) > 1 ? kCodeNone : kCodeBitmap;
    case kCodeSignalPlayer:
        ClearBothWords();
        // Positions 0 to 5 pass the code on, which makes seven items.
        return position < 6 ? kCodeSignalPlayer : kCodeNone;
    default:
        // The block end and other codes change nothing.
        return kCodeNone;
    }
}

void CParameter::ApplyConditionBlock(int32_t code, CTypeCodeRun& run)
{
    // Say item A comes first under the condition code and item B follows with marker 2. A is
    // remembered and waits; the 2 becomes the required value and B depends on A holding 2. Later
    // items under the condition code reach the last two lines directly and get the same condition.
    if (run.conditionPending) {
        // The marker after the condition item gives the value it must have.
        run.conditionValue = code;
        run.conditionPending = false;
    } else if (run.conditionItem == nullptr) {
        run.conditionItem = this;
        run.conditionPending = true;
        ClearWriteFlags(kWriteInWriteAll);
        // Returns early so that the condition item does not come to depend on itself.
        return;
    }
    ClearWriteFlags(kWriteUnconditional);
    SetCondition(run.conditionItem, run.conditionValue);
}

void CParameter::ShareAttributes(CParameter& firstGroupItem)
{
    if (GetWriteAccess() != 0 && !TestFormatFlags(kTypeSectionHeading) &&
        !firstGroupItem.TestFormatFlags(kTypeSectionHeading)) {
        // Clearing the complement keeps only the flags both items have: 0110 here and 0011 there
        // leave 0010. Sharing can therefore narrow the rights but never widen them.
        ClearReadFlags(~firstGroupItem.GetReadAccess());
        ClearWriteFlags(~firstGroupItem.GetWriteAccess());
        // This flag is narrowed in the other direction as well, so that the two items agree on it.
        if (!TestWriteFlags(kWriteWithChanges))
            firstGroupItem.ClearWriteFlags(kWriteWithChanges);
    }
    // Taken over even when the rights were not; a first item without a condition removes the one
    // held here.
    SetCondition(firstGroupItem.m_conditionItem, firstGroupItem.m_conditionValue);
    if (firstGroupItem.TestFormatFlags(kTypeShared))
        SetFormatFlags(kTypeShared);
}

// An optional that holds a null pointer is a value too and ends the chain on that side. Only this
// item's links change, so the neighbour has to be linked by its own call.
void CParameter::SetTwins(std::optional<CParameter*> previous, std::optional<CParameter*> next)
{
    if (previous.has_value())
        m_previousTwin = *previous;
    if (next.has_value())
        m_nextTwin = *next;
}

bool CParameter::CopyValuesTo(CParameter& other, int i)
{
    if (i < 0) {
        const bool currentDiffers = GetValueList().GetText() != other.GetValueList().GetText();
        const bool deviceDiffers = GetDeviceValueList().GetText() != other.GetDeviceValueList().GetText();
        // The false result also leaves the flags and choice index of the other item alone, and
        // tells PropagateToLinked to stop.
        if (!currentDiffers && !deviceDiffers)
            return false;
        if (currentDiffers)
            other.GetValueList().Assign(GetValueList());
        other.GetDeviceValueList().Assign(GetDeviceValueList());
    } else {
        const bool currentDiffers = !ElementsAgree(GetValueList(), other.GetValueList(), i);
        const bool deviceDiffers = !ElementsAgree(GetDeviceValueList(), other.GetDeviceValueList(), i);
        if (!currentDiffers && !deviceDiffers)
            return false;
        if (currentDiffers)
            other.GetValueList().SetLine(i, GetTextLineW(GetValueList().GetText(), i));
        if (deviceDiffers)
            other.GetDeviceValueList().SetLine(i, GetTextLineW(GetDeviceValueList().GetText(), i));
    }
    other.SetChoiceIndex(GetChoiceIndex());
    if (TestReadFlags(kReadSynchronised))
        other.SetReadFlags(kReadSynchronised);
    else
        other.ClearReadFlags(kReadSynchronised);
    // The changed flag lives in the write word. Setting it on a twin without any write flag would
    // make that word nonzero, which ShareAttributes and this test read as having write rights.
    if (other.GetWriteAccess() != 0) {
        if (TestWriteFlags(kWriteChanged))
            other.SetWriteFlags(kWriteChanged);
        else
            other.ClearWriteFlags(kWriteChanged);
    }
    return true;
}

void CParameter::PropagateToLinked(int i)
{
    // Each twin passes on what it received; a chain that leads back here ends here.
    for (CParameter *from = this, *to = m_nextTwin; to != nullptr && to != this; from = to, to = to->m_nextTwin) {
        // Stopping at the first twin that agrees relies on those beyond it being in step already.
        // A value set directly in a twin further along is therefore not corrected from here.
        if (!from->CopyValuesTo(*to, i))
            break;
    }
    for (CParameter *from = this, *to = m_previousTwin; to != nullptr && to != this;
         from = to, to = to->m_previousTwin) {
        if (!from->CopyValuesTo(*to, i))
            break;
    }
}

void CParameter::UnlinkTwins()
{
    // With A, B and C in a chain, removing B joins A to C in both directions. A neighbour that no
    // longer points back has been linked elsewhere and keeps its link.
    if (m_previousTwin != nullptr && m_previousTwin->m_nextTwin == this)
        m_previousTwin->m_nextTwin = m_nextTwin;
    if (m_nextTwin != nullptr && m_nextTwin->m_previousTwin == this)
        m_nextTwin->m_previousTwin = m_previousTwin;
    m_previousTwin = nullptr;
    m_nextTwin = nullptr;
}

void CParameter::SetCondition(CParameter* item, int32_t value)
{
    m_conditionItem = item;
    m_conditionValue = value;
    // Only ever set here: the item keeps the mark when its dependant is later given another
    // condition.
    if (item != nullptr)
        item->m_isConditionItem = true;
}

std::optional<std::u16string> CParameter::GetEnumList() const
{
    if (GetTypeKeyword() != "ENUM")
        return std::nullopt;
    const std::u16string& text = GetFormatText().GetText();
    const std::size_t blank = text.find(u' ');
    // Both "ENUM" alone and "ENUM" with a single trailing blank have no list.
    if (blank == std::u16string::npos || blank + 1 >= text.size())
        return std::nullopt;
    return text.substr(blank + 1);
}

std::vector<std::u16string> CParameter::EnumChoices() const
{
    const std::optional<std::u16string> list = GetEnumList();
    std::vector<std::u16string> choices;
    if (!list.has_value())
        return choices;
    // A view into the local list, which has to stay alive until the loop ends.
    std::u16string_view rest = *list;
    for (;;) {
        std::u16string token;
        const std::size_t next = NextTokenW(rest, token);
        choices.push_back(std::move(token));
        // Tested after the token is stored, since the last token is the one that comes with npos.
        if (next == std::u16string_view::npos)
            break;
        rest.remove_prefix(next);
    }
    return choices;
}

std::u16string CParameter::UnquotedValue(int i) const
{
    std::u16string value = GetValue(i);
    // The choices are held without quotes, so a quoted value would match none of them.
    UnquoteW(value);
    return value;
}

int CParameter::GetEnumChoiceCount() const
{
    return static_cast<int>(EnumChoices().size());
}

int32_t CParameter::FindEnumIndex(int i)
{
    // Reset first, so that an empty or unknown value does not leave the index of an earlier one
    // behind.
    SetChoiceIndex(kNoChoice);
    const std::u16string value = UnquotedValue(i);
    if (!value.empty()) {
        const std::vector<std::u16string> choices = EnumChoices();
        // The position in the list is the index: with "ENUM Off On" the value On gives 1. Of two
        // equal choices the first is found, and case matters.
        const auto found = std::find(choices.begin(), choices.end(), value);
        if (found != choices.end())
            SetChoiceIndex(static_cast<int32_t>(found - choices.begin()));
    }
    return GetChoiceIndex();
}

int CParameter::SelectEnumChoice(int n, int i)
{
    const std::vector<std::u16string> choices = EnumChoices();
    // An item that is not an ENUM has an empty list, so each n is refused and its value stays
    // untouched.
    if (n < 0 || static_cast<std::size_t>(n) >= choices.size())
        return -1;
    SetValue(i, choices[static_cast<std::size_t>(n)]);
    return 0;
}

std::optional<std::u16string> CParameter::GetOtherChoice(int i) const
{
    const std::vector<std::u16string> choices = EnumChoices();
    if (choices.empty())
        return std::nullopt;
    // A value that is none of the choices also ends up here and is answered with choice 0.
    if (UnquotedValue(i) != choices[0])
        return choices[0];
    // A lone choice that is already set has no alternative.
    if (choices.size() < 2)
        return std::nullopt;
    return choices[1];
}

bool CParameter::IsFirstChoice(int i) const
{
    const std::vector<std::u16string> choices = EnumChoices();
    return !choices.empty() && UnquotedValue(i) == choices[0];
}

std::vector<std::u16string> CParameter::GetEnumChoices(uint32_t mask, std::size_t room) const
{
    constexpr std::size_t kMaskBits = 32;
    const std::vector<std::u16string> choices = EnumChoices();
    std::vector<std::u16string> listed;
    std::size_t left = room;
    // Stops at 32 because the mask has no further bits and a wider shift would be undefined.
    for (std::size_t k = 0; k < choices.size() && k < kMaskBits; ++k) {
        const std::u16string& choice = choices[k];
        // With room 10, "Off" takes 4 and leaves 6, "On" takes 3 and leaves 3, and "Blocked" would
        // need 8 and is passed over. A shorter choice after it may still fit, so a position in the
        // result is not a choice index.
        if ((mask & (uint32_t{1} << k)) == 0 || choice.empty() || choice.size() + 1 >= left)
            continue;
        left -= choice.size() + 1;
        listed.push_back(choice);
    }
    return listed;
}

std::vector<std::string> CParameter::CopyEnumChoices(uint32_t mask, std::size_t room) const
{
    std::vector<std::string> texts;
    // The smaller of the two limits applies, so a caller can lower the room but not raise it above
    // the constant.
    for (const std::u16string& choice : GetEnumChoices(mask, std::min(room, kEnumChoiceRoom)))
        texts.push_back(Utf16ToUtf8(choice));
    return texts;
}

bool CParameter::IsEmptyPhasor() const
{
    return TestFormatFlags(kTypePhasor) && GetValueList().GetText().empty();
}
