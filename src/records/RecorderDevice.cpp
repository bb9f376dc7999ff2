// Reading a record from the relay: its info reply through a command transaction, its data reply
// line by line.

#include "records/Recorder.h"

#include "comm/ComPort.h"
#include "comm/ReplyScanner.h"
#include "common/ProgressLogDlg.h"
#include "common/Utf8.h"
#include "model/Device.h"
#include "platform/Clock.h"
#include "platform/Pump.h"
#include "records/RecordParseState.h"
#include "records/RecordReadMessages.h"
#include "shell/FrameServices.h"

#include <array>
#include <memory>
#include <optional>
#include <string>

namespace {

constexpr std::string_view kRuler = " ________________________________";
constexpr std::string_view kInfoStarts = "/     STARTS READING RECORD INFO:";
constexpr std::string_view kSamplesStarts = "/     STARTS READING SAMPLES:";
// The end of a SPA-bus text answer, which the transaction takes off the info reply.
constexpr std::u16string_view kSpaEnd = u"[END]";
// The prompt that ends the data reply in text mode; a relay that misses it is not waited for
// longer than this many bytes.
constexpr std::string_view kPromptEnd = "> ";
constexpr int kLongestPromptTail = 64;

void Log(CProgressLogDlg* progress, std::string_view text)
{
    if (progress != nullptr)
        progress->AddLine(text);
}

// Lines handed to the parser begin with a character between '0' and 'z'.
bool IsRecordLine(std::string_view line)
{
    return !line.empty() && line.front() >= '0' && line.front() <= 'z';
}

bool PortStopped(const CComPort& port)
{
    return port.IsAborted() || port.IsUserAborted() || port.IsTimeoutAborted();
}

// The running sum of a data reply whose prompt carries its checksum: from the echo's line end,
// every line after the echo with the CR LF the line read takes off. An empty read is a pause, as
// the line read tells neither apart: the relay sends no empty line inside the data reply.
class CDataReplySum {
public:
    void AddLine(std::string_view line)
    {
        if (line.empty())
            return;
        if (m_echoPassed)
            m_sum = CReplyScanner::ByteSum(line, m_sum);
        m_sum = CReplyScanner::ByteSum("\r\n", m_sum);
        m_echoPassed = true;
    }
    // Whether `tail`, the bytes after the last sample line, is the rest of the reply and a
    // checksum prompt that matches it all.
    bool Matches(std::string_view tail) const
    {
        const std::optional<uint8_t> carried = CReplyScanner::ChecksumPromptSum(tail);
        const std::string_view rest = tail.substr(0, tail.size() - std::min(tail.size(), CReplyScanner::kChecksumPromptLength));
        return m_echoPassed && carried.has_value() && CReplyScanner::ByteSum(rest, m_sum) == *carried;
    }

private:
    uint8_t m_sum = 0;
    bool m_echoPassed = false;
};

// Restores the port's character conversion when the info command is done.
class CConversionOff {
public:
    explicit CConversionOff(CComPort& port) : m_port(port), m_was(port.IsLegacyCharset()) { port.SetLegacyCharset(false); }
    ~CConversionOff() { m_port.SetLegacyCharset(m_was); }
    CConversionOff(const CConversionOff&) = delete;
    CConversionOff& operator=(const CConversionOff&) = delete;

private:
    CComPort& m_port;
    bool m_was;
};

} // namespace

CRecorder& CRecorder::ForDevice(CDevice& device)
{
    if (auto* recorder = dynamic_cast<CRecorder*>(device.GetRecorder()))
        return *recorder;
    auto recorder = std::make_unique<CRecorder>();
    CRecorder& held = *recorder;
    device.SetRecorder(std::move(recorder));
    return held;
}

bool CRecorder::ParseInfoReply(std::u16string_view reply, RecordParseState& state, CProgressLogDlg* progress)
{
    std::size_t pos = 0;
    while (pos <= reply.size() && !state.infoDone) {
        const std::size_t end = std::min(reply.find(u'\n', pos), reply.size());
        std::u16string_view line = reply.substr(pos, end - pos);
        if (!line.empty() && line.back() == u'\r')
            line.remove_suffix(1);
        pos = end + 1;
        const std::string text = Utf16ToUtf8(line);
        if (IsRecordLine(text) && !m_record->ParseDeviceLine(text, state, progress))
            return false;
        if (state.error)
            return false;
        if (end == reply.size())
            break;
    }
    return state.infoDone;
}

