/*
 * Finds the bit rate at which a device answers and moves the local line or the device to another
 * rate. Detect tries a list of rates with alive checks, DetectRunningProgram sends line ends and
 * looks for known words in the reply, and AutoBaudWithBreak judges a few received bytes.
 * ChangeDeviceRate tells the device first and switches the local port second, because the command
 * has to go out at the old rate. The searches change the port's rate as they go, so a caller must
 * expect another rate afterwards, even when nothing was found.
 */
#include "comm/BitRateSearch.h"

#include "comm/ComPort.h"
#include "comm/ScopedReadTimeouts.h"
#include "common/FormatText.h"
#include "common/LogText.h"
#include "common/ProgressLogDlg.h"
#include "platform/Clock.h"
#include "platform/Pump.h"
#include "platform/SerialLine.h"

#include <algorithm>
#include <string>

using platform::TickCount;
using platform::TicksElapsed;

namespace {

constexpr std::string_view kFastFamily = "14";

constexpr uint32_t kRateSettleMs = 100;
constexpr uint32_t kDeviceRateSettleMs = 2000;

constexpr uint32_t kFirmwareSearchMs = 15000;
constexpr uint32_t kFirstProbePauseMs = 250;
constexpr uint32_t kProbePauseStepMs = 200;
constexpr uint32_t kShortestProbeReadMs = 100;
constexpr uint32_t kProbeAnswerBytes = 31;

constexpr uint32_t kBreakSearchTimeoutMs = 10;
constexpr uint32_t kBreakSearchBytes = 3;

// The whole number `number` among the words of a format text, not merely a part of a longer one.
bool ListsNumber(std::string_view text, std::string_view number)
{
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    for (size_t at = text.find(number); at != std::string_view::npos; at = text.find(number, at + 1)) {
        const size_t end = at + number.size();
        // For 9600, the hit at index 1 of "19600" is refused because a digit stands before it; the
        // hit at index 6 of "19200 9600" counts, with a space before it and the end of the text
        // behind.
        if ((at == 0 || !isDigit(text[at - 1])) && (end == text.size() || !isDigit(text[end])))
            return true;
    }
    return false;
}

} // namespace

CBitRateSearch::CBitRateSearch(CComPort& port) : m_port(port), m_line(port) {}

// Gives 0 for a closed port, the port type for one that is not serial, and 1 once the line is
// switched. A rate of 0 means the configured rate.
int CBitRateSearch::SetLocalRate(int32_t rate)
{
    if (!m_port.IsOpen()) {
        m_line.MarkClosed();
        return 0;
    }
    if (m_port.GetPortType() != kPortTypeSerial)
        return m_port.GetPortType();
    platform::PumpFor(kRateSettleMs);
    m_line.SwitchLineRate(rate != 0 ? rate : m_port.Settings().bitRate);
    if (platform::CSerialLine* line = m_line.SerialLine())
        line->SetDtr(true);
    platform::PumpFor(kRateSettleMs);
    m_port.Purge();
    platform::PumpFor(kRateSettleMs);
    return 1;
}

void CBitRateSearch::SetBootLine(int32_t rate, CProgressLogDlg* /*progress*/)
{
    platform::CSerialLine* line = m_line.SerialLine();
    if (line == nullptr || !line->IsOpen())
        return;
    m_line.SwitchLineRate(rate != 0 ? rate : m_port.Settings().bitRate);
    // DTR is on only when rate 0 asks for the configured rate; an explicit rate turns it off.
    line->SetDtr(rate == 0);
    m_port.Purge();
}

void CBitRateSearch::LogPortAndRate(CProgressLogDlg* progress)
{
    if (progress == nullptr || m_port.GetPortType() != kPortTypeSerial)
        return;
    std::string name;
    m_port.GetPortName(name);
    progress->AddLine(name + " " + std::to_string(m_port.GetBaudRate()) + " bps");
}

// Kind 1 leaves out 250000, kind 2 leaves out 187500, and other kinds try both. With kind 0 and a
// current rate of 38400 the order is 38400, 187500, 250000, 19200, 9600.
std::vector<int32_t> CBitRateSearch::SearchOrder(int32_t current, int kind)
{
    std::vector<int32_t> candidates = {current, kRate38400};
    if (kind != 2)
        candidates.push_back(kRate187500);
    if (kind != 1)
        candidates.push_back(kRate250000);
    candidates.insert(candidates.end(), {kRate19200, kRate9600});
    // Candidates after the first that equal the current rate are not tried again.
    candidates.erase(std::remove(candidates.begin() + 1, candidates.end(), current), candidates.end());
    return candidates;
}

