/*
 * Moves bytes between the command layer and a transport, and keeps the state that the waits share.
 * Open configures the line, resets time-outs and flags and sets the open marker; raw operations
 * then test that marker before touching the line. Commands go out through WriteCommand,
 * WriteCommandLine and WriteRaw, and replies come back through loops that read in short slices,
 * test for a stop and pump one message per turn. The time-outs start from the settings, are raised
 * by AdaptTimeouts after a slow answer, and return to the settings at the next Open. Close leaves
 * the abort flag set, so a port needs Open, or ResumeAfterAbort while its line is still there,
 * before it can wait again.
 */
#include "comm/ComPort.h"

#include "comm/SerialTransport.h"
#include "common/DeviceCharset.h"
#include "common/FormatText.h"
#include "common/Host.h"
#include "common/LogText.h"
#include "common/ProgramContext.h"
#include "common/ProgressLogDlg.h"
#include "common/Utf8.h"
#include "platform/Clock.h"
#include "platform/HandleWait.h"
#include "platform/PortNameMap.h"

#include <cstring>
#include <new>

using platform::PumpOneMessage;
using platform::SleepMs;
using platform::TickCount;
using platform::TicksElapsed;
using platform::TicksSince;

namespace {

constexpr size_t kPortNameWidth = 127;
constexpr size_t kModemInitWidth = 254;
constexpr size_t kDialCommandWidth = 30;
constexpr size_t kPhoneNumberWidth = 62;
constexpr size_t kLongestPortNameCopy = 200;
constexpr uint32_t kQuietPollMs = 200;

constexpr uint32_t kAdaptFactorRead = 10;   // "g" and "?" replies may be long
constexpr uint32_t kAdaptFactorOther = 2;
constexpr uint32_t kAdaptCapMs = 15000;

std::string CutToWidth(std::string_view text, size_t width)
{
    return std::string(text.substr(0, std::min(text.size(), width)));
}

// Stops at 0 because the unsigned difference would wrap: 620 ms spent of a limit of 500 gives 0,
// not a wait of weeks.
uint32_t Remaining(uint32_t since, uint32_t limit)
{
    const uint32_t spent = TicksSince(since);
    return spent >= limit ? 0 : limit - spent;
}

} // namespace

CComPort::CComPort() : CComPort(std::make_unique<CSerialTransport>()) {}

CComPort::CComPort(std::unique_ptr<CPortTransport> transport) : m_transport(std::move(transport))
{
    AllocBuffers();
    m_scratch.reserve(kTxBufferSize);
    m_lastRxBytes.reserve(kLastRxBytes + 1);
}

CComPort::~CComPort()
{
    // The line is closed while the buffers still exist, because WriteRaw refuses to send without a
    // tagged transmit buffer. The qualified name makes plain that an override in a derived class
    // is not reached from here.
    CComPort::Close();
    FreeBuffers();
}

// All or nothing: the tags are set after the last buffer exists, so a failed allocation leaves
// them 0. The constructor does not look at the result; Open finds the missing tags and refuses.
bool CComPort::AllocBuffers()
{
    try {
        m_rxBuffer.assign(kRxBufferSize, '\0');
        m_txBuffer.assign(kTxBufferSize + 1, '\0');  // one more for the terminating NUL
        m_workBufferA.assign(kWorkBufferSize, '\0');
        m_workBufferB.assign(kWorkBufferSize, '\0');
        m_workBufferC.assign(kWideBufferSize / sizeof(char16_t), u'\0');
    } catch (const std::bad_alloc&) {
        FreeBuffers();
        return false;
    }
    m_rxTag = kBufferTag;
    m_txTag = kBufferTag;
    return true;
}

void CComPort::FreeBuffers()
{
    // With the tags at 0, Open, WriteRaw and ClearBuffer refuse to work and ReceiveArea gives an
    // empty span.
    m_rxTag = 0;
    m_txTag = 0;
    m_rxBuffer = {};
    m_txBuffer = {};
    m_workBufferA = {};
    m_workBufferB = {};
    m_workBufferC = {};
}

// --- Status and control ---------------------------------------------------------------------

