// CParamGroup: the group's own description and the items it names, and the descriptions of
// every item.

#include "model/ParamGroup.h"

#include "comm/AccessState.h"
#include "comm/ComPort.h"
#include "comm/ItemDescription.h"
#include "common/LineTools.h"
#include "common/LogText.h"
#include "common/ProgressLogDlg.h"
#include "common/Utf8.h"
#include "model/GroupType.h"
#include "model/ModelMessage.h"
#include "model/ParamTypeCode.h"
#include "shell/FrameServices.h"
#include "shell/ModelOptions.h"

#include <array>
#include <cstdio>

namespace {

// A describe of the group is tried this many times before the pass fails.
constexpr int kDescribeAttempts = 3;
// Counted in UTF-16 units and compared with >=, so a value of 16383 units is walked and one of
// 16384 is refused.
constexpr std::size_t kLongestInfoValue = 16384;
// Internal result of a read that followed names deeper than kMaxInfoDepth.
constexpr int kTooDeep = -1;

// The read mask of the first description of a group's items, by the options.
uint32_t DescriptionMask()
{
    // Starts with every exclusion set. Each option that is switched on clears its own bit, so
    // fault logs and events are left out unless the user asks for them at the first read.
    uint32_t mask = kReadReadable | kReadOrdinary | kReadNotFaultLog | kReadNotEvent;
    if (shell::IModelOptions::Current().InitReadFaultLogs())
        mask &= ~uint32_t{kReadNotFaultLog};
    if (shell::IModelOptions::Current().InitReadEvents())
        mask &= ~uint32_t{kReadNotEvent};
    return mask;
}

bool SameDescription(const ItemDescription& a, const ItemDescription& b)
{
    // Compares every field that ReadInfoAtDepth goes on to use, so two reads count as agreeing
    // only when none of the applied texts, the length or the read-only flag differs.
    return a.value == b.value && a.length == b.length && a.readOnly == b.readOnly && a.description == b.description &&
           a.unit == b.unit && a.label == b.label && a.access == b.access && a.range == b.range;
}

// Codes that add a marker item and change nothing else.
bool IsPlainMarkerCode(int32_t code)
{
    switch (code) {
    case kCodeNewSection: case kCodeShared: case kCodeNotWithChanges: case kCodeNotInWriteAll: case kCodeTableBlock:
    case kCodeTableBlockEnd: case kCodeHidden: case kCodePrintPageBreak: case kCodePageEndsBefore: case kCodePhasor:
    case kCodeRecorder: case kCodeIpAddress: case kCodeTextList: case kCodeLevelBars: case kCodeLevelVariant:
    case kCodeMatrixGrid: case kCodeBitList: case kCodeBlockEnd:
        return true;
    default:
        // The first range includes its last code, while the second stops one short of
        // kCodeConstantEnd.
        return (code >= kCodeGridRows && code <= kCodeLastPlainMarker) ||
               (code >= kCodeConstantFirst && code < kCodeConstantEnd);
    }
}

// A name line: it begins with a printable byte and holds no blank or tab.
bool IsNameLine(std::string_view line)
{
    // An empty line yields 0 and fails the range test. The cast to unsigned char lets bytes of 128
    // and above, as in UTF-8 letters, pass as printable instead of comparing as negative numbers.
    const auto first = static_cast<unsigned char>(line.empty() ? 0 : line.front());
    return first >= 32 && first != 127 && line.find_first_of(" \t") == std::string_view::npos;
}

// One item further along the lower bar; true when the window was cancelled.
bool StepCancelled(CProgressLogDlg* progress)
{
    // Without a window there is nobody to cancel, so the walk goes on.
    if (progress == nullptr)
        return false;
    progress->StepSub();
    return progress->IsCancelled();
}

std::u16string Decimal16(int32_t n)
{
    // The digits and the minus sign are ASCII, so each char widens to one UTF-16 unit unchanged.
    const std::string digits = std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
}

} // namespace