// The result 0 stands alike for a closed port, a search the user stopped and a device that
// answered at no rate.
int32_t CBitRateSearch::Detect(int kind, CProgressLogDlg* progress)
{
    if (!m_port.IsOpen() || m_line.Flags().cancel.load())
        return 0;
    for (const int32_t rate : SearchOrder(m_port.GetBaudRate(), kind)) {
        m_port.SetBaudRate(rate);
        if (m_line.UserStopped(progress))
            return 0;
        m_port.LogPortAndRate(progress);
        m_port.Purge();
        const bool answered = m_port.CheckAlive(false, progress);
        if (progress != nullptr)
            progress->AddStatusLine(answered ? ProgressStatus::kOk : ProgressStatus::kError);
        if (answered)
            return rate;
    }
    return 0;
}

// Network, SPA bus and modem ports are not searched: the configured rate is returned without
// asking the device.
int32_t CBitRateSearch::FindDeviceRate(CProgressLogDlg* progress)
{
    if (m_port.GetPortType() == kPortTypeNetwork || m_port.IsSpaBusMode() || m_port.IsModem())
        return m_port.Settings().bitRate;
    return Detect(0, progress);
}

int32_t CBitRateSearch::FamilyRate(CProgressLogDlg* progress)
{
    std::string code;
    return m_port.IdentifyFamily(progress, &code) == 1 && code == kFastFamily ? kRate187500 : 0;
}

bool CBitRateSearch::ChangeDeviceRate(CProgressLogDlg* progress, int32_t rate)
{
    if (m_port.GetPortType() != kPortTypeSerial || m_port.IsSpaBusMode())
        return false;
    if (rate == 0)
        rate = m_port.Settings().bitRate;
    // The device's own description must list the rate before anything is sent, so a rate it does
    // not name leaves both ends unchanged.
    ItemDescription record;
    if (rate <= 0 || !m_port.ReadItemDescription("LocalPortBitRate", record, progress) ||
        !ListsNumber(record.range, std::to_string(rate)))
        return false;
    // The device takes the new rate as soon as it has answered, so its answer is not awaited.
    m_port.Transact("s LocalPortBitRate=" + std::to_string(rate), nullptr, std::nullopt, false, progress);
    const int32_t oldRate = m_port.GetBaudRate();
    m_port.SetBaudRate(rate);
    m_line.PumpWhileWaiting(kDeviceRateSettleMs, progress);
    // An answer at the new rate is the proof of the change, as the reply to the command itself was
    // not awaited.
    if (m_port.IdentifyFamily(progress) != 0) {
        LogLine(progress, FormatText("Bitrate changed to %ld bps", static_cast<long>(rate)));
        return true;
    }
    m_port.SetBaudRate(oldRate);
    LogLine(progress, FormatText("Could not change bitrate to %ld bps", static_cast<long>(rate)));
    return false;
}