bool CComPort::IsOpen() const
{
    // The marker is read once, so that both tests see the same value even if another thread
    // changes it. 0 means closed; a value that is neither 0 nor kOpenMarker is reported to the
    // user and counts as closed.
    const uint32_t marker = m_openMarker.load();
    if (marker == kOpenMarker)
        return true;
    if (marker != 0)
        IHost::Current().ShowSystemMessage("Internal error: portOpen", ProgramContext::Current().programName,
                                           SystemIcon::Error);
    return false;
}

// This is the transport's own view, separate from the open marker. WriteRaw asks for both, since a
// connection can be gone while the marker still says open.
bool CComPort::LineIsOpen() const
{
    return m_transport->IsOpen();
}

platform::CSerialLine* CComPort::SerialLine()
{
    return m_transport->SerialLine();
}

void CComPort::ResumeAfterAbort()
{
    // Only a port whose line is still there counts as open again.
    if (LineIsOpen())
        m_openMarker.store(kOpenMarker);
    m_flags.abort.store(false);
    // Purge sets the silence time-out to 0 on an aborted port; without this line later reads would
    // expire at once.
    m_timeouts.silence = m_settings.silenceTimeoutMs;
    // After a failure, or when the device has stopped responding, the cancel and user-abort flags
    // stay set until ResetErrorFlags.
    if (m_flags.responding.load() && !m_flags.failure.load()) {
        m_flags.cancel.store(false);
        m_flags.userAbort.store(false);
    }
}

void CComPort::RestoreTimeouts()
{
    m_timeouts.message = m_settings.messageTimeoutMs;
    m_timeouts.silence = m_settings.silenceTimeoutMs;
    m_timeouts.response = m_settings.responseTimeoutMs;
}

void CComPort::ResetStatistics()
{
    m_statistics.longestResponse = 0;
    m_statistics.longestSilence = 0;
    m_statistics.longestMessage = 0;
}

// Responding is the one flag here whose good state is true. The abort and checksum flags are left
// as they are, so a port that was aborted stays aborted.
void CComPort::ResetErrorFlags()
{
    m_flags.responding.store(true);
    m_flags.error.store(false);
    m_flags.cancel.store(false);
    m_flags.failure.store(false);
    m_flags.userAbort.store(false);
    m_flags.timeoutAbort.store(false);
    m_flags.deviceLost.store(false);
}

char* CComPort::ClearBuffer(std::vector<char>& buffer, uint32_t tag)
{
    if (!IsOpen() || tag != kBufferTag) {
        MarkClosed();
        return nullptr;
    }
    // Writing one NUL is enough, because RxText and TxText stop at the first one; older bytes
    // remain behind it. The vector is not resized, so the returned pointer stays good.
    buffer[0] = '\0';
    return buffer.data();
}

// Addresses are compared as integers because ordering pointers into different objects gives no
// dependable result. Offset 100 leaves 383900 bytes; offset 384000 gives 0, although the buffer
// itself has 128 bytes more.
size_t CComPort::RxSpaceLeft(const char* position) const
{
    if (m_rxBuffer.empty())
        return 0;
    const auto start = reinterpret_cast<uintptr_t>(m_rxBuffer.data());
    const auto at = reinterpret_cast<uintptr_t>(position);
    if (at < start || at - start >= kRxAreaSize)
        return 0;
    return kRxAreaSize - (at - start);
}

// Open and Close set the last transmission to 0, so until something is sent the result is the tick
// count itself, not the time since opening.
uint32_t CComPort::GetIdleTime() const
{
    return TicksSince(m_lastTransmission);
}

size_t CComPort::GetLastReceivedBytes(std::string& out) const
{
    out = m_lastRxBytes;
    return out.size();
}

void CComPort::SetModem(bool on, std::string_view initString, std::string_view dialCommand, std::string_view phoneNumber)
{
    // The texts are stored even when the modem is switched off; IsModem looks at the marker alone.
    // The widths count bytes.
    m_modemMarker = on ? kModemMarker : 0;
    m_modem.SetNumber(CutToWidth(initString, kModemInitWidth), CutToWidth(dialCommand, kDialCommandWidth),
                      CutToWidth(phoneNumber, kPhoneNumberWidth));
}

