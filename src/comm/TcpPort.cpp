#include "comm/TcpPort.h"

#include "common/ProgressLogDlg.h"
#include "common/Utf8.h"
#include "platform/Clock.h"
#include "platform/Pump.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>

using platform::PumpOneMessage;
using platform::TickCount;
using platform::TicksElapsed;
using platform::TicksSince;

namespace {

constexpr size_t kPortNameWidth = 127;
constexpr size_t kLongestPortNameCopy = 200;
constexpr size_t kShortestAddress = 2;

} // namespace

CTcpPort::CTcpPort()
{
    // A new port has used no slot: each may be taken at once.
    m_slotTimes.fill(TickCount() - kSlotReuseMs - 1);
}

CTcpPort::~CTcpPort()
{
    CTcpPort::Close();
    DeleteSockets();
}

// --- Opening and closing --------------------------------------------------------------------

bool CTcpPort::Open(std::u16string_view portName, int32_t, CProgressLogDlg* progress)
{
    // A port aborted before it was closed would otherwise refuse every transaction of the new
    // connection: Close leaves the flag alone here, so Open clears it as on the serial port.
    m_abort.store(false);
    if (m_rxTag != kBufferTag || m_txTag != kBufferTag)
        return false;
    if (!portName.empty()) {
        const std::string name = Utf16ToUtf8(portName);
        m_portName = name.substr(0, std::min(name.size(), kPortNameWidth));
    }
    const uint32_t limit = progress != nullptr ? kConnectLimitMs : m_quickConnectLimit;
    CloseStaleSlots();
    const std::string address = Utf16ToUtf8(m_settings.networkAddress);
    PrepareProgress(progress, address, limit);

    m_openMarker.store(0);
    if (m_settings.networkAddress.size() < kShortestAddress)
        return false;
    CPortSocket* socket = GetSocket(address);
    if (socket == nullptr || !Connect(*socket, address, limit, progress))
        return false;
    m_openMarker.store(kOpenMarker);

    socket->SetBufferSizes(kAskedReceiveBuffer, kAskedSendBuffer);
    m_receiveBufferSize = socket->GetReceiveBufferSize();
    m_sendBufferSize = socket->GetSendBufferSize();

    RestoreTimeouts();
    m_longestResponse = 0;
    m_longestSilence = 0;
    m_longestMessage = 0;
    ResetErrorFlags();
    return OpenTraceFile();
}

void CTcpPort::PrepareProgress(CProgressLogDlg* progress, const std::string& address, uint32_t limitMs)
{
    if (progress == nullptr)
        return;
    if (!progress->IsCreated())
        progress->Create();
    progress->SetOperation(ProgressOperation::kConnecting, address);
    progress->SetStep(1);
    progress->SetRange(0, static_cast<int>(limitMs / 1000));
    progress->EnableStop(true);
}

bool CTcpPort::Connect(CPortSocket& socket, const std::string& address, uint32_t limitMs, CProgressLogDlg* progress)
{
    std::string dotted = address;
    if (address.empty() || std::isdigit(static_cast<unsigned char>(address[0])) == 0) {
        const std::optional<std::string> found = platform::ResolveHostName(address);
        if (!found) {
            socket.Close();
            return false;
        }
        dotted = *found;
    }
    const std::optional<uint16_t> port = NetworkPortNumber();
    if (!port) {
        socket.Close();
        return false;
    }
    if (progress != nullptr) {
        progress->AddLine("IP=" + dotted);
        char text[32];
        std::snprintf(text, sizeof text, "PORT=%d", *port);
        progress->AddLine(text);
    }
    // The wait ends early when the connect failed: that socket can never become connected.
    if (socket.StartConnect(dotted, *port) &&
        PumpUntil(limitMs, progress, [&] {
            socket.PollEvents();
            return !socket.IsConnecting();
        }) == PumpEnd::Ready &&
        socket.IsConnected())
        return true;
    socket.Close();
    return false;
}

std::optional<uint16_t> CTcpPort::NetworkPortNumber() const
{
    const std::string& text = m_settings.networkPort;
    // Read as the platform's atoi reads it: leading blanks, a sign, digits up to the first other character.
    const long number = std::strtol(text.c_str(), nullptr, 10);
    if (number == 0)
        return platform::ResolveTcpService(text);
    if (number < 1 || number > 65535)
        return std::nullopt;
    return static_cast<uint16_t>(number);
}

