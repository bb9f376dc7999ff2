#include "comm/Iec103Port.h"

#include "common/Utf8.h"
#include "platform/Clock.h"
#include "platform/PortNameMap.h"
#include "platform/Pump.h"

#include <algorithm>
#include <cstring>
#include <optional>

using platform::TickCount;
using platform::TicksElapsed;

namespace {

constexpr uint8_t kFixedStart = 0x10;
constexpr uint8_t kVariableStart = 0x68;
constexpr uint8_t kEnd = 0x16;
constexpr uint8_t kResetRemoteLink = 0x40;
constexpr uint8_t kRequestClass1 = 0x4A;
constexpr uint8_t kSendUserData = 0x43;
constexpr size_t kFixedFrameSize = 5;
constexpr size_t kLongestPortName = 127;
constexpr uint32_t kPollPauseMs = 10;

} // namespace

uint8_t CIec103Port::FrameChecksum(const uint8_t* bytes, size_t count)
{
    uint8_t sum = 0;
    for (size_t i = 0; i < count; ++i)
        sum = static_cast<uint8_t>(sum + bytes[i]);
    return sum;
}

std::vector<uint8_t> CIec103Port::FixedFrame(uint8_t control) const
{
    const uint8_t fields[] = {control, m_linkAddress};
    return {kFixedStart, control, m_linkAddress, FrameChecksum(fields, 2), kEnd};
}

std::vector<uint8_t> CIec103Port::UserDataFrame(std::string_view payload) const
{
    const auto length = static_cast<uint8_t>(payload.size() + 14);
    const uint8_t head[] = {kVariableStart, length, length, kVariableStart, kSendUserData, m_linkAddress,
                            kAsduType, m_byte1, m_byte2, m_linkAddress, kAsduType, m_byte5, m_byte6,
                            m_byte7, m_byte8, m_byte9, 0x00, static_cast<uint8_t>(payload.size())};
    std::vector<uint8_t> frame;
    frame.reserve(payload.size() + kFrameOverhead);
    frame.assign(std::begin(head), std::end(head));
    for (const char c : payload)
        frame.push_back(static_cast<uint8_t>(c));
    frame.push_back(FrameChecksum(frame.data() + 4, frame.size() - 4));
    frame.push_back(kEnd);
    return frame;
}

bool CIec103Port::Open(std::u16string_view portName, int32_t bitRate, CProgressLogDlg*)
{
    if (IsOpen())
        Close();
    m_abort.store(false);
    if (!portName.empty())
        m_portName = Utf16ToUtf8(portName).substr(0, kLongestPortName);
    m_linkAddress = static_cast<uint8_t>(m_spaAddress & 0xFF);
    const std::string path = platform::CPortNameMap::Current().DevicePath(m_portName);
    if (path.empty() || m_line.Open(path) != platform::SerialError::None)
        return false;

    // FT1.2: 8 data bits, even parity, one stop bit. A refusal is not checked.
    m_lineSettings = {bitRate > 0 ? static_cast<uint32_t>(bitRate) : m_lineSettings.bitRate, 8,
                      platform::SerialParity::Even, 1};
    if (!ConfigureLine(true))
        ConfigureLine(false);
    m_spaBusMode = true;

    RestoreTimeouts();
    m_settings.bitRate = bitRate;
    m_openMarker.store(kOpenMarker);
    m_lastTransmission = 0;
    ResetErrorFlags();
    m_polled.clear();

    ResetLink();
    return OpenTraceFile();
}

bool CIec103Port::SendFrame(const std::vector<uint8_t>& frame)
{
    return CComPort::WriteRaw(frame.data(), frame.size());
}

void CIec103Port::ReadAcknowledgement()
{
    uint8_t answer[kFixedFrameSize];
    CComPort::ReadBytes(answer, kFixedFrameSize);
}

void CIec103Port::ResetLink()
{
    if (SendFrame(FixedFrame(kResetRemoteLink)))
        ReadAcknowledgement();
}