// A time-out of 300 ms gives a message time-out of 15000 ms. These values hold until
// RestoreTimeouts runs, which Open does, so they have to be set after opening.
void CComPort::SetSpaBusMode(int32_t slaveAddress, uint32_t timeoutMs)
{
    m_spaBusMode = true;
    m_spaAddress = slaveAddress;
    m_timeouts.silence = timeoutMs;
    m_timeouts.message = timeoutMs * 50;
    m_timeouts.response = m_settings.responseTimeoutMs;
}

std::string_view CComPort::RxText() const
{
    if (m_rxBuffer.empty())
        return {};
    // The scan is bounded by the usable area, so a buffer filled without a NUL is not read past
    // its end. The view points into the buffer and changes with the next receive.
    return {m_rxBuffer.data(), strnlen(m_rxBuffer.data(), kRxAreaSize)};
}

std::string_view CComPort::TxText() const
{
    if (m_txBuffer.empty())
        return {};
    return {m_txBuffer.data(), strnlen(m_txBuffer.data(), kTxBufferSize)};
}

void CComPort::EmptyRxBuffer()
{
    if (!m_rxBuffer.empty())
        m_rxBuffer[0] = '\0';
}

std::span<char> CComPort::ReceiveArea()
{
    if (m_rxTag != kBufferTag || m_rxBuffer.empty())
        return {};
    return {m_rxBuffer.data(), kRxAreaSize};
}

void CComPort::NoteTraffic()
{
    m_lastTransmission = TickCount();
}

// --- Opening and closing --------------------------------------------------------------------

bool CComPort::Open(std::u16string_view portName, int32_t bitRate, CProgressLogDlg* progress)
{
    if (IsOpen())
        Close();
    // This must follow Close, which leaves the abort flag set; otherwise the waits of the newly
    // opened port would end at once.
    m_flags.abort.store(false);
    platform::CSerialLine* line = SerialLine();
    // A transport without a serial line, such as a socket, fails here, so such a port needs an
    // Open of its own.
    if (m_rxTag != kBufferTag || m_txTag != kBufferTag || line == nullptr)
        return false;
    if (!portName.empty()) {
        m_firstPort = portName == u"COM1";
        m_portName = CutToWidth(Utf16ToUtf8(portName), kPortNameWidth);
    }
    const std::string path = platform::CPortNameMap::Current().DevicePath(m_portName);

    // The rate comes from the argument, then from the stored line settings, and if both are 0 from
    // what the line is set to now. With 0 asked and 38400 stored, the port opens at 38400.
    int32_t rate = bitRate != 0 ? bitRate : static_cast<int32_t>(m_lineSettings.bitRate);
    LogLine(progress, m_portName);

    if (path.empty() || line->Open(path) != platform::SerialError::None)
        return false;

    // The kernel's queues have fixed sizes: nothing to set up for SetupComm().
    platform::SerialFraming current;
    if (line->ReadFraming(current) != platform::SerialError::None)
        return FailOpen(progress, "GetCommState()!");
    if (rate == 0)
        rate = static_cast<int32_t>(current.bitRate);
    // A negative rate becomes 0, which ConfigureLine refuses, so that Open fails instead of
    // casting it to a huge unsigned rate.
    m_lineSettings.bitRate = rate > 0 ? static_cast<uint32_t>(rate) : 0;
    // SPA-bus characters have 7 data bits and even parity, others 8 and none. With start and stop
    // bit both take 10 bit times, so 9600 bit/s carries 960 characters a second either way.
    m_lineSettings.dataBits = m_spaBusMode ? 7 : 8;
    m_lineSettings.parity = m_spaBusMode ? platform::SerialParity::Even : platform::SerialParity::None;
    m_lineSettings.stopBits = 1;
    // Some lines cannot raise RTS by themselves while sending. The second attempt leaves RTS off
    // for good, and only its failure ends the opening.
    if (!ConfigureLine(true)) {
        LogLine(progress, "(No RTS toggling)");
        if (!ConfigureLine(false))
            return FailOpen(progress, "SetCommState()!");
    }
    // Received data and an empty transmit queue are watched with poll: no SetCommMask().

    RestoreTimeouts();
    m_timeouts.transmitDelay = m_settings.transmitDelayMs;
    ResetStatistics();
    m_settings.bitRate = rate;

    m_lineTerminator = true;
    // The marker has to be set before dialling, since reads and writes refuse a port without it.
    // Flags left from an earlier connection are cleared before the first wait for the same reason.
    m_openMarker.store(kOpenMarker);
    m_lastTransmission = 0;
    ResetErrorFlags();

    if (!IsModem())
        return OpenTraceFile();
    return m_modem.Dial(progress);
}