void CTcpPort::Close()
{
    if (CPortSocket* socket = m_sockets[static_cast<size_t>(m_activeSlot)].get())
        socket->Close();
    CloseStaleSlots();
    m_lastTransmission = 0;
    m_openMarker.store(0);
    ClearUnavailableItems();
    if (m_traceFile.isOpen()) {
        m_traceFile.flush();
        m_traceFile.close();
    }
}

// --- Slots ----------------------------------------------------------------------------------

std::optional<int> CTcpPort::SlotOf(std::string_view address)
{
    const char* at = address.data();
    const char* const end = at + address.size();
    int last = 0;
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (at == end || *at != '.')
                return kHostNameSlot;
            ++at;
        }
        while (at != end && (*at == ' ' || *at == '\t'))
            ++at;
        const auto [next, error] = std::from_chars(at, end, last);
        if (error == std::errc::result_out_of_range)
            return std::nullopt;
        if (error != std::errc())
            return kHostNameSlot;
        at = next;
    }
    const int slot = last % kSlotCount;
    if (slot < 0)
        return std::nullopt;
    return slot;
}

bool CTcpPort::IsSlotIdle(int index) const
{
    if (index < 0 || index >= kSlotCount)
        return true;
    return TicksSince(m_slotTimes[static_cast<size_t>(index)]) > kSlotReuseMs;
}

bool CTcpPort::HasSocket(int index) const
{
    return index >= 0 && index < kSlotCount && m_sockets[static_cast<size_t>(index)] != nullptr;
}

void CTcpPort::StampSlotTime()
{
    m_slotTimes[static_cast<size_t>(m_activeSlot)] = TickCount();
}

void CTcpPort::CloseSlot(int index)
{
    std::unique_ptr<CPortSocket>& socket = m_sockets[static_cast<size_t>(index)];
    if (!socket)
        return;
    socket.reset();
    m_slotTimes[static_cast<size_t>(index)] = TickCount();
}

// A stale slot loses its socket but keeps its time: it has been idle long enough already.
void CTcpPort::CloseStaleSlots()
{
    for (int i = 0; i < kSlotCount; ++i) {
        if (IsSlotIdle(i))
            m_sockets[static_cast<size_t>(i)].reset();
    }
}

void CTcpPort::DeleteSockets()
{
    for (std::unique_ptr<CPortSocket>& socket : m_sockets)
        socket.reset();
}

void CTcpPort::WaitUntilSlotIdle(int index)
{
    while (!IsSlotIdle(index))
        platform::PumpFor(kSlotReuseMs + 1 - TicksSince(m_slotTimes[static_cast<size_t>(index)]));
}

CPortSocket* CTcpPort::GetSocket(const std::string& address)
{
    const uint32_t start = TickCount();
    const std::optional<int> slot = SlotOf(address);
    if (!slot)
        return nullptr;
    m_activeSlot = *slot;
    // An address used within the last 2000 ms waits for its slot, and once more after its old
    // socket is gone, so that the relay has had its pause after the last connection.
    WaitUntilSlotIdle(*slot);
    CloseSlot(*slot);
    WaitUntilSlotIdle(*slot);
    StampSlotTime();
    const uint32_t spent = TicksSince(start);
    if (spent < kSocketCreateMs)
        platform::PumpFor(kSocketCreateMs - spent);
    std::unique_ptr<CPortSocket>& socket = m_sockets[static_cast<size_t>(*slot)];
    socket = std::make_unique<CPortSocket>();
    return socket.get();
}

CPortSocket* CTcpPort::ConnectedSocket() const
{
    CPortSocket* socket = m_sockets[static_cast<size_t>(m_activeSlot)].get();
    return socket != nullptr && socket->IsConnected() ? socket : nullptr;
}

// --- Raw operations -------------------------------------------------------------------------

int CTcpPort::ReadSome(void* buffer, size_t max, uint32_t waitMs)
{
    const uint32_t start = TickCount();
    CPortSocket* socket = ConnectedSocket();
    if (socket != nullptr && socket->TakeReceiveEvent(waitMs)) {
        const int n = socket->Receive(buffer, max);
        if (n > 0)
            return n;
    }
    // A connection the relay closed is readable at once and yields nothing: let the wait take its
    // time all the same.
    const uint32_t spent = TicksSince(start);
    if (spent < waitMs)
        platform::SleepMs(waitMs - spent);
    return 0;
}

