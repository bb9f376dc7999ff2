#include "comm/Iec103Port.h"

#include "common/Utf8.h"
#include "platform/PortNameMap.h"
#include "platform/Pump.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kLongestPortName = 127;

} // namespace

// The link waits as long for an answer as the port does for a byte, and stops with the port.
CIec103Port::CIec103Port()
    : CComPort(std::make_unique<CFt12Link>([this] { return m_timeouts.silence.load(); },
                                           [this] { return m_flags.abort.load(); })),
      m_link(static_cast<CFt12Link&>(Transport()))
{
}

bool CIec103Port::Open(std::u16string_view portName, int32_t bitRate, CProgressLogDlg*)
{
    if (IsOpen())
        Close();
    m_flags.abort.store(false);
    if (!portName.empty())
        m_portName = Utf16ToUtf8(portName).substr(0, kLongestPortName);
    m_link.SetLinkAddress(static_cast<uint8_t>(m_spaAddress & 0xFF));
    const std::string path = platform::CPortNameMap::Current().DevicePath(m_portName);
    if (path.empty() || m_link.Line().Open(path) != platform::SerialError::None)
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
    m_link.DiscardInput();

    m_link.ResetLink();
    return OpenTraceFile();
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
    append(m_link.TakeReceived());
    while (CheckStop(progress) == Stop::None) {
        const CFt12Link::PollEnd end = m_link.Poll(kPollSliceMs);
        if (end == CFt12Link::PollEnd::Waiting) {
            platform::PumpOneMessage();
            continue;
        }
        if (end != CFt12Link::PollEnd::Frame) {
            // A device that never answered the poll is no device that had nothing more to say.
            if (end == CFt12Link::PollEnd::NoAnswer)
                m_flags.error.store(true);
            break;
        }
        append(m_link.TakeReceived());
    }
    answer.erase(0, std::min(answer.find_first_not_of("\r\n"), answer.size()));
    const size_t last = answer.find_last_not_of("\r\n");
    answer.resize(last == std::string::npos ? 0 : last + 1);
    std::memcpy(buffer, answer.data(), answer.size());
    buffer[answer.size()] = '\0';
    return static_cast<int>(answer.size());
}