// DTR is raised in both variants. A rate of 0 is refused before the line is touched.
bool CComPort::ConfigureLine(bool rtsToggle)
{
    platform::CSerialLine* line = SerialLine();
    if (line == nullptr || m_lineSettings.bitRate == 0 || line->Configure(m_lineSettings) != platform::SerialError::None ||
        line->SetDtr(true) != platform::SerialError::None)
        return false;
    if (rtsToggle)
        return line->SetRtsOnSend(true) == platform::SerialError::None;
    // The result is not looked at, because a line that cannot toggle RTS may refuse this call too;
    // what counts is that RTS goes low.
    line->SetRtsOnSend(false);
    return line->SetRts(false) == platform::SerialError::None;
}

// The line must be closed here, because the open marker is not yet set and Close skips the line of
// a port without it. The result is false in every case, so a caller can return it directly.
bool CComPort::FailOpen(CProgressLogDlg* progress, const char* step)
{
    LogLine(progress, step);
    if (platform::CSerialLine* line = SerialLine())
        line->Close();
    return false;
}

void CComPort::Close()
{
    // An abort still pending would cut short the waits of the modem's hang-up, so it is cleared
    // first and set again at the end.
    m_flags.abort.store(false);
    m_flags.checksumVerified.store(false);
    if (IsOpen()) {
        if (IsModem())
            m_modem.HangUp();
        if (platform::CSerialLine* line = SerialLine())
            line->Close();
        // The marker falls after the hang-up and the closing of the line, because the hang-up
        // still needs a port that counts as open.
        m_openMarker.store(0);
        m_lastTransmission = 0;
        ClearUnavailableItems();
    }
    m_trace.Close();
    // Every wait on a closed port returns at once until it is opened again.
    m_flags.abort.store(true);
}

// --- Raw operations -------------------------------------------------------------------------

void CComPort::Purge()
{
    if (!IsOpen()) {
        MarkClosed();
        return;
    }
    if (m_flags.abort.load()) {
        // On an aborted port nothing is discarded. The operation is marked cancelled and the
        // silence time-out drops to 0, so that reads which follow give up quickly;
        // ResumeAfterAbort brings the time-out back.
        m_flags.cancel.store(true);
        m_timeouts.silence = 0;
        return;
    }
    // The condition returns false, so it does not end the wait early: input is thrown away again
    // and again for the transport's purge time, which also catches bytes still on their way.
    PumpUntil(m_transport->PurgeMs(), nullptr, [this] {
        m_transport->DiscardInput();
        return false;
    });
    m_bytesRead = 0;
}

bool CComPort::WriteRaw(const void* bytes, size_t count)
{
    if (!IsOpen() || !LineIsOpen() || m_txTag != kBufferTag) {
        MarkClosed();
        return false;
    }
    if (count > kTxBufferSize)
        return false;
    // The caller may pass the transmit buffer itself, which needs no copy; memmove also copes with
    // a source that overlaps it.
    if (bytes != m_txBuffer.data())
        std::memmove(m_txBuffer.data(), bytes, count);
    // The buffer has one byte more than kTxBufferSize, so even a full 10016 bytes leave room for
    // the NUL. AdaptTimeouts later reads the command from here.
    m_txBuffer[count] = '\0';
    // The mask learns the text before it leaves, so it is prepared for an echo that arrives while
    // sending is still going on.
    m_passwordMask.NoteSent({m_txBuffer.data(), count});
    const bool written = m_transport->Send(m_txBuffer.data(), count, m_timeouts.message,
                                           [this] { return CheckStop(nullptr) != Stop::None; });
    PumpOneMessage();
    if (!written)
        return false;
    // A failed send does not count as traffic, so GetIdleTime keeps running from the last one that
    // succeeded.
    m_lastTransmission = TickCount();
    return true;
}

