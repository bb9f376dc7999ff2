/*
 * Opens, reopens and closes a device connection on a TCP socket and moves command lines over it.
 * Open and Reopen share OpenConnection, which takes the slot of the address, has Connect find host
 * and port and wait for the result, and only then sets m_openMarker and resets the port's state
 * for the new connection. The waits pump messages, so a progress window can stop them. ReadLineRaw
 * collects a line byte by byte under two time limits, while ReadReply passes its work to
 * m_replyReader.
 */
#include "comm/TcpPort.h"

#include "common/FormatText.h"
#include "common/ProgressLogDlg.h"
#include "common/Utf8.h"
#include "platform/Clock.h"
#include "platform/Pump.h"

#include <algorithm>
#include <cctype>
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

// The base class owns the CTcpSlots made here; m_slots is only a typed reference to it, so the
// cast holds as long as Transport() gives back that same object.
CTcpPort::CTcpPort() : CComPort(std::make_unique<CTcpSlots>()), m_slots(static_cast<CTcpSlots&>(Transport())) {}

CTcpPort::~CTcpPort()
{
    // Named with its class because an override in a derived class can no longer run once
    // destruction has come this far.
    CTcpPort::Close();
}

// --- Opening and closing --------------------------------------------------------------------

bool CTcpPort::Open(std::u16string_view portName, int32_t, CProgressLogDlg* progress)
{
    // A port aborted before it was closed would otherwise refuse every transaction of the new
    // connection: Close leaves the flag alone here, so Open clears it as on the serial port.
    m_flags.abort.store(false);
    // A changed buffer tag ends Open before the port name, the slots or the progress window are
    // touched.
    if (m_rxTag != kBufferTag || m_txTag != kBufferTag)
        return false;
    // An empty name keeps the one given to an earlier Open.
    if (!portName.empty()) {
        const std::string name = Utf16ToUtf8(portName);
        m_portName = name.substr(0, std::min(name.size(), kPortNameWidth));
    }
    const uint32_t limit = progress != nullptr ? kConnectLimitMs : m_quickConnectLimit;
    m_slots.CloseStaleSlots();
    PrepareProgress(progress, Utf16ToUtf8(m_settings.networkAddress), limit);
    return OpenConnection(limit, progress, true);
}

bool CTcpPort::Reopen(uint32_t withinMs, CProgressLogDlg* progress)
{
    // An address that names no slot will not do better on the next try.
    if (m_settings.networkAddress.size() < kShortestAddress || !SlotOf(Utf16ToUtf8(m_settings.networkAddress)))
        return Open();
    const uint32_t start = TickCount();
    for (;;) {
        m_flags.abort.store(false);
        m_slots.CloseStaleSlots();
        const uint32_t spent = TicksSince(start);
        // Kept at 0 once the time is used up, as the unsigned subtraction would wrap to a huge
        // limit.
        const uint32_t left = spent < withinMs ? withinMs - spent : 0;
        // A try gets at least the quick limit, so the last one can end after withinMs: with 5000
        // ms allowed, 4990 spent and a quick limit of 50, it still gets 50 ms, not 10.
        if (OpenConnection(std::max(left, m_quickConnectLimit), progress, false))
            return true;
        // Each new try waits for its slot's pause; this slice only keeps a failing lookup from
        // trying without one.
        if (TicksElapsed(start, withinMs) || !PumpWhileWaiting(kPollSliceMs, progress))
            return false;
    }
}

bool CTcpPort::OpenConnection(uint32_t limitMs, CProgressLogDlg* progress, bool announce)
{
    const std::string address = Utf16ToUtf8(m_settings.networkAddress);
    // Cleared before the first check, so that every failed attempt leaves the marker at 0.
    m_openMarker.store(0);
    if (m_settings.networkAddress.size() < kShortestAddress)
        return false;
    CPortSocket* socket = m_slots.TakeSlot(address);
    if (socket == nullptr || !Connect(*socket, address, limitMs, progress, announce))
        return false;
    m_openMarker.store(kOpenMarker);

    socket->SetBufferSizes(kAskedReceiveBuffer, kAskedSendBuffer);
    // The system may grant other sizes than those asked for, so the real ones are read back.
    m_receiveBufferSize = socket->GetReceiveBufferSize();
    m_sendBufferSize = socket->GetSendBufferSize();

    RestoreTimeouts();
    ResetStatistics();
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
    // The range is in whole seconds: a limit of 80000 ms gives 0 to 80.
    progress->SetRange(0, static_cast<int>(limitMs / 1000));
    progress->EnableStop(true);
}

