// CParameter: fitting a typed text to the item, writing one item now, and its change-log lines.

#include "model/Parameter.h"

#include "comm/ComPort.h"
#include "comm/ReplyValue.h"
#include "common/LineTools.h"
#include "common/LogText.h"
#include "common/ProgressLogDlg.h"
#include "common/StringTools.h"
#include "common/Utf8.h"
#include "model/ChangeLog.h"
#include "model/NumberText.h"
#include "model/ParamGroup.h"
#include "shell/ComThreadMailbox.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Write masks with their own rules for the elements sent.
constexpr uint32_t kChangedMask = 103;
constexpr uint32_t kEveryElementMask = 99;
// Changed items of more elements send only their changed elements.
constexpr int kElementsSentWhole = 32;
// The widest limit text a RANGE format holds.
constexpr std::size_t kLimitRoom = 4096;

struct RangeLimits {
    std::string lower;
    std::string upper;
};

// The limits of "RANGE low high" when the format reads so, as texts and as numbers.
std::optional<RangeLimits> ReadRangeLimits(const std::string& format)
{
    std::vector<char> lower(kLimitRoom);
    std::vector<char> upper(kLimitRoom);
    float low = 0;
    float high = 0;
    if (std::sscanf(format.c_str(), "RANGE %4095s %4095s", lower.data(), upper.data()) != 2 ||
        std::sscanf(format.c_str(), "RANGE %f %f", &low, &high) != 2)
        return std::nullopt;
    return RangeLimits{lower.data(), upper.data()};
}

std::string Masked(const CParameter& item, std::string value)
{
    return item.IsPasswordItem() ? std::string(CChangeLog::kPasswordMask) : value;
}

} // namespace

const std::string& CParameter::GetItemText() const
{
    if (!GetDescription().empty())
        return GetDescription();
    if (!GetLabel().empty())
        return GetLabel();
    return GetName();
}

void CParameter::ClampValueText(std::u16string& text) const
{
    switch (GetFormatKind()) {
    case kFormatString: {
        // An item without a length has no limit to cut to.
        const int32_t length = GetLength();
        if (length > 0 && text.size() >= static_cast<std::size_t>(length)) {
            text.resize(static_cast<std::size_t>(length - 1));
            if (!text.empty() && text.back() >= 0xD800 && text.back() <= 0xDBFF)
                text.pop_back();
        }
        break;
    }
    case kFormatRange: {
        const std::optional<RangeLimits> limits = ReadRangeLimits(Utf16ToUtf8(GetFormatText().GetText()));
        const std::optional<CNumberText> value = CNumberText::Read(Utf16ToUtf8(text));
        if (!limits.has_value() || !value.has_value())
            break;
        const std::optional<CNumberText> lower = CNumberText::Read(limits->lower);
        const std::optional<CNumberText> upper = CNumberText::Read(limits->upper);
        if (lower.has_value() && *value < *lower)
            text = Utf8ToUtf16(limits->lower);
        else if (upper.has_value() && *value > *upper)
            text = Utf8ToUtf16(limits->upper);
        break;
    }
    default:
        break;
    }
}

bool CParameter::ConditionHolds(CComPort* port, CProgressLogDlg* progress)
{
    if (m_conditionItem == nullptr)
        return true;
    // The relay's own choice decides; merged into the model it would hide the difference that a
    // comparison is there to show, and a document would store the relay's value as the user's.
    std::optional<int32_t> choice;
    if (port != nullptr)
        choice = m_conditionItem->ReadDeviceChoice(*port, progress);
    return choice.value_or(m_conditionItem->GetChoiceIndex()) == m_conditionValue;
}

std::optional<int32_t> CParameter::ReadDeviceChoice(CComPort& port, CProgressLogDlg* progress) const
{
    if (IsMarker() || !TestReadFlags(kReadByGet))
        return std::nullopt;
    std::u16string reply;
    const int result = port.Command(FormatCommand(kCommandGet, 0), &reply, kStandardPrompt, true, progress);
    if (result != kTransactDone && result != kTransactRetried)
        return std::nullopt;
    // As the model's own value would be read: the first line, decoded.
    reply = CReplyValue::Decoded(GetTextLineW(reply, 0));
    const std::vector<std::u16string> choices = EnumChoices();
    const auto found = std::find(choices.begin(), choices.end(), reply);
    return found == choices.end() ? kNoChoice : static_cast<int32_t>(found - choices.begin());
}

int CParameter::WriteValue(CComPort* port, uint32_t mask, CChangeLog* changeLog, const CDevice* device,
                           const CParamGroup* group, CProgressLogDlg* progress)
{
    if (!TestWriteFlags(mask) || !ConditionHolds(port, progress))
        return 0;
    if (progress != nullptr)
        progress->AddLine(GetItemText());
    const CTextLines deviceBefore = GetDeviceValueList();
    int result = 0;
    if (TestFormatFlags(kTypeBitList))
        result = WriteBitList(port, progress, true) ? 2 : 0;
    else
        result = WriteElements(port, mask, progress);
    // What the device took is logged also when a later element failed.
    if (changeLog != nullptr && device != nullptr) {
        const bool failedBefore = changeLog->HasFailed();
        WriteChangeLogLine(*changeLog, *device, group, deviceBefore);
        if (progress != nullptr && !failedBefore && changeLog->HasFailed())
            progress->AddError(std::string(LogText(progress, "CHANGE LOG NOT WRITTEN: ", "MUUTOSLOKIA EI KIRJOITETTU: ")) +
                               changeLog->Path().toStdString());
    }
    if (result == 0)
        return 0;
    if (GetValueList().GetText() == GetDeviceValueList().GetText())
        MarkSynchronised();
    if (result == 2 && TestFormatFlags(kTypeAutoBoot))
        shell::Mailbox().BootPending.store(true);
    PropagateToLinked(-1);
    return result;
}

int CParameter::WriteElements(CComPort* port, uint32_t mask, CProgressLogDlg* progress)
{
    if (mask == kChangedMask && GetElementCount() > kElementsSentWhole)
        return WriteToDevice(port, progress, false);
    if (mask == kEveryElementMask)
        return WriteToDevice(port, progress, true);
    // The same device item was written with an earlier twin.
    if (m_previousTwin != nullptr && m_previousTwin->TestWriteFlags(mask) && (mask & kWriteGranted) == 0)
        return 2;
    return WriteToDevice(port, progress, true);
}

void CParameter::WriteChangeLogLine(CChangeLog& changeLog, const CDevice& device, const CParamGroup* group,
                                    const CTextLines& deviceBefore) const
{
    const int elements = std::max({GetElementCount(), CountTextLinesW(deviceBefore.GetText()),
                                   CountTextLinesW(GetDeviceValueList().GetText())});
    std::string lines;
    for (int i = 0; i < elements; ++i) {
        const std::u16string before = deviceBefore.GetLine(i);
        const std::u16string now = GetDeviceValue(i);
        if (before == now)
            continue;
        std::string line = CChangeLog::DevicePrefix(device) + CChangeLog::FormatTime(changeLog.Now()) + " ";
        if (group != nullptr)
            line += group->GetDescription() + "/";
        line += GetItemText();
        if (i > 0)
            line += "[" + std::to_string(i) + "]";
        line += ": \t" + Masked(*this, Utf16ToUtf8(before)) + " -> " + Masked(*this, Utf16ToUtf8(now)) + "\r\n";
        lines += line;
    }
    changeLog.Append(lines);
}