int32_t CBitRateSearch::DetectRunningProgram(CProgressLogDlg* progress, int& mode)
{
    // There is no rate to search on a network port; its caller's mode stays as it was.
    if (m_port.GetPortType() == kPortTypeNetwork)
        return 0;
    // Set before the open check, so that a closed port also reports that nothing is running.
    mode = CComPort::kRunningNothing;
    if (!m_port.IsOpen())
        return 0;
    std::vector<int32_t> candidates = {kRate187500, kRate38400};
    const int32_t current = m_port.GetBaudRate();
    if (current != kRate187500 && current != kRate38400)
        candidates.push_back(current);
    LogLine(progress, "Checking device speed");
    const uint32_t start = TickCount();
    uint32_t pause = kFirstProbePauseMs;
    // Goes round the candidates until an answer, a stop or the time limit. The pause grows after
    // each full round: 250 ms in the first, 450 in the second, 650 in the third, which gives a
    // slow device more time.
    for (size_t i = 0;; i = (i + 1) % candidates.size()) {
        if (TicksElapsed(start, kFirmwareSearchMs) || m_line.CheckStop(progress) != CPortLine::Stop::None)
            return 0;
        const int32_t rate = candidates[i];
        if (m_port.GetBaudRate() != rate) {
            m_line.SwitchLineRate(rate);
            m_line.PumpWhileWaiting(pause, progress);
            m_port.Purge();
        }
        m_port.WriteRaw("\r\n", 2);
        m_line.PumpWhileWaiting(pause, progress);
        char answer[kProbeAnswerBytes + 1] = {};
        m_port.ReadBytes(answer, kProbeAnswerBytes, kShortestProbeReadMs, progress);
        // The length is capped at the bytes asked for, so the view stays within the buffer.
        const std::string_view text(answer, std::min<uint32_t>(m_port.BytesRead(), kProbeAnswerBytes));
        // The loader's words are tested before the prompt, so an answer holding both counts as the
        // loader.
        if (text.find("running") != std::string_view::npos || text.find("loader") != std::string_view::npos) {
            mode = CComPort::kRunningLoader;
            LogLine(progress, FormatText("Q47 FIRMWARE LOADER RUNNING (%d bps)", rate));
            return rate;
        }
        if (text.find(kStandardPrompt) != std::string_view::npos) {
            mode = CComPort::kRunningFirmware;
            LogLine(progress, FormatText("FIRMWARE RUNNING (%d bps)", rate));
            return rate;
        }
        if (i + 1 == candidates.size())
            pause += kProbePauseStepMs;
    }
}

// Returns 0 only when the search cannot start. Otherwise it returns a rate even if none was
// confirmed: after a time-out or a stop, the one it began with.
int32_t CBitRateSearch::AutoBaudWithBreak(CProgressLogDlg* progress, uint32_t timeLimitMs)
{
    platform::CSerialLine* line = m_line.SerialLine();
    if (m_port.GetPortType() == kPortTypeNetwork || !m_port.IsOpen() || line == nullptr)
        return 0;
    const int32_t current = m_port.GetBaudRate();
    std::vector<int32_t> candidates = {current};
    for (const int32_t rate : {kRate38400, kRate187500}) {
        if (rate != current)
            candidates.push_back(rate);
    }
    int32_t result = current;
    {
        // The short time-outs belong to this block alone; their object is gone before the final
        // rate is set below.
        const CScopedReadTimeouts timeouts(m_line.Timeouts(), kBreakSearchTimeoutMs);
        const uint32_t start = TickCount();
        size_t i = 0;
        while (!TicksElapsed(start, timeLimitMs)) {
            if (m_line.CheckStop(progress) != CPortLine::Stop::None)
                break;
            const int32_t rate = candidates[i];
            if (m_port.GetBaudRate() != rate) {
                // The break makes a starting device or its loader look at the line afresh.
                line->SetBreak(true);
                line->Purge(platform::PurgeWhich::Both);
                m_line.SwitchLineRate(rate);
                // Purged again after the switch, with the break still on, so that bytes from the
                // old rate are not judged as the new one's.
                line->Purge(platform::PurgeWhich::Both);
                line->SetBreak(false);
            }
            // Bytes that do not arrive stay zero and pass neither test below, so silence just
            // leads to the next candidate.
            uint8_t bytes[kBreakSearchBytes] = {};
            m_port.ReadBytes(bytes, kBreakSearchBytes, 0, progress);
            // Device texts are 7-bit: a top bit means the line runs at another rate.
            if ((bytes[1] & 0x80) != 0 || (bytes[2] & 0x80) != 0) {
                candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(i));
                i = 0;
                // The last rate left is taken by elimination, without a confirming read. From
                // 9600, 38400 and 187500, ruling out the first two gives 187500.
                if (candidates.size() == 1) {
                    result = candidates.front();
                    break;
                }
                continue;
            }
            const auto printable = [](uint8_t c) { return c >= ' ' && c <= 'z' && c != '&'; };
            // One asterisk anywhere is enough; without it the second and third bytes must both be
            // printable. The first byte alone decides nothing else.
            if (std::ranges::find(bytes, '*') != std::end(bytes) || (printable(bytes[1]) && printable(bytes[2]))) {
                result = m_port.GetBaudRate();
                break;
            }
            i = (i + 1) % candidates.size();
        }
    }
    // The loop may end on a candidate other than the result, so the line is brought to the rate
    // being returned.
    if (result != m_port.GetBaudRate()) {
        m_line.SwitchLineRate(result);
        m_port.Purge();
    }
    return result;
}