bool CTcpPort::Connect(CPortSocket& socket, const std::string& address, uint32_t limitMs, CProgressLogDlg* progress,
                       bool announce)
{
    std::string dotted = address;
    // The first character alone decides: a digit means the address is used as it stands, anything
    // else is looked up as a host name. The cast keeps isdigit defined for UTF-8 bytes above 127.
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
    if (progress != nullptr && announce) {
        progress->AddLine("IP=" + dotted);
        progress->AddLine(FormatText("PORT=%d", *port));
    }
    // The wait ends early when the connect failed: that socket can never become connected.
    if (socket.StartConnect(dotted, *port) &&
        PumpUntil(limitMs, progress, [&] {
            // The wait is over when the socket stops connecting, whether it succeeded or failed,
            // hence the separate IsConnected test after it.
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
    // Text without leading digits reads as 0 and is looked up as a service name, and so is a plain
    // "0". "23" gives 23 directly, while 70000 or -1 gives no port.
    if (number == 0)
        return platform::ResolveTcpService(text);
    if (number < 1 || number > 65535)
        return std::nullopt;
    return static_cast<uint16_t>(number);
}

void CTcpPort::Close()
{
    // The destructor calls Close unconditionally, so each step here must also work on a port that
    // never opened.
    m_slots.CloseActive();
    m_slots.CloseStaleSlots();
    m_lastTransmission = 0;
    m_openMarker.store(0);
    ClearUnavailableItems();
    m_trace.Close();
}

// --- Lines ----------------------------------------------------------------------------------

bool CTcpPort::WriteCommand(std::string_view command)
{
    return WriteCommandLine(command, "\r\n");
}

int CTcpPort::ReadLineRaw(char* buffer, size_t size, CProgressLogDlg* progress)
{
    if (buffer == nullptr || size == 0)
        return 0;
    buffer[0] = '\0';
    size_t length = 0;
    const uint32_t start = TickCount();
    // `start` stays fixed and limits the whole line; `last` moves with each byte and limits the
    // silence between bytes.
    uint32_t last = start;
    while (IsOpen() && CheckStop(progress) == Stop::None && !TicksElapsed(start, m_timeouts.message) &&
           !TicksElapsed(last, m_timeouts.silence)) {
        char c = '\0';
        if (ReadSome(&c, 1, kPollSliceMs) <= 0) {
            PumpOneMessage();
            continue;
        }
        last = TickCount();
        m_lastTransmission = last;
        if (c == '\n') {
            // Only a CR right before the LF is dropped; others stay in the text. An empty line
            // returns 0, just as a failure does.
            if (length > 0 && buffer[length - 1] == '\r')
                --length;
            buffer[length] = '\0';
            return static_cast<int>(length);
        }
        // Room is kept for the NUL, and the CR needs a place too until the LF comes: "abc" with CR
        // LF needs a size of 5, and with 4 the read ends at the CR.
        if (length + 1 >= size)
            break;
        buffer[length++] = c;
    }
    // A line that did not reach its LF is discarded, so the caller never sees part of one.
    buffer[0] = '\0';
    return 0;
}

size_t CTcpPort::GetPortName(std::string& out) const
{
    const std::string address = Utf16ToUtf8(m_settings.networkAddress);
    // `out` is left unchanged when 0 is returned; the limit counts UTF-8 bytes, so 199 is the
    // longest address given.
    if (address.empty() || address.size() >= kLongestPortNameCopy)
        return 0;
    out = address;
    return out.size();
}

// --- The reply reader -----------------------------------------------------------------------

std::string_view CTcpPort::ReadReply(bool tolerant, CProgressLogDlg* progress, size_t maxLength, std::string_view prompt)
{
    return m_replyReader.ReadFromSocket(tolerant, progress, maxLength, prompt);
}