// Starts the read at depth 0 and turns the internal kTooDeep into a logged error and the plain
// failure result 0, so callers see only 0 or 1.
int CParamGroup::ReadInfo(CComPort* port, CProgressLogDlg* progress, bool subclassPass)
{
    const int result = ReadInfoAtDepth(port, progress, subclassPass, 0);
    if (result != kTooDeep)
        return result;
    if (progress != nullptr)
        progress->AddLine(std::string(LogText(progress, "ERROR: INFO OF ", "VIRHE: RYHMÄN ")) + GetName() +
                          std::string(LogText(progress, " NAMES GROUPS TOO DEEP", " INFO VIITTAA LIIAN SYVÄLLE")));
    return 0;
}

// Reads the group's description, copies its fields and walks its value. It can come back to itself
// through WalkInfoLines and ReadInfoAs, one level deeper for each name followed, and the depth
// test stops groups that name each other in a circle.
int CParamGroup::ReadInfoAtDepth(CComPort* port, CProgressLogDlg* progress, bool subclassPass, int depth)
{
    if (depth > kMaxInfoDepth)
        return kTooDeep;
    // The old items go before anything is read, so each failure below leaves the group without
    // them.
    RemoveItems(0, m_items.size());
    if (port == nullptr)
        return 0;
    // The two records are filled in turn, so each read is compared with the one before it: pass 1
    // fills record 0, pass 2 fills record 1 and compares it with record 0, and pass 3 overwrites
    // record 0 and compares it with record 1.
    std::array<ItemDescription, 2> records;
    std::size_t current = 0;
    for (int pass = 1;; ++pass) {
        if (pass > kMaxInfoPasses) {
            // A relay whose answers never agree would otherwise be asked for ever.
            if (progress != nullptr)
                progress->AddLine(std::string(LogText(progress, "ERROR: INFO OF ", "VIRHE: RYHMÄN ")) + GetName() +
                                  std::string(LogText(progress, " DIFFERS IN EVERY READ",
                                                      " INFO MUUTTUU JOKA LUKUKERRALLA")));
            return 0;
        }
        if (progress != nullptr)
            progress->AddLine("INFO (" + std::to_string(pass) + ")");
        ItemDescription& record = records[current];
        bool read = false;
        for (int attempt = 0; attempt < kDescribeAttempts && !read; ++attempt)
            read = port->ReadItemDescription(GetName(), record, progress);
        if (!read)
            return 0;
        // One read is enough when the port verifies a checksum or works in SPA bus mode. Otherwise
        // the loop needs two successive reads that agree.
        if (port->IsChecksumVerified() || port->IsSpaBusMode() || SameDescription(record, records[1 - current]))
            break;
        current = 1 - current;
    }

    const ItemDescription& taken = records[current];
    // A description not marked read-only is not taken as a group's. None of the group's fields are
    // touched then, although the items are already gone.
    if (!taken.readOnly)
        return 0;
    SetLength(taken.length - 1);
    SetUnit(taken.unit);
    SetLabel(taken.label);
    SetAccessText(taken.access);
    SetDescription(taken.description);
    GetFormatText().SetText(Utf8ToUtf16(taken.range));
    // Tested only after the fields above are set, so a group with an overlong value still gets its
    // title, unit and label but no items.
    if (taken.value.size() >= kLongestInfoValue)
        return 0;
    return WalkInfoLines(port, Utf16ToUtf8(taken.value), subclassPass, depth);
}

// Walks a value the caller already holds, under the same length limit as a value read from the
// port. It does not remove the present items first, and a chain that runs too deep becomes 0
// without a log line.
int CParamGroup::ApplyInfoValue(CComPort* port, std::string_view value, bool subclassPass)
{
    if (Utf8ToUtf16(value).size() >= kLongestInfoValue)
        return 0;
    const int result = WalkInfoLines(port, value, subclassPass, 0);
    return result == kTooDeep ? 0 : result;
}