bool CComPort::WriteCommand(std::string_view command)
{
    // Modem commands end in CR alone.
    const std::string_view terminator = !m_lineTerminator ? "" : command.starts_with("AT") ? "\r" : "\r\n";
    return WriteCommandLine(command, terminator);
}

bool CComPort::WriteCommandLine(std::string_view command, std::string_view terminator)
{
    if (!IsOpen()) {
        MarkClosed();
        return false;
    }
    // The limit applies to the UTF-8 text, before any conversion. A full 10000 bytes with CR LF
    // make 10002, which fits the 10016 that WriteRaw accepts.
    if (command.size() > kMaxCommandLength || !LineIsOpen())
        return false;
    m_scratch.assign(command);
    if (m_legacyCharset)
        Utf8ToDeviceText(m_scratch);
    // Cutting here keeps one call to one command: "a", CR LF, "b" sends only "a" and the
    // terminator. A single CR or LF is not a cut.
    const size_t lineEnd = m_scratch.find("\r\n");
    if (lineEnd != std::string::npos)
        m_scratch.resize(lineEnd);
    m_scratch += terminator;
    return WriteRaw(m_scratch.data(), m_scratch.size());
}

int CComPort::BytesWaiting()
{
    if (!IsOpen()) {
        MarkClosed();
        return 0;
    }
    return m_transport->BytesWaiting();
}

int CComPort::ReadSome(void* buffer, size_t max, uint32_t waitMs)
{
    const uint32_t start = TickCount();
    const int n = m_transport->ReceiveSome(buffer, max, waitMs);
    if (n > 0)
        return n;
    // An error or a hung-up peer returns at once: let the wait take its time all the same.
    const uint32_t left = Remaining(start, waitMs);
    // Without this sleep the callers' loops would spin on a dead line. A wait of 50 ms that
    // returns after 3 sleeps the other 47.
    if (left > 0)
        SleepMs(left);
    return 0;
}

int CComPort::ReadBytes(void* buffer, uint32_t count, uint32_t minTimeoutMs, CProgressLogDlg* progress)
{
    m_bytesRead = 0;
    if (!IsOpen()) {
        MarkClosed();
        return 0;
    }
    if (buffer == nullptr)
        return 0;
    // The minimum raises both limits for this call alone. They are taken once, so a change made
    // during the read does not affect it.
    const uint32_t silence = std::max(m_timeouts.silence.load(), minTimeoutMs);
    const uint32_t message = std::max(m_timeouts.message, minTimeoutMs);
    char* out = static_cast<char*>(buffer);
    const uint32_t start = TickCount();
    uint32_t last = start;
    uint32_t got = 0;
    while (got < count) {
        if (CheckStop(progress) != Stop::None) {
            m_bytesRead = got;
            return 0;
        }
        // The wait is cut to what is left of the nearer limit and to one slice, so that a stop is
        // noticed soon.
        const uint32_t left = std::min(Remaining(last, silence), Remaining(start, message));
        const int n = ReadSome(out + got, count - got, std::min(left, kPollSliceMs));
        PumpOneMessage();
        if (n > 0) {
            // The wait for the first bytes counts as response time, later gaps as silence. First
            // bytes after 80 ms and the next 15 ms later record 80 and 15, if these exceed the
            // earlier maxima.
            RecordLongest(got == 0 ? m_statistics.longestResponse : m_statistics.longestSilence, TicksSince(last));
            got += static_cast<uint32_t>(n);
            // Each arrival restarts the silence limit but not the message limit. Both are tested
            // only when a slice brought nothing, so bytes already waiting are still taken.
            last = TickCount();
        } else if (TicksElapsed(last, silence) || TicksElapsed(start, message)) {
            m_flags.error.store(true);
            KeepLastReceived(out, got, true);
            m_bytesRead = got;
            return 0;
        }
    }
    RecordLongest(m_statistics.longestMessage, TicksSince(start));
    m_bytesRead = count;
    return static_cast<int>(count);
}

