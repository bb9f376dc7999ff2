// CParamValue: sending an item's elements to the device, in multi-set blocks or one set command
// each, with the legacy texts of older firmware for refused values.

#include "model/ParamValue.h"

#include "comm/ComPort.h"
#include "comm/ItemDescription.h"
#include "common/ProgressLogDlg.h"
#include "common/Utf8.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

// A multi-set block: at most this many values, each at most so many characters.
constexpr int kBlockValues = 25;
constexpr std::size_t kLongestBlockValue = 30;
// Items of more elements than this log their progress element by element.
constexpr int kLoggedElements = 10;
// Items of fewer elements try the short item commands first.
constexpr int kShortItemElements = 3;
// The reply of the whole-item read of an output-matrix item.
constexpr std::size_t kMatrixReadSize = 96;
// The set command is built in 512 bytes: a longer one cannot be sent.
constexpr std::size_t kLongestSetCommand = 511;

bool Succeeded(int result)
{
    return result == kTransactDone || result == kTransactRetried;
}

// The legacy names of the connection modes, older firmware's text first.
constexpr std::array<std::pair<std::u16string_view, std::u16string_view>, 5> kConnectionNames{{
    {u"2Line+Uo", u"2LL+Uo"},
    {u"3Phase", u"3LN"},
    {u"2Side+Uo", u"1LL+Uo/LLy"},
    {u"2Side", u"2LL/LLy"},
    {u"3Side", u"LL/LLy/LLz"},
}};

// A digital input named "DI%d" with a number 0 to 99.
bool IsDigitalInputName(const std::string& value)
{
    int number = -1;
    return std::sscanf(value.c_str(), "DI%d", &number) == 1 && number >= 0 && number <= 99;
}

} // namespace

int CParamValue::WriteToDevice(CComPort* port, CProgressLogDlg* progress, bool allElements)
{
    if (port == nullptr)
        return 0;
    TrimOmcCount();
    const int count = m_elementCount;
    // A marked element differs from the device's and is written below: the user's value, never
    // the mark. One that the relay refuses again is marked again.
    for (int i = 0; i < count; ++i)
        ClearErrorMark(i);

    if (port->IsMultiSetSupported() && count > 2) {
        if (allElements) {
            int first = 0;
            while (first < count) {
                const int taken = WriteBlock(*port, progress, first, count - first);
                if (taken == 0)
                    break;
                first += taken;
            }
            if (first >= count) {
                m_deviceValues.Assign(m_values);
                return 2;
            }
        } else if (WriteChangedRuns(*port, progress)) {
            return 2;
        }
        // A block that failed: element by element below.
    }

    if (IsOmcItem()) {
        std::string whole;
        if (port->GetItem(m_name, whole, kMatrixReadSize, progress) == 1 && Utf8ToUtf16(whole) == m_values.GetText()) {
            m_deviceValues.Assign(m_values);
            return 1;
        }
    }

    bool sent = false;
    for (int i = 0; i < count; ++i) {
        if (!allElements && ElementsAgree(m_values, m_deviceValues, i))
            continue;
        ClearErrorMark(i);
        if (progress != nullptr && count > kLoggedElements)
            progress->AddLine("..." + std::to_string(i) + "/" + std::to_string(count - 1));
        if (count < kShortItemElements && WriteWithItemCommands(*port, progress, i, sent))
            continue;
        const ElementWrite outcome = WriteWithSetCommand(*port, progress, i);
        if (outcome == ElementWrite::Stopped)
            return 0;
        if (outcome == ElementWrite::Sent)
            sent = true;
    }
    return sent ? 2 : 1;
}

std::string CParamValue::ElementName(int i, bool indexAlways) const
{
    return i > 0 || indexAlways ? m_name + "[" + std::to_string(i) + "]" : m_name;
}

void CParamValue::TakeAlias(int i, std::u16string_view alias)
{
    m_values.SetLine(i, alias);
    m_deviceValues.SetLine(i, alias);
}

bool CParamValue::WriteWithItemCommands(CComPort& port, CProgressLogDlg* progress, int i, bool& sent)
{
    const std::string name = ElementName(i, false);
    const std::u16string value = GetValue(i);
    if (TestReadFlags(kReadReadable)) {
        if (!TestWriteFlags(kWriteWithChanges))
            return false;
        // Set and read back.
        if (const int result = port.SetItemVerifiedW(name, value, progress); result != 0) {
            m_deviceValues.SetLine(i, value);
            sent = sent || result == 2;
            return true;
        }
        const std::optional<std::u16string> alias = GetLegacyAlias(port, i);
        if (!alias.has_value())
            return false;
        const int result = port.SetItemVerifiedW(name, *alias, progress);
        if (result == 0)
            return false;
        if (progress != nullptr)
            progress->AddLine(Utf16ToUtf8(value) + " ==> " + Utf16ToUtf8(*alias));
        TakeAlias(i, *alias);
        sent = sent || result == 2;
        return true;
    }
    // An item that cannot be read back: set, and once more when that failed.
    const auto setTwice = [&](std::u16string_view text) {
        return port.SetItemW(name, text, progress) != 0 || port.SetItemW(name, text, progress) != 0;
    };
    if (setTwice(value)) {
        m_deviceValues.SetLine(i, value);
        sent = true;
        return true;
    }
    const std::optional<std::u16string> alias = GetLegacyAlias(port, i);
    if (!alias.has_value() || !setTwice(*alias))
        return false;
    TakeAlias(i, *alias);
    sent = true;
    return true;
}