// A state machine over the lines: the state says how the next line is taken, and
// ParseInfoValueLine returns the state after it. State 1 takes names and codes, 6 skips names
// until a known code comes, and 0 ends the walk, as does an empty line.
int CParamGroup::WalkInfoLines(CComPort* port, std::string_view value, bool subclassPass, int depth)
{
    InfoWalk walk;
    walk.depth = depth;
    int state = 1;
    for (const std::string_view line : SplitLines(value)) {
        if (line.empty() || state == 0)
            break;
        shell::IFrameServices::Current().UpdateMainWindow();
        switch (state) {
        case 1:
        case 12:
            state = ParseInfoValueLine(line, false, walk);
            break;
        case 6:
            state = ParseInfoValueLine(line, true, walk);
            break;
        case 13:
            // The type is set after the parse because the line may itself be a type code that
            // writes m_groupType. Only this one line is treated so; the next follows the returned
            // state.
            state = ParseInfoValueLine(line, false, walk);
            m_groupType = kGroupTypePQDiagram;
            break;
        case 7:
            // The line names the output matrix whose info stands in for this one.
            if (!subclassPass) {
                // Outside a subclass pass only the type is recorded. The remaining lines, and the
                // update of the setting group at the end, are left out.
                m_groupType = kGroupTypeOutputMatrix;
                return 1;
            }
            // The nested read replaces this group's name and items, while the lines walked here
            // belong to the caller's string and stay valid. Only kTooDeep stops the walk; after
            // other results the following lines are still parsed and add to the items.
            if (MatrixInfoAt(line, port, depth + 1) == kTooDeep)
                return kTooDeep;
            state = 1;
            break;
        case 8:
        case 14:
        case 16:
            state = 1;
            break;
        case 15:
            // The line names the group whose info is read in this one's place; so may the next.
            if (!subclassPass) {
                m_groupType = kGroupTypeFrameOnly;
                return 1;
            }
            // The state stays 15 on success, so a following line is again taken as a group name,
            // and its read clears the items of the one before. A refused name or a chain too deep
            // ends the walk at once.
            if (const int redirected = RedirectedInfoAt(line, port, depth + 1); redirected != 1)
                return redirected;
            break;
        case 18:
            m_groupType = kGroupTypeLogic;
            state = 1;
            break;
        default:
            state = 0;
            break;
        }
    }
    UpdateSettingGroupItems();
    return 1;
}

// Reads another group's info into this object. The title is saved because the read overwrites the
// description, but the new name stays. No progress window is passed on, so nested reads write no
// log lines.
int CParamGroup::ReadInfoAs(std::string_view name, CComPort* port, int depth)
{
    const std::string title = GetDescription();
    SetName(name);
    const int result = ReadInfoAtDepth(port, nullptr, true, depth);
    SetDescription(title);
    return result;
}

int CParamGroup::MatrixInfoAt(std::string_view line, CComPort* port, int depth)
{
    // Set before the read, so a type code found in the named group's info can still replace it.
    // RedirectedInfoAt sets its type afterwards and so overrides what was found.
    m_groupType = kGroupTypeOutputMatrix;
    return ReadInfoAs(line, port, depth);
}

int CParamGroup::RedirectedInfoAt(std::string_view line, CComPort* port, int depth)
{
    // A name must stay below kMaxNameBytes. An overlong or empty one clears the group's name and
    // returns 0 without reading anything.
    if (line.size() >= kMaxNameBytes) {
        SetName({});
        ShowModelMessage("Too long ID(5)");
        return 0;
    }
    if (line.empty()) {
        SetName({});
        return 0;
    }
    // The redirected read's own result does not count, only a chain that never ends.
    const int result = ReadInfoAs(line, port, depth);
    m_groupType = kGroupTypeFrameOnly;
    return result == kTooDeep ? kTooDeep : 1;
}