// Reads one byte at a time, so that nothing after the LF is taken from the line and the next read
// finds it. The time-outs are looked up anew each turn, so a change during the wait takes effect.
CComPort::LineResult CComPort::ReadLineInto(char* buffer, size_t size, CProgressLogDlg* progress, size_t& length)
{
    length = 0;
    if (!IsOpen()) {
        MarkClosed();
        return LineResult::Closed;
    }
    if (buffer == nullptr || size == 0)
        return LineResult::Overflow;
    buffer[0] = '\0';
    const uint32_t start = TickCount();
    uint32_t last = start;
    for (;;) {
        if (CheckStop(progress) != Stop::None) {
            // A stop empties the shared receive buffer as well as the caller's, so that no half
            // reply is taken for an answer.
            EmptyRxBuffer();
            buffer[0] = '\0';
            return LineResult::Cancelled;
        }
        const uint32_t left = std::min(Remaining(last, m_timeouts.silence), Remaining(start, m_timeouts.message));
        char c = '\0';
        const int n = ReadSome(&c, 1, std::min(left, kPollSliceMs));
        PumpOneMessage();
        if (n > 0) {
            last = TickCount();
            if (c == '\n') {
                // Only a CR directly before the LF is dropped. A bare CR LF gives a line of length
                // 0, which is still a Line.
                if (length > 0 && buffer[length - 1] == '\r')
                    --length;
                buffer[length] = '\0';
                return LineResult::Line;
            }
            // One place is kept for the NUL: a size of 10 holds 9 characters. The LF is tested
            // before this, so a line of exactly 9 still ends normally.
            if (length + 1 >= size) {
                buffer[length] = '\0';
                m_flags.error.store(true);
                return LineResult::Overflow;
            }
            buffer[length++] = c;
            continue;
        }
        if (TicksElapsed(last, m_timeouts.silence) || TicksElapsed(start, m_timeouts.message)) {
            buffer[length] = '\0';
            m_flags.error.store(true);
            KeepLastReceived(buffer, length, false);
            // The partial text stays in the buffer, but its length is reported as 0 so that it
            // does not pass for a line.
            length = 0;
            return LineResult::TimedOut;
        }
    }
}

int CComPort::ReadLineRaw(char* buffer, size_t size, CProgressLogDlg* progress)
{
    size_t length = 0;
    switch (ReadLineInto(buffer, size, progress, length)) {
    case LineResult::Line:
        return static_cast<int>(length);
    case LineResult::Cancelled:
        // An empty line also gives 0, so a caller has to ask the flags to tell it from a cancel.
        return 0;
    case LineResult::Overflow:
        IHost::Current().ShowSystemMessage("Buffer overflow!", "Serial error", SystemIcon::Error);
        return -1;
    case LineResult::TimedOut:
    case LineResult::Closed:
        break;
    }
    return -1;
}

