#include "comm/ComPort.h"

#include "common/DeviceCharset.h"
#include "common/Host.h"
#include "common/ProgramContext.h"
#include "common/ProgressLogDlg.h"
#include "common/QtText.h"
#include "platform/Clock.h"
#include "platform/PortNameMap.h"
#include "platform/ProgramFiles.h"
#include "platform/Pump.h"

#include <QDir>
#include <QTime>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <new>

using platform::PumpOneMessage;
using platform::SleepMs;
using platform::TickCount;
using platform::TicksElapsed;
using platform::TicksSince;

namespace {

// The longest a wait loop goes without looking at the abort flag and the progress window.
constexpr uint32_t kPollSliceMs = 10;

constexpr size_t kPortNameWidth = 127;
constexpr size_t kModemInitWidth = 254;
constexpr size_t kDialCommandWidth = 30;
constexpr size_t kPhoneNumberWidth = 62;
constexpr size_t kModemLineSize = 254;
constexpr size_t kLongestPortNameCopy = 200;
constexpr size_t kDumpChunkBytes = 256;
constexpr qsizetype kLongestDumpItemName = 64;

constexpr uint32_t kModemGuardMs = 1000;
constexpr uint32_t kModemSettleMs = 300;
constexpr uint32_t kModemDataWaitMs = 10000;
constexpr uint32_t kModemQuietWithinS = 5;
constexpr uint32_t kModemQuietS = 2;
constexpr uint32_t kQuietPollMs = 200;

constexpr uint32_t kAdaptFactorRead = 10;   // "g" and "?" replies may be long
constexpr uint32_t kAdaptFactorOther = 2;
constexpr uint32_t kAdaptCapMs = 15000;

void Log(CProgressLogDlg* progress, std::string_view text)
{
    if (progress != nullptr)
        progress->AddLine(text);
}

std::string CutToWidth(std::string_view text, size_t width)
{
    return std::string(text.substr(0, std::min(text.size(), width)));
}

uint32_t Remaining(uint32_t since, uint32_t limit)
{
    const uint32_t spent = TicksSince(since);
    return spent >= limit ? 0 : limit - spent;
}

void RecordLongest(uint32_t& longest, uint32_t value)
{
    longest = std::max(longest, value);
}

bool StartsWith(std::string_view text, std::string_view start)
{
    return text.substr(0, start.size()) == start;
}

bool EndsWith(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

std::string LocalTimeText(const char* format)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[128] = {};
    std::strftime(text, sizeof text, format, &local);
    return text;
}

} // namespace

CComPort::CComPort()
{
    AllocBuffers();
    m_scratch.reserve(kTxBufferSize);
    m_lastRxBytes.reserve(kLastRxBytes + 1);
}

CComPort::~CComPort()
{
    CComPort::Close();
    FreeBuffers();
}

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
    const uint32_t marker = m_openMarker.load();
    if (marker == kOpenMarker)
        return true;
    if (marker != 0)
        Host().ShowSystemMessage("Internal error: portOpen", ProgramContext::Current().programName, SystemIcon::Error);
    return false;
}

void CComPort::MarkClosed()
{
    m_error.store(true);
    m_responding.store(false);
}

void CComPort::ResumeAfterAbort()
{
    // Only a port whose line is still there counts as open again.
    if (LineIsOpen())
        m_openMarker.store(kOpenMarker);
    m_abort.store(false);
    m_silenceTimeout = m_settings.silenceTimeoutMs;
    if (m_responding.load() && !m_failure.load())
        m_cancel.store(false);
}

void CComPort::ResetErrorFlags()
{
    m_responding.store(true);
    m_error.store(false);
    m_cancel.store(false);
    m_failure.store(false);
}

char* CComPort::ClearBuffer(std::vector<char>& buffer, uint32_t tag)
{
    if (!IsOpen() || tag != kBufferTag) {
        MarkClosed();
        return nullptr;
    }
    buffer[0] = '\0';
    return buffer.data();
}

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
    m_modemMarker = on ? kModemMarker : 0;
    m_modemInit = CutToWidth(initString, kModemInitWidth);
    m_dialCommand = CutToWidth(dialCommand, kDialCommandWidth);
    m_phoneNumber = CutToWidth(phoneNumber, kPhoneNumberWidth);
}