bool CIec103Port::WriteRaw(const void* bytes, size_t count)
{
    Purge();
    m_polled.clear();
    const std::string_view block(static_cast<const char*>(bytes), count);
    size_t sent = 0;
    do {
        const std::string_view payload = block.substr(sent, kLongestPayload);
        if (!SendFrame(UserDataFrame(payload)))
            return false;
        ReadAcknowledgement();
        sent += payload.size();
    } while (sent < block.size());
    return true;
}

std::vector<uint8_t> CIec103Port::RequestData(CProgressLogDlg* progress)
{
    Purge();
    if (!SendFrame(FixedFrame(kRequestClass1)))
        return {};
    std::vector<uint8_t> frame(kFixedFrameSize);
    if (CComPort::ReadBytes(frame.data(), kFixedFrameSize, 0, progress) != static_cast<int>(kFixedFrameSize) ||
        frame[0] != kVariableStart || frame[1] != frame[2])
        return {};
    const size_t total = size_t{frame[1]} + 6;
    frame.resize(total);
    const auto rest = static_cast<uint32_t>(total - kFixedFrameSize);
    if (CComPort::ReadBytes(frame.data() + kFixedFrameSize, rest, 0, progress) != static_cast<int>(rest) ||
        total <= 8)
        return {};
    return {frame.begin() + 6, frame.end() - 2};
}

std::optional<std::string> CIec103Port::PollPayload(CProgressLogDlg* progress)
{
    const std::vector<uint8_t> asdu = RequestData(progress);
    if (asdu.empty())
        return std::nullopt;
    if (asdu[0] != kAsduType || asdu.size() < kAsduHeadSize)
        return std::string();
    // A payload longer than its ASDU is cut to what did arrive.
    const size_t length = std::min<size_t>(asdu[11], asdu.size() - kAsduHeadSize);
    return std::string(reinterpret_cast<const char*>(asdu.data()) + kAsduHeadSize, length);
}

int CIec103Port::ReadBytes(void* buffer, uint32_t count, uint32_t minTimeoutMs, CProgressLogDlg* progress)
{
    m_bytesRead = 0;
    if (!IsOpen()) {
        MarkClosed();
        return 0;
    }
    if (buffer == nullptr)
        return 0;
    const uint32_t limit = std::max(m_silenceTimeout.load(), minTimeoutMs);
    const uint32_t start = TickCount();
    while (m_polled.size() < count) {
        if (CheckStop(progress) != Stop::None)
            return 0;
        if (TicksElapsed(start, limit)) {
            m_error.store(true);
            m_bytesRead = static_cast<uint32_t>(std::min<size_t>(m_polled.size(), count));
            return 0;
        }
        if (const auto payload = PollPayload(progress))
            m_polled += *payload;
        else if (!PumpWhileWaiting(kPollPauseMs, progress))
            return 0;
    }
    std::memcpy(buffer, m_polled.data(), count);
    m_polled.erase(0, count);
    m_bytesRead = count;
    return static_cast<int>(count);
}

int CIec103Port::ReadLineRaw(char* buffer, size_t size, CProgressLogDlg* progress)
{
    if (!IsOpen()) {
        MarkClosed();
        return -1;
    }
    if (buffer == nullptr || size == 0)
        return -1;
    // A payload that does not fit in the room left is skipped.
    std::string answer;
    const auto append = [&](const std::string& payload) {
        if (answer.size() + payload.size() < size)
            answer += payload;
    };
    append(m_polled);
    m_polled.clear();
    while (const auto payload = PollPayload(progress))
        append(*payload);
    answer.erase(0, std::min(answer.find_first_not_of("\r\n"), answer.size()));
    answer.resize(answer.find_last_not_of("\r\n") == std::string::npos ? 0 : answer.find_last_not_of("\r\n") + 1);
    std::memcpy(buffer, answer.data(), answer.size());
    buffer[answer.size()] = '\0';
    return static_cast<int>(answer.size());
}