bool CComPort::ReadUntilQuiet(char* buffer, size_t size, std::optional<uint32_t> firstWaitMs, std::optional<uint32_t> gapMs)
{
    m_bytesRead = 0;
    const auto fail = [&] {
        EmptyRxBuffer();
        if (buffer != nullptr && size > 0)
            buffer[0] = '\0';
        return false;
    };
    if (!IsOpen()) {
        MarkClosed();
        return fail();
    }
    // Nothing to fill counts as success, without waiting.
    if (buffer == nullptr || size == 0)
        return true;
    const uint32_t firstWait = firstWaitMs.value_or(m_timeouts.response);
    const uint32_t gap = gapMs.value_or(m_timeouts.silence);
    const size_t max = size - 1;
    const uint32_t start = TickCount();
    uint32_t last = start;
    size_t got = 0;
    while (got < max) {
        if (CheckStop(nullptr) != Stop::None)
            return fail();
        // Until the first byte the limit runs from the start, afterwards from the latest byte.
        // There is no limit on the whole, so a device that keeps sending is read until the buffer
        // is full.
        const uint32_t since = got == 0 ? start : last;
        const uint32_t limit = got == 0 ? firstWait : gap;
        const int n = ReadSome(buffer + got, max - got, std::min(Remaining(since, limit), kPollSliceMs));
        PumpOneMessage();
        if (n > 0) {
            got += static_cast<size_t>(n);
            last = TickCount();
        } else if (TicksElapsed(since, limit)) {
            // Silence is the normal end and sets no error flag: a device that sent nothing gives
            // true, an empty text and BytesRead() of 0.
            break;
        }
    }
    // This counts the bytes from the line, before the conversion that may change the length of the
    // text.
    m_bytesRead = static_cast<uint32_t>(got);
    if (m_legacyCharset) {
        m_scratch.assign(buffer, got);
        DeviceTextToUtf8(m_scratch);
        // UTF-8 can be longer than the device's text, so it may have to be cut. With bytes 61 C3
        // A9 and room for 2, the first byte left out, A9, continues a character, so the cut moves
        // back to 1 and "a" remains.
        got = std::min(m_scratch.size(), max);
        // Never cut a character in two.
        while (got > 0 && got < m_scratch.size() && (static_cast<unsigned char>(m_scratch[got]) & 0xC0) == 0x80)
            --got;
        std::memcpy(buffer, m_scratch.data(), got);
    }
    buffer[got] = '\0';
    return true;
}

int32_t CComPort::GetBaudRate() const
{
    return IsOpen() ? static_cast<int32_t>(m_lineSettings.bitRate) : 0;
}

size_t CComPort::GetPortName(std::string& out) const
{
    // On failure `out` keeps its old text, so the returned length has to be checked.
    if (m_portName.empty() || m_portName.size() >= kLongestPortNameCopy)
        return 0;
    out = m_portName;
    return out.size();
}

// --- Waits ----------------------------------------------------------------------------------

bool CComPort::WaitForData(std::optional<uint32_t> timeoutMs, CProgressLogDlg* progress)
{
    if (!IsOpen()) {
        MarkClosed();
        return false;
    }
    const uint32_t start = TickCount();
    const uint32_t limit = timeoutMs.value_or(m_timeouts.silence);
    // Between turns of the window's loop the wait watches the line itself, so that the reply is
    // taken when it comes and not at the end of a blind slice: on a short command that slice cost
    // as much as the command's time on the wire.
    for (;;) {
        if (CheckStop(progress) != Stop::None)
            return false;
        // Data is looked for before the time limit, so a byte that arrives in the last slice still
        // counts.
        if (BytesWaiting() > 0)
            break;
        const uint32_t left = Remaining(start, limit);
        // The messages pumped in an earlier turn may have closed the port, so it is tested again.
        if (left == 0 || !IsOpen())
            return false;
        PumpOneMessage();
        const uint32_t slice = std::min(left, kPollSliceMs);
        const uint32_t sliceStart = TickCount();
        // A socket or a link below the port is looked at again after the slice. A serial line
        // that fails or hangs up wakes the watch at once: the slice is taken all the same.
        const platform::CSerialLine* line = m_transport->SerialLine();
        if (line == nullptr || !platform::WaitUntilReadable(line->Handle(), slice) || BytesWaiting() == 0) {
            if (Remaining(sliceStart, slice) > 0)
                SleepMs(Remaining(sliceStart, slice));
        }
    }
    // The time-outs adapt only when data came; a wait that ran out says nothing about the device's
    // speed.
    AdaptTimeouts(start, progress);
    return true;
}

bool CComPort::WaitForQuiet(uint32_t longestWaitS, uint32_t quietS, CProgressLogDlg* progress)
{
    if (!IsOpen()) {
        MarkClosed();
        return false;
    }
    const uint32_t longest = longestWaitS * 1000;
    const uint32_t quiet = quietS * 1000;
    const uint32_t start = TickCount();
    uint32_t lastByte = start;
    char discard[512];
    for (;;) {
        if (CheckStop(progress) != Stop::None)
            return false;
        // Draining stops at the overall limit, so a device that never pauses cannot hold the loop.
        while (Remaining(start, longest) > 0 && ReadSome(discard, sizeof discard, 0) > 0)
            lastByte = TickCount();
        // Silence is counted from the start, so a line with no traffic succeeds after `quietS`. If
        // that is longer than `longestWaitS`, the overall limit is reached first and the result is
        // false.
        if (TicksElapsed(lastByte, quiet))
            return true;
        const uint32_t left = Remaining(start, longest);
        if (left == 0)
            return false;
        if (!PumpWhileWaiting(std::min(left, kQuietPollMs), progress))
            return false;
    }
}