bool CRecorder::ReadFromDevice(CComPort& port, CProgressLogDlg* progress, const std::string& infoItem,
                               const std::string& dataItem, int position)
{
    ClearViews();
    NewRecord();
    if (position < 0 || position > kMaxDevicePosition)
        return LoadFail();
    RecordParseState state;
    state.convertNames = port.IsLegacyCharset();
    if (progress != nullptr)
        progress->EnableStop(true);

    std::u16string reply;
    int result = 0;
    {
        const CConversionOff plainText(port);
        result = port.Command("g " + infoItem + "[" + std::to_string(position) + "]", &reply, kStandardPrompt, true,
                              progress);
    }
    // A relay whose prompt vouched for the info reply ends the data reply with its checksum too.
    const bool checked = !port.IsSpaBusMode() && port.IsChecksumVerified();
    if (port.IsSpaBusMode() && reply.find(kSpaEnd) == std::u16string::npos)
        reply.append(u"\r\n").append(kSpaEnd);
    if (reply.empty() || !TransactionSucceeded(result))
        return LoadFail();

    Log(progress, kRuler);
    Log(progress, kInfoStarts);
    if (!ParseInfoReply(reply, state, progress) || PortStopped(port))
        return LoadFail();

    if (progress != nullptr) {
        progress->SetStep(1);
        progress->SetRange(0, state.sampleCount);
        progress->SetPos(0);
    }
    const std::string command = "g " + dataItem + "[" + std::to_string(position) + "]";
    bool sent = false;
    if (port.IsSpaBusMode()) {
        sent = port.SpaWrite(command, progress, 0, "M", 1);
    } else {
        port.Purge();
        sent = port.WriteCommand(command);
    }
    Log(progress, kRuler);
    Log(progress, kSamplesStarts);
    if (!sent || !ReadSampleReply(port, state, progress, checked))
        return LoadFail();
    return FinishDeviceRecord();
}

bool CRecorder::ReadSampleReply(CComPort& port, RecordParseState& state, CProgressLogDlg* progress, bool checked)
{
    std::array<char, kMaxSampleLine + 1> buffer{};
    CDataReplySum sum;
    uint32_t lastSample = platform::TickCount();
    int steps = 0;
    while (!state.samplesDone) {
        const int length = port.ReadLine(buffer.data(), buffer.size(), progress);
        if ((progress != nullptr && progress->IsCancelled()) || PortStopped(port))
            return false;
        const std::string_view line(buffer.data(), length > 0 ? static_cast<std::size_t>(length) : 0);
        sum.AddLine(line);
        if (!line.empty() && line.front() >= '0' && line.front() <= '9') {
            Log(progress, line);
            if (!m_record->ParseDeviceLine(line, state, progress))
                return false;
            if (progress != nullptr && steps++ < state.sampleCount)
                progress->StepIt();
            lastSample = platform::TickCount();
        } else if (platform::TicksElapsed(lastSample, kSampleStallMs)) {
            return false;
        }
        platform::PumpOneMessage();
        if (PortStopped(port) || state.error)
            return false;
    }
    // The rest of the reply: over SPA-bus the text channel's "[END]", which the line read takes;
    // in text mode the prompt, which has no line end to wait for.
    if (port.IsSpaBusMode()) {
        port.ReadLine(buffer.data(), buffer.size(), progress);
        return true;
    }
    std::string tail;
    char c = '\0';
    while (tail.size() < static_cast<std::size_t>(kLongestPromptTail) && !tail.ends_with(kPromptEnd)
           && port.ReadBytes(&c, 1, 0, progress) == 1)
        tail += c;
    // A damaged byte anywhere in the reply would otherwise reach a sample unnoticed.
    if (checked && !sum.Matches(tail)) {
        LogRecordReadMessage(progress, RecordReadMessage::BadChecksum);
        return false;
    }
    return true;
}

void CRecorder::FillDeviceHeader()
{
    CComtradeHeader& header = m_record->config.header;
    if (const CDevice* device = shell::IFrameServices::Current().ActiveDevice()) {
        header.SetDeviceId(device->GetDeviceType());
        header.SetStationName(device->GetCustomName().GetText());
    }
    header.SetFileType("ASCII");
}

bool CRecorder::FinishDeviceRecord()
{
    FillDeviceHeader();
    ShowRecord();
    m_loaded = true;
    m_saved = false;
    m_modified = false;
    return true;
}

double CRecorder::SendToDevice(CComPort& port, CProgressLogDlg* progress, int slot)
{
    if (!m_record || !m_record->SendToPlayer(port, progress, slot, true))
        return 0;
    return m_record->config.sampling.GetLineFrequency();
}