void CParamGroup::ReadMatrixInfo(std::string_view line, CComPort* port)
{
    // Depth 1, as if the name had been met while walking this group's own info at depth 0.
    MatrixInfoAt(line, port, 1);
}

bool CParamGroup::ReadRedirectedInfo(std::string_view line, CComPort* port)
{
    // A refused name and a chain that runs too deep both come out as false.
    return RedirectedInfoAt(line, port, 1) == 1;
}

int CParamGroup::ParseInfoValueLine(std::string_view line, bool skipNames, InfoWalk& walk)
{
    const std::optional<int32_t> code = CParameter::MarkerCode(line);
    const std::optional<int32_t> previous = walk.previousCode;
    // Stored before any return, so it always describes the line just before. After a password
    // code, for example, the next name line becomes the password item, and the name line after
    // that does not.
    walk.previousCode = code;
    if (!code.has_value() && !skipNames) {
        if (IsNameLine(line)) {
            AddNamedItem(line);
            if (previous == kCodePassword)
                CAccessState::Current().SetPasswordItem(line);
        }
        return 1;
    }
    // Stands before the switch so that a condition item whose name reads as a marker code is added
    // as an item, instead of changing the group type or the state.
    if (previous == kCodeCondition) {
        // The condition item, whatever its name.
        AddNamedItem(line);
        return 1;
    }
    // Only the skipping state gets here without a code, and it stays in 6.
    if (!code.has_value())
        return 6;
    // Keeps the type in two places: as the group type and as decimal text in the group's first
    // value.
    const auto typeCode = [this](int32_t type) {
        m_groupType = type;
        SetValue(0, Decimal16(type));
    };
    switch (*code) {
    case kCodePassword:
    case kCodeCondition:
        AddNamedItem(line);
        return 1;
    case kGroupTypeOutputMatrix:
        typeCode(kGroupTypeOutputMatrix);
        return 7;
    case kGroupTypeMatrixSecondPage:
        typeCode(kGroupTypeMatrixSecondPage);
        return 8;
    case kGroupTypeEventLog:
        m_groupType = kGroupTypeEventLog;
        AddNamedItem(line);
        return 1;
    case kCodeQuietMarker:
        // This marker does not end skipping; the other known codes do.
        if (skipNames)
            return 6;
        AddNamedItem(line);
        return 1;
    case kCodeSectionHeading:
        SetValue(0, Decimal16(kCodeSectionHeading));
        AddNamedItem(line);
        return 12;
    case kGroupTypePQDiagram:
        SetValue(0, Decimal16(kGroupTypePQDiagram));
        AddNamedItem(line);
        return 13;
    case kGroupTypeMatrixThirdPage:
        typeCode(kGroupTypeMatrixThirdPage);
        return 14;
    case kGroupTypeFrameOnly:
        typeCode(kGroupTypeFrameOnly);
        return 15;
    case kGroupTypeLogic:
        typeCode(kGroupTypeLogic);
        AddNamedItem(line);
        return 18;
    case kGroupTypeMimic:
    case kGroupTypeIec103:
    case kGroupTypeArcUnits:
        typeCode(*code);
        AddNamedItem(line);
        return 1;
    default:
        // An unknown code adds no item and starts skipping, so the names that belong to it are
        // passed over until a known code follows.
        if (!IsPlainMarkerCode(*code))
            return 6;
        AddNamedItem(line);
        return 1;
    }
}

// Shared walk of ReadParamInfos and InitParamInfos. The code and the run live across the whole
// loop, so what one item leaves in them reaches the next. An empty result from the step means go
// on, and a value ends the walk with that result. The step must not add or remove items, because
// the loop is iterating over m_items.
bool CParamGroup::WalkItemsWithCodes(CProgressLogDlg* progress, const ItemStep& step)
{
    CTypeCodeRun run;
    int32_t code = kCodeNone;
    for (const auto& owned : m_items) {
        CParameter& item = *owned;
        if (StepCancelled(progress))
            return false;
        // Marker items are neither reset nor handed to the step.
        if (TakeMarker(item, code))
            continue;
        item.ResetFlags();
        if (const std::optional<bool> result = step(item, code, run))
            return *result;
    }
    return true;
}