CParamValue::ElementWrite CParamValue::WriteWithSetCommand(CComPort& port, CProgressLogDlg* progress, int i)
{
    if (port.IsAborted())
        return ElementWrite::Stopped;
    const std::string command = FormatCommand(kCommandSet, i);
    if (command.size() > kLongestSetCommand) {
        // Too long for any set command: refused like a value the device refused.
        LogTransferFailure(i, progress, true);
        SetErrorMark(i);
        return ElementWrite::Refused;
    }
    int result = port.Transact(command, nullptr, kStandardPrompt, true, progress);
    if (port.IsAborted())
        return ElementWrite::Stopped;
    if (!port.IsOpen()) {
        LogTransferFailure(i, progress, true);
        SetErrorMark(i);
        return ElementWrite::Stopped;
    }
    if (!Succeeded(result)) {
        if (result == kTransactCancelled || port.IsCancelled() || (progress != nullptr && progress->IsCancelled()))
            return ElementWrite::Stopped;
        // Once more. A device that stopped answering is not waited for again: the port answers
        // at once while it is in that state.
        result = port.Transact(command, nullptr, kStandardPrompt, true, progress);
    }
    if (Succeeded(result)) {
        m_deviceValues.SetLine(i, GetValue(i));
        return ElementWrite::Sent;
    }
    if (result != kTransactRefused)
        return ElementWrite::Stopped;
    const std::optional<std::u16string> alias = GetLegacyAlias(port, i);
    if (alias.has_value() && port.SetItemW(ElementName(i, true), *alias, progress) != 0) {
        TakeAlias(i, *alias);
        return ElementWrite::Sent;
    }
    LogTransferFailure(i, progress, true);
    SetErrorMark(i);
    return ElementWrite::Refused;
}

bool CParamValue::WriteChangedRuns(CComPort& port, CProgressLogDlg* progress)
{
    const int count = m_elementCount;
    const auto differs = [this, count](int i) { return i < count && !ElementsAgree(m_values, m_deviceValues, i); };
    for (int i = 0; i < count;) {
        if (!differs(i) && !differs(i + 1)) {
            ++i;
            continue;
        }
        int end = i;
        while (end + 1 < count && (differs(end) || differs(end + 1)))
            ++end;
        const int taken = WriteBlock(port, progress, i, end - i + 1);
        if (taken == 0)
            return false;
        i += taken;
    }
    m_deviceValues.Assign(m_values);
    return true;
}

int CParamValue::WriteBlock(CComPort& port, CProgressLogDlg* progress, int first, int count)
{
    if (!port.IsMultiSetSupported() || first < 0)
        return 0;
    const int last = std::min({first + count, first + kBlockValues, m_elementCount});
    std::vector<std::string> values;
    for (int i = first; i < last; ++i) {
        const std::u16string value = GetValue(i);
        if (value.size() > kLongestBlockValue)
            return 0;
        values.push_back(Utf16ToUtf8(value));
    }
    if (values.empty())
        return 0;
    if (progress != nullptr && first > 0)
        progress->AddLine(m_name + " (" + std::to_string(first) + "...)");
    return port.SetMultiple(m_name, first, values, progress);
}

std::optional<std::u16string> CParamValue::GetLegacyAlias(CComPort& port, int i) const
{
    const std::u16string value = GetValue(i);
    const std::string name = Utf16ToUtf8(value);
    if (IsDigitalInputName(name)) {
        ItemDescription record;
        if (port.ReadItemDescription(name, record, nullptr) && !record.label.empty() && record.label != name)
            return Utf8ToUtf16(record.label);
    }
    if (value == u"Io")
        return u"Io1";
    if (value == u"Io1")
        return u"Io";
    for (const auto& [legacy, current] : kConnectionNames) {
        if (value == legacy)
            return std::u16string(current);
    }
    for (const auto& [prefix, replacement] :
         std::array<std::pair<std::u16string_view, std::u16string_view>, 2>{{{u"IDir>", u"I>"}, {u"IoDir>", u"Io>"}}}) {
        if (value.starts_with(prefix))
            return std::u16string(replacement) + value.substr(prefix.size());
    }
    return std::nullopt;
}