int CTcpPort::BytesWaiting()
{
    if (!IsOpen()) {
        MarkClosed();
        return 0;
    }
    CPortSocket* socket = ConnectedSocket();
    char c = '\0';
    return socket != nullptr && socket->TakeReceiveEvent() && socket->Peek(&c, 1) > 0 ? 1 : 0;
}

void CTcpPort::SendAll(CPortSocket& socket, const char* data, size_t count)
{
    size_t sent = 0;
    bool failed = false;
    PumpUntil(m_messageTimeout, nullptr, [&] {
        const int n = socket.Send(data + sent, count - sent);
        failed = n < 0;
        if (n > 0)
            sent += static_cast<size_t>(n);
        return failed || sent == count;
    });
}

bool CTcpPort::SendBytes(const char* data, size_t count)
{
    if (CPortSocket* socket = ConnectedSocket())
        SendAll(*socket, data, count);
    StampSlotTime();
    // Whatever stays unsent shows as a missing echo.
    return true;
}

void CTcpPort::Purge()
{
    if (!IsOpen()) {
        MarkClosed();
        return;
    }
    const uint32_t start = TickCount();
    char discard[kPurgeChunk];
    PumpUntil(kPurgeMs, nullptr, [&] {
        while (!TicksElapsed(start, kPurgeMs) && ReadSome(discard, sizeof discard, 0) > 0) {
        }
        return false;
    });
    m_bytesRead = 0;
    StampSlotTime();
}

int CTcpPort::ReadBytes(void* buffer, uint32_t count, uint32_t minTimeoutMs, CProgressLogDlg* progress)
{
    const int result = CComPort::ReadBytes(buffer, count, minTimeoutMs, progress);
    StampSlotTime();
    return result;
}

int CTcpPort::ReadLineRaw(char* buffer, size_t size, CProgressLogDlg* progress)
{
    if (buffer == nullptr || size == 0)
        return 0;
    buffer[0] = '\0';
    size_t length = 0;
    const uint32_t start = TickCount();
    uint32_t last = start;
    while (IsOpen() && CheckStop(progress) == Stop::None && !TicksElapsed(start, m_messageTimeout) &&
           !TicksElapsed(last, m_silenceTimeout)) {
        char c = '\0';
        if (ReadSome(&c, 1, kPollSliceMs) <= 0) {
            PumpOneMessage();
            continue;
        }
        last = TickCount();
        m_lastTransmission = last;
        if (c == '\n') {
            if (length > 0 && buffer[length - 1] == '\r')
                --length;
            buffer[length] = '\0';
            return static_cast<int>(length);
        }
        if (length + 1 >= size)
            break;
        buffer[length++] = c;
    }
    buffer[0] = '\0';
    return 0;
}

size_t CTcpPort::GetPortName(std::string& out) const
{
    const std::string address = Utf16ToUtf8(m_settings.networkAddress);
    if (address.empty() || address.size() >= kLongestPortNameCopy)
        return 0;
    out = address;
    return out.size();
}

// --- The reply reader -----------------------------------------------------------------------

std::string_view CTcpPort::ReadReply(bool tolerant, CProgressLogDlg* progress, size_t maxLength, std::string_view prompt)
{
    if (!BeginReply())
        return {};
    bool echoFound = false;
    bool promptFound = false;
    bool first = true;
    size_t received = 0;
    const uint32_t start = TickCount();
    uint32_t last = start;
    while (!(echoFound && promptFound)) {
        if (CheckStop(progress) != Stop::None)
            return {};
        if (!IsOpen() || TicksElapsed(start, m_messageTimeout) || TicksElapsed(last, m_silenceTimeout))
            break;
        const size_t room = kRxAreaSize - received;
        if (room == 0)
            break;
        char* const into = m_rxBuffer.data() + received;
        const int n = ReadSome(into, std::min(room, kReceiveChunk), kPollSliceMs);
        if (n <= 0) {
            PumpOneMessage();
            continue;
        }
        m_lastTransmission = TickCount();
        RecordLongest(first ? m_longestResponse : m_longestSilence, TicksSince(last));
        first = false;
        last = TickCount();
        // A NUL would end the reply early for every reader after this one.
        received += static_cast<size_t>(std::remove(into, into + n, '\0') - into);
        m_rxBuffer[received] = '\0';
        SearchReply(received, prompt, echoFound, promptFound);
    }
    RecordLongest(m_longestMessage, TicksSince(start));
    return FinishReply(tolerant, progress, maxLength, received, echoFound, promptFound, false);
}