bool CParamGroup::ReadParamInfos(CComPort* port, CProgressLogDlg* progress)
{
    const uint32_t mask = DescriptionMask();
    if (progress != nullptr) {
        progress->SetSubRange(0, GetItemCount());
        progress->SetSubPos(0);
    }
    return WalkItemsWithCodes(progress, [&](CParameter& item, int32_t& code, CTypeCodeRun& run) -> std::optional<bool> {
        // Event and recorder blocks are read when they are shown.
        const bool describe = code != kCodeEventBlock && code != kCodeRecorder;
        if (!describe && progress != nullptr)
            progress->AddLine(item.GetName() + " OK");
        // The describe decision is taken above, from the code that led to this item, because this
        // call replaces it. Undescribed items pass through here too, so the run stays in step.
        code = item.ApplyTypeCode(code, run);
        if (!describe)
            return std::nullopt;
        return DescribeItem(port, progress, item, mask);
    });
}

// Empty means the walk goes on to the next item, false that the pass failed, and true that it ends
// here without counting as failed.
std::optional<bool> CParamGroup::DescribeItem(CComPort* port, CProgressLogDlg* progress, CParameter& item,
                                              uint32_t mask)
{
    if (progress != nullptr)
        progress->AddLine(std::string(LogText(progress, "READING (", "LUETAAN (")) + item.GetName() + ") ...");
    if (port == nullptr || port->IsCancelled() || (port->HasError() && !port->IsResponding()))
        return false;
    if (!item.ReadInfo(port, mask, progress)) {
        // The second attempt is made only if the user has not cancelled and the port does not
        // report an error while still responding.
        if (port->IsCancelled() || (port->HasError() && port->IsResponding()))
            return false;
        if (!item.ReadInfo(port, mask, progress)) {
            if (port->HasError() && port->IsResponding())
                return false;
            if (port->HasFailed() && progress != nullptr)
                progress->AddLine(LogText(progress, " ...> ERRORS IN INFO STRUCTURE!", " ...> VIKAA INFON RAKENTEESSA!"));
            // The caller reports the problem; the items after this one stay undescribed.
            if (!port->Settings().ignoreReadErrors)
                return true;
            // Errors left standing could stop the pass at the port test of the next item.
            port->ResetErrorFlags();
            return std::nullopt;
        }
    }
    if (progress == nullptr)
        return std::nullopt;
    if (item.GetDescription().empty()) {
        progress->AddStatusLine(ProgressStatus::kOk);
    } else {
        char line[300];
        // The width of 32 pads in bytes to line up the OK column, and snprintf cuts the line to
        // 299 bytes and a terminator.
        std::snprintf(line, sizeof line, "%s%-32s OK", LogText(progress, " ...> GOT ", " ...> SAATIIN ").data(),
                      item.GetDescription().c_str());
        progress->AddLine(line);
    }
    return std::nullopt;
}

bool CParamGroup::InitParamInfos(CProgressLogDlg* progress)
{
    if (progress != nullptr)
        progress->SetSubPos(0);
    // The step never returns a value, so only a cancel can make this walk fail.
    const bool done = WalkItemsWithCodes(progress, [&](CParameter& item, int32_t& code, CTypeCodeRun& run) {
        item.TrimEnumFormatText();
        code = item.ApplyTypeCode(code, run);
        item.InitOffline(progress);
        return std::optional<bool>();
    });
    if (!done)
        return false;
    if (progress != nullptr)
        progress->SetSubPos(0);
    return true;
}