void CComPort::AdaptTimeouts(uint32_t startTick, CProgressLogDlg* progress)
{
    const std::string_view command = TxText();
    const bool read = !command.empty() && (command[0] == 'g' || command[0] == '?');
    // A first byte after 600 ms gives 6000 ms for a "g" command and 1200 for others; 2000 ms on a
    // "g" would give 20000 and is capped at 15000. The 64-bit product cannot wrap.
    const uint64_t scaled = static_cast<uint64_t>(TicksSince(startTick)) * (read ? kAdaptFactorRead : kAdaptFactorOther);
    const auto timeout = static_cast<uint32_t>(std::min<uint64_t>(scaled, kAdaptCapMs));
    // Limits are raised here and never lowered. The parameter is generic because the silence
    // time-out is atomic and the response time-out is a plain number.
    const auto raise = [timeout](auto& current) {
        if (current >= timeout)
            return false;
        current = timeout;
        return true;
    };
    // Both calls stand on their own lines, since joining them with || would skip the second once
    // the first had raised its limit.
    const bool silenceRaised = raise(m_timeouts.silence);
    const bool responseRaised = raise(m_timeouts.response);
    if ((silenceRaised || responseRaised) && progress != nullptr)
        progress->AddLine(FormatText("Timeout changed to %u.%us", timeout / 1000, timeout % 1000 / 100));
}

// --- Reading a reply ------------------------------------------------------------------------

int CComPort::ReadLine(char* buffer, size_t size, CProgressLogDlg* progress)
{
    if (!m_spaBusMode) {
        const int length = ReadLineRaw(buffer, size, progress);
        // A time-out or an overflow becomes 0 here, the same as an empty line.
        return length > 0 ? length : 0;
    }
    return m_spaBus.ReadLine(buffer, size, progress);
}

// --- Command transactions -------------------------------------------------------------------

int CComPort::Command(std::string_view command, std::u16string* reply, std::optional<std::string_view> prompt, bool retry,
                      CProgressLogDlg* progress, size_t maxLength)
{
    return Command(command, reply, prompt, retry, progress, maxLength, ReplyCheck());
}

int CComPort::Command(std::string_view command, std::u16string* reply, std::optional<std::string_view> prompt, bool retry,
                      CProgressLogDlg* progress, size_t maxLength, const ReplyCheck& check)
{
    if (reply != nullptr)
        reply->clear();
    // 0 or too large a limit becomes the whole receive area, the most that one reply can fill.
    if (maxLength == 0 || maxLength > kRxAreaSize)
        maxLength = kRxAreaSize;
    if (reply == nullptr)
        return m_transaction.Run(command, nullptr, prompt, retry, progress, maxLength, check);
    std::string text;
    const int result = m_transaction.Run(command, &text, prompt, retry, progress, maxLength, check);
    // Without the 32000-character limit of Utf8ToString: whole item tables come this way.
    *reply = Utf8ToUtf16(text);
    return result;
}

// --- Descriptions and bit rates ------------------------------------------------------------

bool CComPort::DetectLegacyCharset(CProgressLogDlg* progress)
{
    // No answer gives 0, which also switches the legacy character set off.
    m_legacyCharset = IdentifyFamily(progress) == 2;
    return m_legacyCharset;
}

void CComPort::SwitchLineRate(int32_t rate)
{
    platform::CSerialLine* line = SerialLine();
    if (rate <= 0 || line == nullptr)
        return;
    // The new rate is stored first because Configure takes the whole framing; GetBaudRate then
    // reports it. Input is not purged and DTR is not set again here.
    m_lineSettings.bitRate = static_cast<uint32_t>(rate);
    line->Configure(m_lineSettings);
}