std::string_view CComPort::RxText() const
{
    if (m_rxBuffer.empty())
        return {};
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

void CComPort::ClearUnavailableItems()
{
    for (std::string& command : m_refusedCommands)
        command = std::string();
}

CComPort::Stop CComPort::CheckStop(CProgressLogDlg* progress)
{
    if (m_abort.load()) {
        if (IsOpen()) {
            m_cancel.store(true);
            m_silenceTimeout = 0;
        }
        return Stop::Aborted;
    }
    if (progress != nullptr && progress->IsCancelled()) {
        m_cancel.store(true);
        return Stop::Cancelled;
    }
    return Stop::None;
}

CComPort::PumpEnd CComPort::PumpUntil(uint32_t ms, CProgressLogDlg* progress, const std::function<bool()>& ready)
{
    const uint32_t start = TickCount();
    for (;;) {
        if (CheckStop(progress) != Stop::None)
            return PumpEnd::Stopped;
        if (ready && ready())
            return PumpEnd::Ready;
        const uint32_t left = Remaining(start, ms);
        if (left == 0)
            return PumpEnd::Elapsed;
        PumpOneMessage();
        SleepMs(std::min(left, kPollSliceMs));
    }
}

bool CComPort::PumpWhileWaiting(uint32_t ms, CProgressLogDlg* progress)
{
    return PumpUntil(ms, progress, nullptr) != PumpEnd::Stopped;
}

// --- Opening and closing --------------------------------------------------------------------

bool CComPort::Open(std::u16string_view portName, int32_t bitRate, CProgressLogDlg* progress)
{
    if (IsOpen())
        Close();
    m_abort.store(false);
    if (m_rxTag != kBufferTag || m_txTag != kBufferTag)
        return false;
    if (!portName.empty()) {
        m_firstPort = portName == u"COM1";
        m_portName = CutToWidth(Utf16ToUtf8(portName), kPortNameWidth);
    }
    const std::string path = platform::CPortNameMap::Instance().DevicePath(m_portName);

    int32_t rate = bitRate != 0 ? bitRate : static_cast<int32_t>(m_lineSettings.bitRate);
    Log(progress, m_portName);

    if (path.empty() || m_line.Open(path) != platform::SerialError::None)
        return false;

    // The kernel's queues have fixed sizes: nothing to set up for SetupComm().
    platform::SerialFraming current;
    if (m_line.ReadFraming(current) != platform::SerialError::None)
        return FailOpen(progress, "GetCommState()!");
    if (rate == 0)
        rate = static_cast<int32_t>(current.bitRate);
    m_lineSettings.bitRate = rate > 0 ? static_cast<uint32_t>(rate) : 0;
    m_lineSettings.dataBits = m_spaBusMode ? 7 : 8;
    m_lineSettings.parity = m_spaBusMode ? platform::SerialParity::Even : platform::SerialParity::None;
    m_lineSettings.stopBits = 1;
    if (!ConfigureLine(true)) {
        Log(progress, "(No RTS toggling)");
        if (!ConfigureLine(false))
            return FailOpen(progress, "SetCommState()!");
    }
    // Received data and an empty transmit queue are watched with poll: no SetCommMask().

    m_messageTimeout = m_settings.messageTimeoutMs;
    m_silenceTimeout = m_settings.silenceTimeoutMs;
    m_responseTimeout = m_settings.responseTimeoutMs;
    m_transmitDelay = m_settings.transmitDelayMs;
    m_longestResponse = 0;
    m_longestSilence = 0;
    m_longestMessage = 0;
    m_settings.bitRate = rate;

    m_lineTerminator = true;
    m_openMarker.store(kOpenMarker);
    m_lastTransmission = 0;
    ResetErrorFlags();

    if (!IsModem())
        return OpenTraceFile();
    return DialModem(progress);
}

// Bit rate and framing, DTR on, and RTS either raised by the driver while sending (RS-485) or off.
bool CComPort::ConfigureLine(bool rtsToggle)
{
    if (m_lineSettings.bitRate == 0 || m_line.Configure(m_lineSettings) != platform::SerialError::None ||
        m_line.SetDtr(true) != platform::SerialError::None)
        return false;
    if (rtsToggle)
        return m_line.SetRtsOnSend(true) == platform::SerialError::None;
    m_line.SetRtsOnSend(false);
    return m_line.SetRts(false) == platform::SerialError::None;
}

bool CComPort::FailOpen(CProgressLogDlg* progress, const char* step)
{
    Log(progress, step);
    m_line.Close();
    return false;
}

// The answer to `command` ends in "OK"; `retry` sends it once more when nothing came back.
bool CComPort::ModemAnswersOk(std::string_view command, bool retry, CProgressLogDlg* progress)
{
    std::string answer;
    size_t length = ModemCommand(command, answer, kModemLineSize, progress);
    if (length == 0 && retry)
        length = ModemCommand(command, answer, kModemLineSize, progress);
    return length >= 2 && EndsWith(answer, "OK");
}

bool CComPort::DialModem(CProgressLogDlg* progress)
{
    if (!ModemAnswersOk("AT", true, progress) || (!m_modemInit.empty() && !ModemAnswersOk(m_modemInit, false, progress))) {
        Close();
        return false;
    }
    // Dialling and the carrier take as long as a whole reply may.
    const uint32_t silence = m_silenceTimeout;
    m_silenceTimeout = m_messageTimeout;
    std::string answer;
    ModemCommand(m_dialCommand + m_phoneNumber, answer, kModemLineSize, progress);
    m_silenceTimeout = silence;

    if (StartsWith(answer, "CONNECT")) {
        Purge();
        WaitForQuiet(kModemQuietWithinS, kModemQuietS, progress);
        return true;
    }
    if (StartsWith(answer, "OK")) {
        WaitForData(kModemDataWaitMs, progress);
        WaitForQuiet(kModemQuietWithinS, kModemQuietS, progress);
        Purge();
        return true;
    }
    Close();
    return false;
}

void CComPort::Close()
{
    m_abort.store(false);
    m_checksumVerified.store(false);
    if (IsOpen()) {
        if (IsModem()) {
            // Hayes escape: a second of silence on both sides of "+++", then hang up. The modem's
            // guard timer starts only when the "+++" has reached it, so an "ATH0" sent exactly a
            // second later may still count as data: give it up to another second to answer first.
            platform::PumpFor(kModemGuardMs);
            WriteRaw("+++", 3);
            platform::PumpFor(kModemGuardMs);
            PumpUntil(kModemGuardMs, nullptr, [this] { return m_line.BytesWaiting() > 0; });
            WriteCommand("ATH0");
            Purge();
        }
        m_line.Close();
        m_openMarker.store(0);
        m_lastTransmission = 0;
        ClearUnavailableItems();
    }
    if (m_traceFile.isOpen()) {
        m_traceFile.flush();
        m_traceFile.close();
    }
    // Every wait on a closed port returns at once until it is opened again.
    m_abort.store(true);
}

// --- Raw operations -------------------------------------------------------------------------

void CComPort::Purge()
{
    if (!IsOpen()) {
        MarkClosed();
        return;
    }
    if (m_abort.load()) {
        m_cancel.store(true);
        m_silenceTimeout = 0;
        return;
    }
    m_line.Purge(platform::PurgeWhich::Input);
    m_bytesRead = 0;
}

bool CComPort::WriteRaw(const void* bytes, size_t count)
{
    if (!IsOpen() || !m_line.IsOpen() || m_txTag != kBufferTag) {
        MarkClosed();
        return false;
    }
    if (count > kTxBufferSize)
        return false;
    if (bytes != m_txBuffer.data())
        std::memmove(m_txBuffer.data(), bytes, count);
    m_txBuffer[count] = '\0';
    m_passwordMask.NoteSent({m_txBuffer.data(), count});
    const bool written = m_line.Write(m_txBuffer.data(), count) == static_cast<int>(count);
    PumpOneMessage();
    if (!written)
        return false;
    m_lastTransmission = TickCount();
    return true;
}

bool CComPort::WriteCommand(std::string_view command)
{
    if (!IsOpen()) {
        MarkClosed();
        return false;
    }
    if (command.size() > kMaxCommandLength || !m_line.IsOpen())
        return false;
    m_scratch.assign(command);
    if (m_legacyCharset)
        Utf8ToDeviceText(m_scratch);
    const size_t lineEnd = m_scratch.find("\r\n");
    if (lineEnd != std::string::npos)
        m_scratch.resize(lineEnd);
    if (m_lineTerminator)
        m_scratch += StartsWith(m_scratch, "AT") ? "\r" : "\r\n";
    return WriteRaw(m_scratch.data(), m_scratch.size());
}

int CComPort::BytesWaiting()
{
    if (!IsOpen()) {
        MarkClosed();
        return 0;
    }
    return m_line.BytesWaiting();
}

int CComPort::ReadSome(void* buffer, size_t max, uint32_t waitMs)
{
    const uint32_t start = TickCount();
    const int n = m_line.Read(buffer, max, waitMs);
    if (n > 0)
        return n;
    // An error or a hung-up peer returns at once: let the wait take its time all the same.
    const uint32_t left = Remaining(start, waitMs);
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
    const uint32_t silence = std::max(m_silenceTimeout.load(), minTimeoutMs);
    const uint32_t message = std::max(m_messageTimeout, minTimeoutMs);
    char* out = static_cast<char*>(buffer);
    const uint32_t start = TickCount();
    uint32_t last = start;
    uint32_t got = 0;
    while (got < count) {
        if (CheckStop(progress) != Stop::None) {
            m_bytesRead = got;
            return 0;
        }
        const uint32_t left = std::min(Remaining(last, silence), Remaining(start, message));
        const int n = ReadSome(out + got, count - got, std::min(left, kPollSliceMs));
        PumpOneMessage();
        if (n > 0) {
            RecordLongest(got == 0 ? m_longestResponse : m_longestSilence, TicksSince(last));
            got += static_cast<uint32_t>(n);
            last = TickCount();
        } else if (TicksElapsed(last, silence) || TicksElapsed(start, message)) {
            m_error.store(true);
            KeepLastReceived(out, got, true);
            m_bytesRead = got;
            return 0;
        }
    }
    RecordLongest(m_longestMessage, TicksSince(start));
    m_bytesRead = count;
    return static_cast<int>(count);
}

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
            EmptyRxBuffer();
            buffer[0] = '\0';
            return LineResult::Cancelled;
        }
        const uint32_t left = std::min(Remaining(last, m_silenceTimeout), Remaining(start, m_messageTimeout));
        char c = '\0';
        const int n = ReadSome(&c, 1, std::min(left, kPollSliceMs));
        PumpOneMessage();
        if (n > 0) {
            last = TickCount();
            if (c == '\n') {
                if (length > 0 && buffer[length - 1] == '\r')
                    --length;
                buffer[length] = '\0';
                return LineResult::Line;
            }
            if (length + 1 >= size) {
                buffer[length] = '\0';
                m_error.store(true);
                return LineResult::Overflow;
            }
            buffer[length++] = c;
            continue;
        }
        if (TicksElapsed(last, m_silenceTimeout) || TicksElapsed(start, m_messageTimeout)) {
            buffer[length] = '\0';
            m_error.store(true);
            KeepLastReceived(buffer, length, false);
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
        return 0;
    case LineResult::Overflow:
        Host().ShowSystemMessage("Buffer overflow!", "Serial error", SystemIcon::Error);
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
    if (buffer == nullptr || size == 0)
        return true;
    const uint32_t firstWait = firstWaitMs.value_or(m_responseTimeout);
    const uint32_t gap = gapMs.value_or(m_silenceTimeout);
    const size_t max = size - 1;
    const uint32_t start = TickCount();
    uint32_t last = start;
    size_t got = 0;
    while (got < max) {
        if (CheckStop(nullptr) != Stop::None)
            return fail();
        const uint32_t since = got == 0 ? start : last;
        const uint32_t limit = got == 0 ? firstWait : gap;
        const int n = ReadSome(buffer + got, max - got, std::min(Remaining(since, limit), kPollSliceMs));
        PumpOneMessage();
        if (n > 0) {
            got += static_cast<size_t>(n);
            last = TickCount();
        } else if (TicksElapsed(since, limit)) {
            break;
        }
    }
    m_bytesRead = static_cast<uint32_t>(got);
    if (m_legacyCharset) {
        m_scratch.assign(buffer, got);
        DeviceTextToUtf8(m_scratch);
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
    if (PumpUntil(timeoutMs.value_or(m_silenceTimeout), progress, [this] { return m_line.BytesWaiting() > 0; }) !=
        PumpEnd::Ready)
        return false;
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
        while (Remaining(start, longest) > 0 && ReadSome(discard, sizeof discard, 0) > 0)
            lastByte = TickCount();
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
    const uint64_t scaled = static_cast<uint64_t>(TicksSince(startTick)) * (read ? kAdaptFactorRead : kAdaptFactorOther);
    const auto timeout = static_cast<uint32_t>(std::min<uint64_t>(scaled, kAdaptCapMs));
    const auto raise = [timeout](auto& current) {
        if (current >= timeout)
            return false;
        current = timeout;
        return true;
    };
    const bool silenceRaised = raise(m_silenceTimeout);
    const bool responseRaised = raise(m_responseTimeout);
    if ((silenceRaised || responseRaised) && progress != nullptr) {
        char text[64];
        std::snprintf(text, sizeof text, "Timeout changed to %u.%us", timeout / 1000, timeout % 1000 / 100);
        progress->AddLine(text);
    }
}

// --- Modem ----------------------------------------------------------------------------------

size_t CComPort::ModemCommand(std::string_view command, std::string& answer, size_t size, CProgressLogDlg* progress)
{
    answer.clear();
    if (progress != nullptr) {
        if (progress->IsCancelled()) {
            m_cancel.store(true);
            return 0;
        }
        progress->AddLine(command);
    }
    if (!PumpWhileWaiting(kModemSettleMs, progress)) {
        Log(progress, "<CANCELLED>");
        return 0;
    }
    Purge();
    WriteCommand(command);

    char line[kModemLineSize];
    size_t length = 0;
    LineResult result = ReadLineInto(line, sizeof line, progress, length);
    if (result == LineResult::Cancelled) {
        Log(progress, "<CANCELLED>");
        return 0;
    }
    if (result != LineResult::Line) {
        Log(progress, "<NO RESPONSE>");
        return 0;
    }
    if (length == 0) {
        Log(progress, "<EMPTY LINE>");
        if (ReadLineInto(line, sizeof line, progress, length) != LineResult::Line || length == 0) {
            Log(progress, "<NO VALID RESPONSE>");
            return 0;
        }
    }
    if (StartsWith({line, length}, command)) {
        Log(progress, "<ECHO>");
        if (ReadLineInto(line, sizeof line, progress, length) != LineResult::Line) {
            Log(progress, "<NO VALID RESPONSE>");
            return 0;
        }
    }

    answer.assign(line, std::min(length, size));
    if (StartsWith(answer, "OK") || StartsWith(answer, "CONNECT")) {
        Log(progress, "<" + answer + ">");
        return answer.size();
    }
    for (const char* failure : {"ERROR", "NO CARRIER", "NO DIALTONE", "BUSY"}) {
        if (answer == failure) {
            Log(progress, "<" + answer + ">");
            return 0;
        }
    }
    char counts[64];
    std::snprintf(counts, sizeof counts, "rxlen=%zu txlen=%zu", answer.size(), command.size());
    Log(progress, counts);
    Log(progress, answer);
    return answer.size();
}

// --- Trace and dumps ------------------------------------------------------------------------

bool CComPort::OpenTraceFile()
{
    const bool debug = ProgramContext::Current().IsDebugMode();
    m_traceOn = debug;
    m_verboseTrace = debug;
    if (!debug)
        return true;
    if (m_traceFile.isOpen())
        m_traceFile.close();
    const auto path = platform::CProgramFiles::UserDataPath("serial.log");
    if (path)
        m_traceFile.setFileName(*path);
    if (!path || !m_traceFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        Close();
        return false;
    }
    return true;
}

void CComPort::TraceLine(std::string_view tag, std::string_view data)
{
    if (!m_traceOn || !m_traceFile.isOpen())
        return;
    std::string text(data);
    if (tag == "TX")
        m_passwordMask.ApplyToOutgoing(text);
    else
        m_passwordMask.Apply(text);
    const QTime now = QTime::currentTime();
    char time[16];
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", now.hour(), now.minute(), now.second());
    std::string entry;
    entry.reserve(text.size() + tag.size() + 16);
    entry.append("\n").append(tag).append(" ").append(time).append(" \"").append(text).append("\"");
    m_traceFile.write(entry.data(), static_cast<qint64>(entry.size()));
}

void CComPort::KeepLastReceived(const char* data, size_t length, bool firstBytes)
{
    if (firstBytes) {
        std::string window(data, std::min(length, kLastRxBytes));
        m_passwordMask.Apply(window);
        m_lastRxBytes = std::move(window);
        return;
    }
    // Mask from the start of the line, so that a password cut by the window is still found.
    const size_t from = length > kLastRxBytes ? length - kLastRxBytes : 0;
    size_t context = from;
    while (context > 0 && data[context - 1] != '\n' && data[context - 1] != '\r')
        --context;
    std::string text(data + context, length - context);
    m_passwordMask.Apply(text);
    m_lastRxBytes = text.substr(from - context);
}

void CComPort::SaveLastRxBytes(size_t position)
{
    if (m_rxBuffer.empty())
        return;
    KeepLastReceived(m_rxBuffer.data(), std::min(position, kRxAreaSize), false);
}

// "Dump.log", or after a read or describe command "Dump-<item>.log", the item made one harmless
// file name. A line that carried a password never names a file.
QString CComPort::DumpFileName() const
{
    const std::string_view command = TxText();
    if (m_passwordMask.SentPassword() || command.empty() || (command[0] != 'g' && command[0] != '?'))
        return "Dump.log";
    std::string_view item = command.substr(std::min<size_t>(2, command.size()));
    item = item.substr(0, item.find_first_of("\r\n["));
    QString name = Utf8ToQString(item).left(kLongestDumpItemName);
    for (QChar& c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = '_';
    }
    return name.isEmpty() ? QStringLiteral("Dump.log") : "Dump-" + name + ".log";
}

bool CComPort::WriteDumpFile(CProgressLogDlg* progress, bool promptFound, std::optional<size_t> echoEnd)
{
    if (!m_settings.dumpsEnabled)
        return false;
    const auto folder = platform::SafeJoin(GetTempPathSetting(), "SerialDump");
    if (!folder)
        return false;
    if (!m_dumpFolderMade || !QDir(*folder).exists())
        m_dumpFolderMade = QDir().mkpath(*folder);
    const auto path = platform::SafeJoin(*folder, DumpFileName());
    if (!path)
        return false;
    QFile file(*path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    Log(progress, "Writing dump file: " + QStringToUtf8(QDir::toNativeSeparators(*path)));

    std::string transmit(TxText());
    m_passwordMask.Apply(transmit);
    std::string header = "Date: " + LocalTimeText("%x %X");
    header += "\r\nEXEPath: " + QStringToUtf8(platform::CProgramFiles::ProgramFolder());
    header += "\r\nVersion: " + ProgramContext::Current().versionText;
    std::string portName;
    GetPortName(portName);
    header += "\r\nPort: " + portName;
    char number[64];
    if (GetPortType() == kPortTypeSerial) {
        std::snprintf(number, sizeof number, " %d bps", GetBaudRate());
        header += number;
    }
    std::snprintf(number, sizeof number, "\r\nTx echo found: %08zX", echoEnd.value_or(0));
    header += number;
    std::snprintf(number, sizeof number, "\r\nPrompt found: %d", promptFound ? 1 : 0);
    header += number;
    header += "\r\nTransmit: " + transmit + "\r\n";
    file.write(header.data(), static_cast<qint64>(header.size()));
    DumpRxBuffer(file, true);
    DumpRxBuffer(file, false);
    return file.error() == QFileDevice::NoError;
}

void CComPort::DumpRxBuffer(QIODevice& file, bool hex) const
{
    std::string rx(RxText());
    m_passwordMask.Apply(rx);
    if (rx.empty()) {
        file.write("<no data>\r\n");
        return;
    }
    std::string chunk;
    size_t pos = 0;
    while (pos < rx.size()) {
        chunk.clear();
        const size_t begin = pos;
        while (pos < rx.size() && pos - begin < kDumpChunkBytes) {
            const char c = rx[pos++];
            if (hex) {
                char byte[4];
                std::snprintf(byte, sizeof byte, "%02X ", static_cast<unsigned char>(c));
                chunk += byte;
            } else {
                chunk += c == '\r' ? "<cr>" : c == '\n' ? "<lf>" : std::string(1, c);
            }
            if (c == '\n')
                break;
        }
        chunk += "\r\n";
        file.write(chunk.data(), static_cast<qint64>(chunk.size()));
    }
}
