#include "comm/ComPort.h"

#include "comm/AccessState.h"
#include "common/DeviceCharset.h"
#include "common/HexDigit.h"
#include "common/HexEscape.h"
#include "common/Host.h"
#include "common/LogText.h"
#include "common/MessageCatalog.h"
#include "common/ProgramContext.h"
#include "common/ProgressLogDlg.h"
#include "common/QtText.h"
#include "common/StringTools.h"
#include "common/Utf8.h"
#include "common/Utf8Check.h"
#include "platform/Clock.h"
#include "platform/PortNameMap.h"
#include "platform/ProgramFiles.h"
#include "platform/Pump.h"

#include <QDir>
#include <QTime>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <new>
#include <span>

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
        IHost::Current().ShowSystemMessage("Internal error: portOpen", ProgramContext::Current().programName, SystemIcon::Error);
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

void CComPort::RestoreTimeouts()
{
    m_messageTimeout = m_settings.messageTimeoutMs;
    m_silenceTimeout = m_settings.silenceTimeoutMs;
    m_responseTimeout = m_settings.responseTimeoutMs;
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
    const std::string path = platform::CPortNameMap::Current().DevicePath(m_portName);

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

    RestoreTimeouts();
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
    if (!IsOpen() || !LineIsOpen() || m_txTag != kBufferTag) {
        MarkClosed();
        return false;
    }
    if (count > kTxBufferSize)
        return false;
    if (bytes != m_txBuffer.data())
        std::memmove(m_txBuffer.data(), bytes, count);
    m_txBuffer[count] = '\0';
    m_passwordMask.NoteSent({m_txBuffer.data(), count});
    const bool written = SendBytes(m_txBuffer.data(), count);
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
    if (command.size() > kMaxCommandLength || !LineIsOpen())
        return false;
    m_scratch.assign(command);
    if (m_legacyCharset)
        Utf8ToDeviceText(m_scratch);
    const size_t lineEnd = m_scratch.find("\r\n");
    if (lineEnd != std::string::npos)
        m_scratch.resize(lineEnd);
    m_scratch += CommandTerminator(m_scratch);
    return WriteRaw(m_scratch.data(), m_scratch.size());
}

bool CComPort::SendBytes(const char* data, size_t count)
{
    return m_line.Write(data, count) == static_cast<int>(count);
}

std::string_view CComPort::CommandTerminator(std::string_view line) const
{
    if (!m_lineTerminator)
        return {};
    return StartsWith(line, "AT") ? "\r" : "\r\n";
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
    if (PumpUntil(timeoutMs.value_or(m_silenceTimeout), progress, [this] { return BytesWaiting() > 0; }) !=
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

// --- Command transactions -------------------------------------------------------------------

namespace {

constexpr int kTextAttempts = 1;
constexpr int kRetryAttempts = 4;
constexpr uint32_t kEmptyCommandExtraMs = 500;
constexpr size_t kTooLongSearchFrom = 20;
constexpr size_t kLongestLoggedErrorLine = 400;
constexpr uint32_t kBusyLookMs = 300;
constexpr size_t kAliveReplyLimit = 255;
constexpr uint32_t kKeepAliveIdleMs = 20000;

constexpr std::string_view kIllegalParameter = "!!  #Error: Illegal parameter";
constexpr std::string_view kCannotWrite = "!!  #Error: Cannot write value to parameter";
constexpr std::string_view kTooLongLine = "Too long command line";

constexpr Twin kWriteErrorRetry{"COM WRITE ERROR -> RETRYING", "COM KIRJOITUS VIRHE -> YRITETÄÄN UUDESTAAN"};
constexpr Twin kNoResponseRetry{"NO RESPONSE FROM THE DEVICE -> RETRYING", "LAITE EI VASTAA -> YRITETÄÄN UUDESTAAN"};
constexpr Twin kRetry{"RETRYING", "YRITETÄÄN UUDESTAAN"};
constexpr Twin kDeviceErrorRetry{"DEVICE ERROR -> RETRYING", "LAITE VIRHE -> YRITETÄÄN UUDESTAAN"};
constexpr Twin kTimeout{"TIMEOUT!", "AIKAKATKO!"};
constexpr Twin kLastReceived{"LAST RECEIVED BYTES:", "VIIMEISET VASTAANOTETUT TAVUT:"};
constexpr Twin kFailed{" FAILED!", " EI ONNISTUNUT"};

// CR, LF and TAB as the log shows them.
std::string Visible(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '\r': out += "<CR>"; break;
        case '\n': out += "<LF>"; break;
        case '\t': out += "<TAB>"; break;
        default: out += c; break;
        }
    }
    return out;
}

std::string Quoted(std::string_view command, std::string_view after)
{
    std::string text;
    text.append("\"").append(command).append("\"").append(after);
    return text;
}

} // namespace

void CComPort::AddUnavailableItem(std::string_view command)
{
    for (std::string& slot : m_refusedCommands) {
        if (slot.empty()) {
            slot.assign(command);
            return;
        }
    }
}

bool CComPort::IsUnavailableItem(std::string_view command) const
{
    return !command.empty() && std::ranges::find(m_refusedCommands, command) != m_refusedCommands.end();
}

void CComPort::UnescapeHex(std::string& text)
{
    size_t out = 0;
    for (size_t in = 0; in < text.size();) {
        if (text[in] == '$' && in + 2 < text.size() && UpperHexDigit(text[in + 1]) >= 0 && UpperHexDigit(text[in + 2]) >= 0) {
            const int value = UpperHexDigit(text[in + 1]) * 16 + UpperHexDigit(text[in + 2]);
            if (value != 0) {
                text[out++] = static_cast<char>(value);
                in += 3;
                continue;
            }
        }
        text[out++] = text[in++];
    }
    text.resize(out);
}

size_t CComPort::EscapeByte(std::string& text, size_t position)
{
    if (position >= text.size())
        return text.size();
    char escape[4];
    std::snprintf(escape, sizeof escape, "$%02X", static_cast<unsigned char>(text[position]));
    text.replace(position, 1, escape, 3);
    return position + 3;
}

void CComPort::EscapeSpecialChars(std::string& text) const
{
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const bool special = (c >= 1 && c <= 8) || c >= 127 ||
                             (m_spaBusMode && (c == '&' || c == '/' || c == '<' || c == '>'));
        i = special ? EscapeByte(text, i) : i + 1;
    }
}

void CComPort::StripInfoLines(std::string& text)
{
    for (size_t at = text.find("** "); at != std::string::npos; at = text.find("** ", at)) {
        const size_t end = text.find_first_of("\r\n", at);
        text.erase(at, end == std::string::npos ? std::string::npos : end - at);
    }
    const size_t first = text.find_first_not_of("\r\n ");
    text.erase(0, first == std::string::npos ? text.size() : first);
    const size_t last = text.find_last_not_of("\r\n");
    text.resize(last == std::string::npos ? 0 : last + 1);
}

bool CComPort::IsPrintableReply(std::string& text, bool replace)
{
    for (char& c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 128 || b == '\t' || b == '\n' || b == '\r' || b == 5 || (b >= 32 && b <= 127))
            continue;
        if (!replace)
            return false;
        c = '?';
    }
    return true;
}

bool CComPort::IsEmptyCommand() const
{
    const std::string_view sent = TxText();
    return sent.empty() || sent == "\r\n";
}

bool CComPort::FindEcho(size_t received)
{
    const std::string_view sent = TxText();
    if (sent.empty() || received < sent.size())
        return false;
    const size_t at = std::string_view(m_rxBuffer.data(), received).find(sent);
    if (at == std::string_view::npos)
        return false;
    // The reply starts at the echoed line end.
    m_replyStart = at + sent.size() - std::min<size_t>(2, sent.size());
    return true;
}

bool CComPort::FindTooLongError(size_t received)
{
    if (received <= kTooLongSearchFrom)
        return false;
    const size_t at = std::string_view(m_rxBuffer.data(), received).find(kTooLongLine);
    if (at == std::string_view::npos || at < 3)
        return false;
    std::memcpy(m_rxBuffer.data() + at - 3, "!! ", 3);
    m_replyStart = at - 3;
    return true;
}

bool CComPort::FindPrompt(size_t received, std::string_view prompt)
{
    m_checksumVerified.store(false);
    const std::string_view reply(m_rxBuffer.data() + m_replyStart, received - m_replyStart);
    if (prompt.empty()) {
        m_replyEnd = received;
        return true;
    }
    if (const size_t at = reply.find(prompt); at != std::string_view::npos) {
        m_replyEnd = m_replyStart + at;
        return true;
    }
    if (prompt != kStandardPrompt)
        return false;
    for (size_t at = reply.find("> "); at != std::string_view::npos; at = reply.find("> ", at + 1)) {
        if (at < 3)
            continue;
        const int high = HexDigit(reply[at - 2]);
        const int low = HexDigit(reply[at - 1]);
        if (high < 0 || low < 0)
            continue;
        const int value = high * 16 + low;
        if (at >= 4 && reply[at - 4] == '\r' && reply[at - 3] == '\n') {
            // "\r\nXX> ": XX is the 8-bit sum of the reply up to that CR.
            unsigned sum = 0;
            for (size_t i = 0; i < at - 4; ++i)
                sum += static_cast<unsigned char>(reply[i]);
            if ((sum & 0xFF) == static_cast<unsigned>(value)) {
                m_checksumVerified.store(true);
                m_replyEnd = m_replyStart + at - 4;
                return true;
            }
        } else if (reply[at - 3] == '\r' && value != 0) {
            m_replyEnd = m_replyStart + at - 3;
            return true;
        }
    }
    return false;
}

bool CComPort::BeginReply()
{
    m_reply.clear();
    if (!IsOpen() || m_rxTag != kBufferTag) {
        MarkClosed();
        return false;
    }
    m_error.store(false);
    m_responding.store(true);
    EmptyRxBuffer();
    m_lastRxBytes.clear();
    return true;
}

void CComPort::SearchReply(size_t received, std::string_view prompt, bool& echoFound, bool& promptFound)
{
    if (!echoFound)
        echoFound = FindEcho(received) || FindTooLongError(received);
    if (echoFound)
        promptFound = FindPrompt(received, prompt);
}

std::string_view CComPort::ReadReply(bool tolerant, CProgressLogDlg* progress, size_t maxLength, std::string_view prompt)
{
    if (!BeginReply())
        return {};
    const bool directLine = !IsModem() && !m_spaBusMode;
    const bool emptyCommand = IsEmptyCommand();
    const uint32_t limit = emptyCommand && directLine ? m_responseTimeout + kEmptyCommandExtraMs : m_messageTimeout;

    if (progress != nullptr) {
        progress->SetSubRange(0, 100);
        progress->SetSubPos(0);
    }

    const uint32_t start = TickCount();
    if (!WaitForData(m_responseTimeout, progress)) {
        if (!tolerant)
            m_error.store(true);
        return {};
    }
    RecordLongest(m_longestResponse, TicksSince(start));

    bool echoFound = false;
    bool promptFound = false;
    size_t received = 0;
    uint32_t last = TickCount();
    while (!(echoFound && promptFound)) {
        if (progress != nullptr && progress->IsCancelled()) {
            m_cancel.store(true);
            return {};
        }
        if (m_abort.load()) {
            if (IsOpen())
                m_cancel.store(true);
            m_silenceTimeout = 0;
            return {};
        }
        if (!IsOpen() || TicksElapsed(start, limit) || TicksElapsed(last, m_silenceTimeout))
            break;
        const size_t room = kRxAreaSize - received;
        if (room == 0)
            break;
        const int n = ReadSome(m_rxBuffer.data() + received, room, kPollSliceMs);
        if (n <= 0) {
            PumpOneMessage();
            continue;
        }
        received += static_cast<size_t>(n);
        m_rxBuffer[received] = '\0';
        SearchReply(received, prompt, echoFound, promptFound);
        RecordLongest(m_longestSilence, TicksSince(last));
        last = TickCount();
        if (progress != nullptr && limit > 0)
            progress->SetSubPos(static_cast<int>(std::min<uint64_t>(100, uint64_t{TicksSince(start)} * 100 / limit)));
    }
    RecordLongest(m_longestMessage, TicksSince(start));
    if (emptyCommand && promptFound) {
        EmptyRxBuffer();
        return {};
    }
    return FinishReply(tolerant, progress, maxLength, received, echoFound, promptFound, true);
}

std::string_view CComPort::FinishReply(bool tolerant, CProgressLogDlg* progress, size_t maxLength, size_t received,
                                       bool echoFound, bool promptFound, bool cutIsError)
{
    SaveLastRxBytes(received);
    if ((!echoFound || !promptFound) && m_settings.dumpsEnabled)
        WriteDumpFile(progress, promptFound, echoFound ? std::optional<size_t>(m_replyStart + 2) : std::nullopt);

    const size_t from = echoFound ? m_replyStart : 0;
    const size_t to = promptFound ? m_replyEnd : received;
    m_reply.assign(m_rxBuffer.data() + from, to - from);
    if (maxLength > 0 && m_reply.size() >= maxLength) {
        m_reply.resize(maxLength - 1);
        if (cutIsError)
            m_error.store(true);
    }
    bool usable = echoFound && promptFound;
    if (usable) {
        m_reply.erase(0, std::min(m_reply.find_first_not_of("\r\n"), m_reply.size()));
        if (m_legacyCharset)
            DeviceTextToUtf8(m_reply);
        RepairUtf8(m_reply);
        usable = IsPrintableReply(m_reply, false);
    }
    if (!usable && !tolerant) {
        m_error.store(true);
        Purge();
        m_reply.clear();
        return {};
    }
    return m_reply;
}

int CComPort::ReadLine(char* buffer, size_t size, CProgressLogDlg* progress)
{
    if (!m_spaBusMode) {
        const int length = ReadLineRaw(buffer, size, progress);
        return length > 0 ? length : 0;
    }
    return SpaReadLine(buffer, size, progress);
}

int CComPort::TextTransact(std::string_view command, std::string_view& reply, std::optional<std::string_view> prompt,
                           CProgressLogDlg* progress, size_t maxLength, std::string& retryText)
{
    reply = {};
    if (!WriteCommand(command)) {
        if (!IsOpen())
            return kTransactNotOpen;
        retryText = TextOf(kWriteErrorRetry, progress);
        return kAttemptNotWritten;
    }
    if (!prompt) {
        m_error.store(false);
        return kTransactDone;
    }
    reply = ReadReply(false, progress, maxLength, *prompt);
    if (m_traceOn)
        TraceLine("RX", reply);
    if (m_abort.load() || !IsOpen() || m_cancel.load() || (progress != nullptr && progress->IsCancelled())) {
        if (m_abort.load() || (progress != nullptr && progress->IsCancelled()))
            m_cancel.store(true);
        return kTransactCancelled;
    }
    if (!m_error.load())
        return kTransactDone;
    if (m_lastRxBytes.empty()) {
        retryText = TextOf(kNoResponseRetry, progress);
        return kTransactNoResponse;
    }
    if (m_verboseTrace && progress != nullptr) {
        std::string sent(command);
        m_passwordMask.ApplyToOutgoing(sent);
        progress->AddLine("Tx:" + Visible(sent));
    }
    if (progress != nullptr) {
        progress->AddLine(TextOf(kTimeout, progress));
        progress->AddLine(TextOf(kLastReceived, progress));
        progress->AddLine("\"" + Visible(m_lastRxBytes) + "\"");
    }
    retryText = TextOf(kRetry, progress);
    return kTransactNoResponse;
}

int CComPort::Transact(std::string_view command, std::string* reply, std::optional<std::string_view> prompt, bool retry,
                       CProgressLogDlg* progress, size_t maxLength)
{
    if (reply != nullptr)
        reply->clear();
    if (!IsOpen()) {
        MarkClosed();
        return kTransactNotOpen;
    }
    if (IsUnavailableItem(command))
        return kTransactRefused;
    if ((m_error.load() && !m_responding.load()) || m_cancel.load())
        return kTransactNoResponse;
    if (m_abort.load()) {
        m_cancel.store(true);
        m_silenceTimeout = 0;
        return kTransactCancelled;
    }
    m_failure.store(false);
    m_error.store(false);
    m_responding.store(true);

    m_command.assign(command);
    if (m_command.find('$') != std::string::npos) {
        // No caller sends longer escaped commands; one that did would go out half-unescaped.
        if (m_command.size() > kLongestEscapedCommand)
            return kTransactRefused;
        UnescapeHex(m_command);
    }
    const int attempts = retry ? kRetryAttempts : kTextAttempts;
    if (m_traceOn)
        TraceLine("TX", m_command);

    enum class Last { None, DeviceError, TooLong } last = Last::None;
    std::string retryText;
    std::string_view answer;
    int attempt = 0;
    for (; attempt < attempts; ++attempt) {
        if (m_abort.load() || m_cancel.load() || !IsOpen())
            return kTransactCancelled;
        if (progress != nullptr && progress->IsCancelled()) {
            m_cancel.store(true);
            return kTransactCancelled;
        }
        if (attempt > 0 && progress != nullptr && !retryText.empty()) {
            Purge();
            char counter[32];
            std::snprintf(counter, sizeof counter, " (%d/%d)", attempt, kRetryAttempts - 1);
            progress->AddLine(retryText + counter);
        }
        retryText.clear();
        last = Last::None;
        const int result = m_spaBusMode ? SpaTransact(m_command, answer, prompt, progress, maxLength, retryText)
                                         : TextTransact(m_command, answer, prompt, progress, maxLength, retryText);
        if (result == kTransactCancelled || result == kTransactNotOpen)
            return result;
        if (result == kAttemptTooLong) {
            answer = {};
            m_failure.store(true);
            last = Last::TooLong;
            continue;
        }
        if (result != kTransactDone)
            continue;
        if (answer.find("!! ") == std::string_view::npos || IsEmptyCommand()) {
            if (IsEmptyCommand() && answer.find("!! ") != std::string_view::npos)
                answer = {};
            break;
        }
        // The device reported an error. Its own texts are matched whole, whether or not the relay
        // ends its last line before the prompt.
        Purge();
        m_failure.store(true);
        const std::string_view error = answer.substr(0, answer.find_last_not_of("\r\n") + 1);
        if (error == kIllegalParameter) {
            AddUnavailableItem(command);
            Log(progress, Quoted(LoggedCommand(), " not available"));
            return kTransactRefused;
        }
        if (answer.find(kTooLongLine) != std::string_view::npos) {
            Log(progress, "ERROR: Too long command line!!");
            return kTransactRefused;
        }
        if (error == kCannotWrite) {
            Log(progress, Quoted(LoggedCommand(), TextOf(kFailed, progress)));
            return kTransactRefused;
        }
        LogErrorLines(answer, progress);
        retryText = TextOf(kDeviceErrorRetry, progress);
        last = Last::DeviceError;
    }

    if (attempt == attempts) {
        switch (last) {
        case Last::DeviceError:
            m_failure.store(true);
            Log(progress, Quoted(LoggedCommand(), TextOf(kFailed, progress)));
            return kTransactRefused;
        case Last::TooLong:
            m_failure.store(true);
            m_error.store(true);
            m_responding.store(false);
            Log(progress, Quoted(LoggedCommand(), TextOf(kFailed, progress)));
            return kTransactRefused;
        case Last::None:
            break;
        }
        if (!m_error.load()) {
            m_responding.store(false);
            return kTransactNotOpen;
        }
        if (progress != nullptr)
            progress->AddStatusLine(ProgressStatus::kCommError);
        if (IsEmptyCommand())
            return kTransactNoResponse;
        const bool alive = CheckAlive(false, progress);
        m_responding.store(alive);
        return alive ? kTransactRefused : kTransactNoResponse;
    }

    if (reply != nullptr) {
        reply->assign(answer);
        StripInfoLines(*reply);
    }
    if (attempt == 0)
        return kTransactDone;
    if (progress != nullptr)
        progress->AddStatusLine(ProgressStatus::kOk);
    return kTransactRetried;
}

void CComPort::LogErrorLines(std::string_view reply, CProgressLogDlg* progress)
{
    if (progress == nullptr)
        return;
    for (size_t at = reply.find("!! "); at != std::string_view::npos; at = reply.find("!! ", at + 1)) {
        const size_t end = std::min(reply.find_first_of("\r\n", at), reply.size());
        if (end - at < kLongestLoggedErrorLine) {
            // A device may quote the value it refused, and that value may be a password.
            std::string line(reply.substr(at, end - at));
            m_passwordMask.Apply(line);
            progress->AddLine(line);
        }
    }
}

std::string CComPort::LoggedCommand() const
{
    std::string command = m_command;
    m_passwordMask.Apply(command);
    return command;
}

int CComPort::Command(std::string_view command, std::u16string* reply, std::optional<std::string_view> prompt, bool retry,
                      CProgressLogDlg* progress, size_t maxLength)
{
    if (reply != nullptr)
        reply->clear();
    if (maxLength == 0 || maxLength > kRxAreaSize)
        maxLength = kRxAreaSize;
    if (reply == nullptr)
        return Transact(command, nullptr, prompt, retry, progress, maxLength);
    std::string text;
    const int result = Transact(command, &text, prompt, retry, progress, maxLength);
    // Without the 32000-character limit of Utf8ToString: whole item tables come this way.
    *reply = Utf8ToUtf16(text);
    return result;
}

bool CComPort::CheckAlive(bool showMessage, CProgressLogDlg* progress)
{
    if (m_abort.load()) {
        m_cancel.store(true);
        return false;
    }
    if (!IsOpen())
        return false;
    if (BytesWaiting() > 0) {
        // Already talking: alive once the line is quiet.
        const uint32_t start = TickCount();
        do {
            Purge();
            if (!PumpWhileWaiting(kBusyLookMs, progress))
                return false;
        } while (BytesWaiting() > 0 && !TicksElapsed(start, m_messageTimeout));
        return true;
    }
    Purge();
    if (m_settings.presumeAlive)
        return true;
    m_failure.store(false);
    m_error.store(false);
    m_responding.store(true);
    if (m_spaBusMode) {
        std::string type;
        return SpaRead(type, progress, 0, "F", 1) && !type.empty();
    }

    std::string reply;
    const int result = Transact("", &reply, kStandardPrompt, false, progress, kAliveReplyLimit);
    const bool marked = reply.find("** ") != std::string::npos || reply.find("!! ") != std::string::npos;
    const auto tell = [&](const char* text) {
        if (showMessage)
            IHost::Current().ShowSystemMessage(text, "Communication failure", SystemIcon::Warning);
    };
    if (result == kTransactDone || result == kTransactRetried) {
        if (reply.empty() || marked)
            return true;
        tell("Device is busy");
        Purge();
        return false;
    }
    if (result == kTransactCancelled)
        return false;
    if (marked)
        return true;
    tell("Device is not responding");
    return false;
}

int CComPort::KeepAlive()
{
    if (GetIdleTime() <= kKeepAliveIdleMs)
        return 1;
    if (!CheckAlive(true, nullptr))
        return 0;
    SendPassword();
    return 1;
}

// --- SPA-bus framing ------------------------------------------------------------------------

namespace {

constexpr size_t kSpaAnswerLineSize = 256;
// A data reply carries one whole line of the device's text output, as long as an item value.
constexpr size_t kSpaDataLineSize = 8192;
constexpr size_t kLongestSpaSetCommand = 1024;
constexpr int kSpaFirstEmptyReads = 200;
constexpr int kSpaLaterEmptyReads = 40;
constexpr int kSpaEmptyLinesBeforeFailure = 40;
constexpr uint32_t kSpaEmptyDataPumpMs = 10;
constexpr uint32_t kSpaNackPauseMs = 1000;
constexpr std::string_view kSpaEnd = "[END]";

constexpr Twin kNackRetry{"NACK -> RETRYING", "NACK -> YRITETÄÄN UUDESTAAN"};
constexpr Twin kTransferErrorRetry{"COMMUNICATION ERROR -> RETRYING", "SIIRTO VIRHE -> YRITETÄÄN UUDESTAAN"};

std::string WithSpaChecksum(std::string message)
{
    char checksum[8];
    std::snprintf(checksum, sizeof checksum, "%02X\r", CComPort::SpaChecksum(message));
    return message + checksum;
}

} // namespace

uint8_t CComPort::SpaChecksum(std::string_view message)
{
    uint8_t sum = 0;
    for (char c : message) {
        if (c != '\r' && c != '\n' && c != '&')
            sum ^= static_cast<uint8_t>(c);
    }
    return sum & 0x7F;
}

void CComPort::SetSpaBusMode(int32_t slaveAddress, uint32_t timeoutMs)
{
    m_spaBusMode = true;
    m_spaAddress = slaveAddress;
    m_silenceTimeout = timeoutMs;
    m_messageTimeout = timeoutMs * 50;
    m_responseTimeout = m_settings.responseTimeoutMs;
}

bool CComPort::ReadSpaLine(std::string& line, CProgressLogDlg* progress, size_t size)
{
    line.resize(size);
    const int length = ReadLineRaw(line.data(), size, progress);
    line.resize(length > 0 ? static_cast<size_t>(length) : 0);
    return length > 0;
}

bool CComPort::SpaRead(std::string& data, CProgressLogDlg* progress, int channel, std::string_view category, int number)
{
    data.clear();
    if (!IsOpen()) {
        MarkClosed();
        return false;
    }
    if (!m_spaBusMode)
        return false;
    if (!PumpWhileWaiting(m_transmitDelay, progress))
        return false;
    char head[64];
    std::snprintf(head, sizeof head, ">%dR%d%.*s%d:", m_spaAddress, channel, static_cast<int>(category.size()),
                  category.data(), number);
    const std::string request = WithSpaChecksum(head);
    if (!WriteRaw(request.data(), request.size()))
        return false;

    const auto fail = [this] {
        m_error.store(true);
        return false;
    };
    char first = '\0';
    if (ReadBytes(&first, 1, 0, progress) != 1)
        return fail();
    std::string line;
    if (first == '>' && !ReadSpaLine(line, progress, kSpaDataLineSize))  // our request, echoed by the bus
        return fail();
    if (first != '>' && first != '\n')
        return fail();
    if (!ReadSpaLine(line, progress, kSpaDataLineSize))
        return fail();

    // "<" address ... "D:" data ":" checksum
    int address = -1;
    if (line.size() < 2 || line[0] != '<' || std::sscanf(line.c_str() + 1, "%d", &address) != 1 || address != m_spaAddress)
        return fail();
    const size_t dataStart = line.find("D:");
    if (dataStart == std::string::npos || line.size() < 3 || line[line.size() - 3] != ':')
        return fail();
    const int high = HexDigit(line[line.size() - 2]);
    const int low = HexDigit(line[line.size() - 1]);
    const std::string_view covered = std::string_view(line).substr(0, line.size() - 2);
    if (high < 0 || low < 0 || ((high * 16 + low) & 0x7F) != SpaChecksum(covered)) {
        if (progress != nullptr)
            progress->AddError("CRC ERROR");
        return fail();
    }
    const size_t dataEnd = line.size() - 3;
    if (dataStart + 2 > dataEnd)
        return fail();
    data = line.substr(dataStart + 2, dataEnd - dataStart - 2);
    if (data.empty())
        PumpWhileWaiting(kSpaEmptyDataPumpMs, progress);
    UnescapeHex(data);
    return true;
}

bool CComPort::SpaWrite(std::string_view data, CProgressLogDlg* progress, int channel, std::string_view category, int number)
{
    Purge();
    if (!IsOpen() || !PumpWhileWaiting(m_transmitDelay, progress))
        return false;
    char head[64];
    std::snprintf(head, sizeof head, ">%dW%d%.*s%d:", m_spaAddress, channel, static_cast<int>(category.size()),
                  category.data(), number);
    const std::string request = WithSpaChecksum(head + std::string(data) + ":");
    Purge();
    if (!WriteRaw(request.data(), request.size()))
        return false;
    if (m_traceOn)
        TraceLine("", request);

    // The answer begins with a line feed, so the first line read is usually empty.
    std::string answer;
    if (!ReadSpaLine(answer, progress, kSpaAnswerLineSize) &&
        (m_cancel.load() || !ReadSpaLine(answer, progress, kSpaAnswerLineSize)))
        return false;
    if (answer.starts_with(">") && !ReadSpaLine(answer, progress, kSpaAnswerLineSize))
        return false;
    if (m_traceOn)
        TraceLine("", answer);
    return answer.find("A:") != std::string::npos;
}

bool CComPort::SpaReadText(std::string& line, CProgressLogDlg* progress)
{
    if (SpaRead(line, progress, 0, "M", 1))
        return true;
    m_error.store(false);
    return SpaRead(line, progress, 0, "M", 2);
}

bool CComPort::SpaFlushText(CProgressLogDlg* progress, std::vector<std::string>* lines)
{
    const uint32_t start = TickCount();
    std::string line;
    while (!TicksElapsed(start, m_settings.silenceTimeoutMs)) {
        if (CheckStop(progress) != Stop::None || !IsOpen() || m_cancel.load())
            return false;
        if (!SpaReadText(line, progress))
            continue;
        if (line.find(kSpaEnd) != std::string::npos)
            return true;
        if (lines != nullptr && !line.empty())
            lines->push_back(line);
    }
    return false;
}

int CComPort::SpaReadLine(char* buffer, size_t size, CProgressLogDlg* progress)
{
    if (m_abort.load()) {
        m_cancel.store(true);
        return 0;
    }
    if (!IsOpen() || buffer == nullptr || size == 0)
        return 0;
    buffer[0] = '\0';
    std::string line;
    for (int empty = 0;; ++empty) {
        if (empty >= kSpaEmptyLinesBeforeFailure)
            m_failure.store(true);
        if (m_failure.load() || m_error.load() || m_abort.load() || m_cancel.load())
            return 0;
        SpaReadText(line, progress);
        if (m_failure.load() || m_error.load() || m_abort.load() || m_cancel.load() || line == kSpaEnd)
            return 0;
        if (!line.empty())
            break;
    }
    if (m_legacyCharset)
        DeviceTextToUtf8(line);
    if (line.size() >= size) {
        m_failure.store(true);
        return 0;
    }
    std::memcpy(buffer, line.data(), line.size());
    buffer[line.size()] = '\0';
    return static_cast<int>(line.size());
}

int CComPort::SpaTransact(std::string_view command, std::string_view& reply, std::optional<std::string_view> prompt,
                          CProgressLogDlg* progress, size_t maxLength, std::string& retryText)
{
    reply = {};
    m_spaReply.clear();
    if (!IsOpen())
        return kTransactNotOpen;
    std::string sent(command);
    if (sent.starts_with("s")) {
        if (sent.size() >= kLongestSpaSetCommand)
            return kTransactNoResponse;
        EscapeSpecialChars(sent);
    }
    if (!SpaWrite(sent, progress, 0, "M", 1)) {
        if (m_cancel.load())
            return kTransactCancelled;
        if (CheckStop(progress) != Stop::None)
            return kTransactCancelled;
        retryText = TextOf(kNackRetry, progress);
        SpaFlushText(progress);
        PumpWhileWaiting(kSpaNackPauseMs, progress);
        return kAttemptNotWritten;
    }
    if (!prompt)
        return kTransactDone;

    int emptyLeft = kSpaFirstEmptyReads;
    std::string line;
    for (;;) {
        SpaReadText(line, progress);
        if (m_traceOn && !line.empty())
            TraceLine("", line);
        if (CheckStop(progress) != Stop::None || !IsOpen())
            return kTransactCancelled;
        if (m_failure.load() || m_error.load()) {
            retryText = TextOf(kTransferErrorRetry, progress);
            SpaFlushText(progress);
            return kTransactNoResponse;
        }
        if (line.empty()) {
            if (--emptyLeft > 0)
                continue;
            Log(progress, TextOf(kTimeout, progress));
            m_failure.store(true);
            return kTransactRefused;
        }
        emptyLeft = kSpaLaterEmptyReads;
        if (line.find(kSpaEnd) != std::string::npos)
            break;
        if (!m_spaReply.empty())
            m_spaReply += "\r\n";
        m_spaReply += line;
    }
    if (m_legacyCharset)
        DeviceTextToUtf8(m_spaReply);
    if (maxLength > 0 && m_spaReply.size() >= maxLength) {
        m_spaReply.resize(maxLength - 1);
        m_error.store(true);
        reply = m_spaReply;
        return kAttemptTooLong;
    }
    reply = m_spaReply;
    return kTransactDone;
}

// --- Item and device commands ---------------------------------------------------------------

namespace {

constexpr size_t kSmallestItemBuffer = 6;
constexpr size_t kLongestGetName = 123;
constexpr size_t kLongestSetCommand = 250;   // name and value together stay below this
constexpr size_t kSetReplyLimit = 60;
constexpr size_t kLongestWideValue = 96;     // bytes of the UTF-8 form
constexpr size_t kVerifyReadSize = 96;
constexpr int kVerifyWrites = 4;
constexpr size_t kLongestMultiSetLine = 85;
constexpr size_t kMultiSetReplyLimit = 700;
constexpr std::string_view kMultiSetProbeItem = "LCDButtons";
constexpr size_t kIdentifyReplyLimit = 4094;
constexpr size_t kTypeReplyLimit = 510;
constexpr size_t kSerialReplyLimit = 511;
constexpr size_t kLongestLevelValue = 128;
constexpr int kLevelChoices = 4;
constexpr size_t kDocSerialWidth = 15;
constexpr size_t kDocTypeWidth = 220;
constexpr size_t kIdentityItemWidth = 32;
constexpr uint32_t kNetworkResetPumpMs = 1000;
constexpr uint32_t kSerialResetPumpMs = 10;
constexpr uint32_t kEmptyLinePumpMs = 1000;
constexpr uint32_t kLargestAddress = 0x1000000;
constexpr int kLargestDump = 1024;
constexpr int kDumpChunk = 16;
constexpr int kMemoryChunk = 26;
constexpr int kMemoryWordChunk = 256;
constexpr size_t kMemoryReplyLimit = 60;

constexpr MessageCode kWrongSerialCode = 11;
constexpr MessageCode kWrongDeviceCode = 12;

constexpr std::string_view kLoginUser = "Zolt";
constexpr std::string_view kLoginApplication = "Zoltcfg 2.2.213";
constexpr std::string_view kLoginPrompt = ":";
constexpr uint32_t kSpaLoginPauseMs = 5000;
constexpr std::string_view kLoginDone = "OK";

// Model names in the answer to "v", searched in this order, and their family codes.
struct Family {
    std::string_view model;
    std::string_view code;
};
constexpr Family kFamilies[] = {
    {"QN471", "K9"},       {"ZOLT K9", "K9"},         {"TQ K9", "K9"},           {"QN418", "14"},
    {"ZOLT 14", "14"},     {"ZEB 8HMk", "ZEB"},       {"ZOLT 812", "812"},       {"ZOLT 8XX", "8XX"},
    {"KALDORA T7U", "T7U"}, {"KALDORA T7X", "T7X"},
};

// Firmware that knows no login dialogue.
constexpr std::string_view kNoLoginVersions[] = {"V5.", "V4.", "V3."};

constexpr Twin kIllegalRange{"ILLEGAL RANGE", "VIRHEELLINEN RANGE"};
constexpr Twin kIllegalDescription{"ILLEGAL DESCRIPTION", "VIRHEELLINEN DESCRIPTION"};
constexpr Twin kIllegalLength{"ILLEGAL LENGTH", "VIRHEELLINEN LENGTH"};
constexpr Twin kIllegalAccess{"ILLEGAL ACCESS", "VIRHEELLINEN ACCESS"};
constexpr Twin kIllegalUnit{"ILLEGAL UNIT - IGNORED", "VIRHEELLINEN UNIT - OHITETAAN"};
constexpr Twin kIllegalLabel{"ILLEGAL LABEL - IGNORED", "VIRHEELLINEN LABEL - OHITETAAN"};

bool Succeeded(int result)
{
    return result == kTransactDone || result == kTransactRetried;
}

std::string_view FirstLine(std::string_view text)
{
    return text.substr(0, text.find_first_of("\r\n"));
}

std::string Unquoted(std::string_view text)
{
    std::string value(text);
    UnquoteA(value);
    return value;
}

// The choices of an ENUM format text, as the device lists them after "ENUM ".
std::vector<std::string> EnumChoices(std::string_view range)
{
    std::vector<std::string> choices;
    std::string_view rest = range.substr(std::min<size_t>(5, range.size()));
    while (!rest.empty()) {
        std::string token;
        const size_t next = NextTokenA(rest, token);
        if (!token.empty())
            choices.push_back(std::move(token));
        if (next == std::string_view::npos)
            break;
        rest = rest.substr(next);
    }
    return choices;
}

// A whole decimal number and nothing else.
std::optional<long> DecimalNumber(std::string_view text)
{
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

} // namespace

bool CComPort::FailClosed()
{
    if (IsOpen())
        return false;
    MarkClosed();
    return true;
}

// After a failed command: may it be sent once more?
bool CComPort::CanRepeat() const
{
    return !m_cancel.load() && !(m_error.load() && !m_responding.load());
}

bool CComPort::SendWithRepeat(const std::string& command, size_t maxLength, CProgressLogDlg* progress)
{
    if (Succeeded(Transact(command, nullptr, kStandardPrompt, false, progress, maxLength)))
        return true;
    if (!CanRepeat())
        return false;
    m_error.store(false);
    return Succeeded(Transact(command, nullptr, kStandardPrompt, false, progress, maxLength));
}

int CComPort::GetItem(std::string_view name, std::string& value, size_t size, CProgressLogDlg* progress)
{
    value.clear();
    if (FailClosed() || size < kSmallestItemBuffer || name.size() > kLongestGetName)
        return 0;
    const int result = Transact("g " + std::string(name), &value, kStandardPrompt, false, progress, size - 3);
    return Succeeded(result) ? 1 : 0;
}

int CComPort::SetItem(std::string_view name, std::string_view value, CProgressLogDlg* progress)
{
    if (FailClosed() || name.size() + value.size() >= kLongestSetCommand)
        return 0;
    std::string text = value.empty() ? std::string(" ") : std::string(value);
    QuoteIfNeededA(text);
    return SendWithRepeat("s " + std::string(name) + "=" + text, kSetReplyLimit, progress) ? 1 : 0;
}

int CComPort::SetItemW(std::string_view name, std::u16string_view value, CProgressLogDlg* progress)
{
    const std::string text = Utf16ToUtf8(value);
    if (FailClosed() || text.size() >= kLongestWideValue)
        return 0;
    return SetItem(name, text, progress);
}

int CComPort::SetItemVerified(std::string_view name, std::string_view value, CProgressLogDlg* progress)
{
    if (FailClosed())
        return 0;
    const bool numberFormat = value.find('.') != std::string_view::npos;
    int writes = 0;
    for (;;) {
        std::string current;
        if (GetItem(name, current, kVerifyReadSize, progress) == 0) {
            if (!CanRepeat())
                return 0;
            m_error.store(false);
            if (GetItem(name, current, kVerifyReadSize, progress) == 0)
                return 0;
        }
        current.resize(std::min(current.find('\r'), current.size()));
        if (current == value)
            return writes == 0 ? 1 : 2;
        if (SetItem(name, value, progress) == 0)
            return 0;
        // Number formats differ between what is written and what is read back.
        if (++writes == kVerifyWrites || current == "-" || numberFormat || current.find('.') != std::string::npos)
            return 2;
    }
}

int CComPort::SetItemVerifiedW(std::string_view name, std::u16string_view value, CProgressLogDlg* progress)
{
    const std::string text = Utf16ToUtf8(value);
    if (FailClosed() || text.size() >= kLongestWideValue)
        return 0;
    return SetItemVerified(name, text, progress);
}

int CComPort::SetMultiple(std::string_view name, int first, const std::vector<std::string>& values,
                          CProgressLogDlg* progress)
{
    if (FailClosed() || name.empty() || values.empty() || !m_multiSetSupported)
        return 0;
    std::string line = "sm " + std::string(name) + "[" + std::to_string(first) + "]=";
    int count = 0;
    for (const std::string& value : values) {
        std::string text = value;
        QuoteIfNeededA(text);
        if (text.empty())
            return 0;
        if (line.size() + text.size() > kLongestMultiSetLine)
            break;
        if (count > 0)
            line += ';';
        line += text;
        ++count;
    }
    if (count == 0)
        return 0;
    std::string reply;
    int result = Transact(line, &reply, kStandardPrompt, false, progress, kMultiSetReplyLimit);
    if (!Succeeded(result)) {
        m_error.store(false);
        result = Transact(line, &reply, kStandardPrompt, false, progress, kMultiSetReplyLimit);
        if (!Succeeded(result))
            return 0;
    }
    if (count > 1 && DecimalNumber(reply) != count)
        return 0;
    return count;
}

bool CComPort::DetectSetMultiple()
{
    m_multiSetSupported = true;
    m_multiSetSupportedCopy = true;
    if (SetMultiple(kMultiSetProbeItem, 0, {"0"}, nullptr) != 0)
        return true;
    m_multiSetSupported = false;
    m_multiSetSupportedCopy = false;
    // A device without "sm" is no failing device.
    m_responding.store(true);
    m_error.store(false);
    m_failure.store(false);
    return false;
}

bool CComPort::ReadItemDescription(std::string_view name, ItemDescription& record, CProgressLogDlg* progress)
{
    if (FailClosed())
        return false;
    std::string reply;
    const int result = Transact("? " + std::string(name), &reply, kStandardPrompt, true, progress, kRxAreaSize);
    if (!Succeeded(result))
        return false;
    return ParseItemDescription(name, reply, record, progress);
}

bool CComPort::ParseItemDescription(std::string_view name, std::string_view reply, ItemDescription& record,
                                    CProgressLogDlg* progress)
{
    record.Clear();
    const auto fail = [&](const Twin& text) {
        m_failure.store(true);
        Log(progress, TextOf(text, progress));
        return false;
    };
    bool rangeGiven = false;
    int nextRangeLine = 0;
    size_t valueAt = std::string_view::npos;
    for (size_t at = 0; at < reply.size();) {
        const size_t end = std::min(reply.find("\r\n", at), reply.size());
        const std::string_view line = reply.substr(at, end - at);
        const size_t lineStart = at;
        at = end + 2;

        int number = 0;
        if (const size_t v = FindIndexedKeyValue(line, "RANGE", number); v != std::string_view::npos) {
            if (number != nextRangeLine) {
                m_failure.store(true);
                Log(progress, "RANGE LINE NUMBER ERROR");
                return false;
            }
            ++nextRangeLine;
            const std::string_view value = line.substr(v);
            const bool blank = record.range.empty() || record.range.back() == ' ' || record.range.back() == '\t';
            const size_t joined = record.range.size() + (value.empty() || blank ? 0 : 1) + value.size();
            // The join counts its blanks too, so that the text always fits its field.
            if (joined > ItemDescription::kRangeWidth || joined < ItemDescription::kShortestRange) {
                const bool commandItem = record.access.find("OpC") != std::string::npos ||
                                         record.access.find("CoC") != std::string::npos ||
                                         record.access.find("R C") != std::string::npos;
                if (!value.empty() || !commandItem)
                    return fail(kIllegalRange);
                record.range = "RANGE 0 0";
            } else if (!value.empty()) {
                if (!blank)
                    record.range += ' ';
                record.range.append(value);
            }
            rangeGiven = true;
        } else if (const size_t v = FindKeyValue(line, "DESCRIPTION:"); v != std::string_view::npos) {
            if (line.size() - v > ItemDescription::kDescriptionWidth)
                return fail(kIllegalDescription);
            record.description.assign(line.substr(v));
        } else if (const size_t v = FindKeyValue(line, "UNIT:"); v != std::string_view::npos) {
            if (line.size() - v > ItemDescription::kUnitWidth)
                Log(progress, TextOf(kIllegalUnit, progress));
            else
                record.unit.assign(line.substr(v));
        } else if (const size_t v = FindKeyValue(line, "LABEL:"); v != std::string_view::npos) {
            if (line.size() - v > ItemDescription::kLabelWidth)
                Log(progress, TextOf(kIllegalLabel, progress));
            else
                record.label.assign(line.substr(v));
        } else if (const size_t v = FindKeyValue(line, "LENGTH:"); v != std::string_view::npos) {
            const std::string_view value = line.substr(v);
            if (value.empty())
                return false;
            const auto length = DecimalNumber(value.substr(0, value.find_first_of(" \t")));
            if (!length || *length < 0 || *length > ItemDescription::kLongestLength)
                return fail(kIllegalLength);
            record.length = static_cast<int32_t>(*length);
        } else if (const size_t v = FindKeyValue(line, "ACCESS:"); v != std::string_view::npos) {
            const std::string_view value = line.substr(v);
            if (value.empty() || value.size() > ItemDescription::kAccessWidth)
                return fail(kIllegalAccess);
            record.access.assign(value);
            record.readOnly = value.front() == 'R';
        } else if (StartsWith(line, "VALUE:")) {
            valueAt = lineStart + 6;
            break;
        }
    }

    if (!rangeGiven) {
        if (progress == nullptr || record.length != 1)
            return false;
        Log(progress, "Could not get range for " + std::string(name));
        const int answer = IHost::Current().AskMessage(kRangeQuestionCode, 0,
                                             {Utf8ToUtf16(name), Utf8ToUtf16(record.description)});
        if (answer != kResultYes)
            return false;
        Log(progress, "Ignored");
        record.range = "STRING";
        record.length = 32;
    }
    if (valueAt == std::string_view::npos)
        return true;

    std::string_view value = reply.substr(valueAt);
    value.remove_prefix(std::min(value.find_first_not_of(' '), value.size()));
    if (value.empty()) {
        record.value = u" ";
        return true;
    }
    for (const std::string_view pointer : {"\r\nVALUE PNTR:", "\r\nDBITEM PNTR:"})
        value = value.substr(0, value.find(pointer));
    record.value = Utf8ToUtf16(Unquoted(value));
    UnescapeHexW(record.value);
    return true;
}

int CComPort::GetEnumIndex(std::string_view name, CProgressLogDlg* progress)
{
    ItemDescription record;
    if (!ReadItemDescription(name, record, progress) || !StartsWith(record.range, "ENUM "))
        return -1;
    const std::string value = Unquoted(FirstLine(Utf16ToUtf8(record.value)));
    const std::vector<std::string> choices = EnumChoices(record.range);
    const auto it = std::ranges::find(choices, value);
    return it == choices.end() ? -1 : static_cast<int>(it - choices.begin());
}

bool CComPort::EnumIndexIs4(std::string_view name, CProgressLogDlg* progress)
{
    return !name.empty() && GetEnumIndex(name, progress) == 4;
}

int CComPort::IsResetAllowed(CProgressLogDlg* progress)
{
    return GetEnumIndex("AllowReset", progress);
}

int CComPort::IdentifyFamily(CProgressLogDlg* progress, std::string* code)
{
    if (FailClosed())
        return 0;
    std::string reply;
    if (!Succeeded(Transact("v", &reply, kStandardPrompt, false, progress, kIdentifyReplyLimit)))
        return 0;
    for (const Family& family : kFamilies) {
        if (reply.find(family.model) != std::string::npos) {
            if (code != nullptr)
                code->assign(family.code);
            return 1;
        }
    }
    return 2;
}

bool CComPort::DetectLegacyCharset(CProgressLogDlg* progress)
{
    m_legacyCharset = IdentifyFamily(progress) == 2;
    return m_legacyCharset;
}

bool CComPort::Login(std::optional<std::string_view> password, CProgressLogDlg* progress)
{
    if (FailClosed())
        return false;
    if (password)
        CAccessState::Current().SetPassword(*password);
    const int family = IdentifyFamily(progress);
    if (family == 0)
        return false;
    if (family == 2) {
        std::string version;
        if (GetItem("PrgVersion", version, kVerifyReadSize, progress) != 0 &&
            std::ranges::any_of(kNoLoginVersions, [&](std::string_view v) { return StartsWith(version, v); }))
            return true;
    }
    if (m_spaBusMode)
        return SpaLogin(progress);

    std::string reply;
    const int result = Transact("login", &reply, kLoginPrompt, false, progress);
    Purge();
    return Succeeded(result) && AnswerLoginQuestions(reply, progress);
}

// The device asks for the user, the password and the application, each once; only its "OK" after
// the application counts as a login.
bool CComPort::AnswerLoginQuestions(std::string_view firstQuestion, CProgressLogDlg* progress)
{
    std::string question(firstQuestion);
    bool asked[3] = {};
    for (;;) {
        TrimTrailingBlanksA(question);
        int step = -1;
        std::string answer;
        if (question == "User") {
            step = 0;
            answer = kLoginUser;
        } else if (question == "Password") {
            step = 1;
            answer = CAccessState::Current().Password();
            if (answer.empty())
                answer = CAccessState::DefaultDevicePassword();
            MarkNextLineAsPassword();
        } else if (question == "Application") {
            step = 2;
            answer = kLoginApplication;
        }
        if (step < 0 || asked[step])
            return false;
        asked[step] = true;
        const std::string_view prompt = step == 2 ? kLoginDone : kLoginPrompt;
        if (!Succeeded(Transact(answer, &question, prompt, false, progress)))
            return false;
        if (step == 2)
            return true;
    }
}

// The login dialogue written into the text channel: accepted when every line was acknowledged and
// the device's answer to the application ended without an error line.
bool CComPort::SpaLogin(CProgressLogDlg* progress)
{
    const auto write = [&](std::string_view text) { return SpaWrite(text, progress, 0, "M", 1); };
    SpaFlushText(progress);
    if (!write("logout"))
        return false;
    SpaFlushText(progress);
    if (!write("login") || !PumpWhileWaiting(kSpaLoginPauseMs, progress))
        return false;
    if (!write(kLoginUser))
        return false;
    SpaFlushText(progress);
    std::string password = CAccessState::Current().Password();
    if (password.empty())
        password = CAccessState::DefaultDevicePassword();
    MarkNextLineAsPassword();
    if (!write(password))
        return false;
    SpaFlushText(progress);
    if (!write(kLoginApplication))
        return false;
    // No text is read after "login", so each answer is read one line later: first the question
    // that followed the password, then the device's answer to the application.
    SpaFlushText(progress);
    std::vector<std::string> answer;
    const bool ended = SpaFlushText(progress, &answer);
    return ended && std::ranges::none_of(answer, [](const std::string& line) { return line.find("!! ") != std::string::npos; });
}

bool CComPort::SendPasswordTo(std::string_view password)
{
    std::string item = CAccessState::Current().PasswordItem();
    if (item.empty()) {
        item = CAccessState::kDefaultPasswordItem;
        CAccessState::Current().SetPasswordItem(item);
    }
    m_passwordMask.AddPasswordItem(item);
    const std::string command = "s " + item + "=" + std::string(password);
    return Succeeded(Transact(command, nullptr, kStandardPrompt, false, nullptr));
}

int CComPort::SendPassword(std::optional<std::string_view> password)
{
    if (FailClosed())
        return 0;
    if (password && password->size() <= CAccessState::kLongestPassword)
        CAccessState::Current().SetPassword(*password);
    const std::string current = CAccessState::Current().Password();
    if (current.empty())
        return SendDefaultPassword();
    return SendPasswordTo(current) ? 1 : 0;
}

int CComPort::SendDefaultPassword()
{
    if (FailClosed())
        return 0;
    return SendPasswordTo(CAccessState::DefaultDevicePassword()) ? 1 : 0;
}

int CComPort::SendCalibrationPassword(CProgressLogDlg* progress)
{
    return SetItem(CAccessState::kDefaultPasswordItem, CAccessState::CalibrationPassword(), progress);
}

bool CComPort::CheckAccessLevel()
{
    ItemDescription record;
    if (!ReadItemDescription("AccessLevel", record, nullptr) || !StartsWith(record.range, "ENUM "))
        return false;
    const std::vector<std::string> choices = EnumChoices(record.range);
    if (choices.size() < kLevelChoices)
        return false;
    const int level = CAccessState::Current().Level();
    if (level < kAccessUser || level > kAccessConfigurator)
        return false;
    const std::string value = Unquoted(Utf16ToUtf8(record.value));
    return value.size() < kLongestLevelValue && value == choices[static_cast<size_t>(level - kAccessUser)];
}

bool CComPort::EnsureAccessLevel(CProgressLogDlg* progress)
{
    if (CheckAccessLevel())
        return true;
    if (m_spaBusMode && !SpaFlushText(progress))
        return false;
    Purge();
    // A serial device that does not take the password may have come back at another rate.
    if (SendPassword() == 0) {
        if (GetPortType() != kPortTypeSerial)
            return false;
        FindDeviceBaudRate(progress);
        if (SendPassword() == 0)
            return false;
    }
    Login(std::nullopt, nullptr);
    return CheckAccessLevel();
}

void CComPort::SetDocumentIdentity(std::u16string_view deviceType, std::u16string_view serialNumber,
                                   std::string_view typeItem, std::string_view serialItem)
{
    m_docDeviceType.assign(deviceType.substr(0, std::min(deviceType.size(), kDocTypeWidth)));
    m_docSerialNumber.assign(serialNumber.substr(0, std::min(serialNumber.size(), kDocSerialWidth)));
    m_typeItemName = CutToWidth(typeItem, kIdentityItemWidth);
    m_serialItemName = CutToWidth(serialItem, kIdentityItemWidth);
}

void CComPort::ClearDeviceIdentity()
{
    m_docDeviceType.clear();
    m_docSerialNumber.clear();
    m_typeItemName.clear();
    m_serialItemName.clear();
    m_identityConfirmed = false;
}

int CComPort::ReadIdentityItem(const std::string& item, std::string& value, size_t limit, CProgressLogDlg* progress)
{
    return Transact("g " + item, &value, kStandardPrompt, true, progress, limit);
}

// Asks whether to connect to another device than the document's. Only Yes goes on: No, and
// closing the box in any other way, stop the connection.
bool CComPort::ConfirmOtherDevice(int code, const std::vector<std::u16string>& texts)
{
    const std::vector<MessageArg> args(texts.begin(), texts.end());
    if (IHost::Current().AskMessage(code, 0, args) == kResultYes) {
        m_identityConfirmed = true;
        return true;
    }
    MarkClosed();
    return false;
}

int CComPort::CheckDeviceIdentity(CProgressLogDlg* progress)
{
    if (m_identityConfirmed)
        return 1;
    if (FailClosed())
        return 0;
    m_identityMismatch = false;
    if (!m_typeItemName.empty() && !m_docDeviceType.empty()) {
        std::string type;
        if (!Succeeded(ReadIdentityItem(m_typeItemName, type, kTypeReplyLimit, progress)))
            return 0;
        const std::u16string deviceType = Utf8ToUtf16(type);
        if (deviceType != m_docDeviceType) {
            m_identityMismatch = true;
            return ConfirmOtherDevice(kWrongDeviceCode, {m_docDeviceType, deviceType}) ? 1 : 0;
        }
    }
    if (!m_serialItemName.empty() && !m_docSerialNumber.empty()) {
        std::string serial;
        if (!Succeeded(ReadIdentityItem(m_serialItemName, serial, kSerialReplyLimit, progress)))
            return 0;
        const std::u16string deviceSerial = Utf8ToUtf16(serial);
        if (deviceSerial != m_docSerialNumber) {
            m_identityMismatch = true;
            return ConfirmOtherDevice(kWrongSerialCode, {m_docDeviceType, m_docSerialNumber, m_docDeviceType, deviceSerial})
                       ? 1
                       : 0;
        }
    }
    return 1;
}

int CComPort::ResetDevice(CProgressLogDlg* progress)
{
    const int result = Transact("reset", nullptr, std::nullopt, false, progress);
    if (GetPortType() == kPortTypeNetwork) {
        platform::PumpFor(kNetworkResetPumpMs);
    } else {
        if (IsOpen())
            m_line.Drain();
        platform::PumpFor(kSerialResetPumpMs);
    }
    return result;
}

void CComPort::SendEmptyLine()
{
    WriteCommand("");
    platform::PumpFor(kEmptyLinePumpMs);
    Purge();
}

int CComPort::DumpMemory(uint8_t* buffer, uint32_t address, int count, CProgressLogDlg* progress)
{
    if (FailClosed() || address >= kLargestAddress || count < 1 || count > kLargestDump || buffer == nullptr)
        return 0;
    while (count > 0) {
        const int chunk = std::min(count, kDumpChunk);
        char command[48];
        std::snprintf(command, sizeof command, "dump bytes %lX %d", static_cast<unsigned long>(address), chunk);
        std::string reply;
        if (!Succeeded(Transact(command, &reply, kStandardPrompt, true, progress)))
            return 0;
        if (progress != nullptr && progress->IsCancelled()) {
            m_cancel.store(true);
            return 0;
        }
        // "AAAAAA: hh hh ...": the bytes three characters apart behind the ": ".
        const size_t colon = reply.find(": ", 3);
        if (colon == std::string::npos)
            return 0;
        for (int i = 0; i < chunk; ++i) {
            const size_t at = colon + 2 + 3 * static_cast<size_t>(i);
            const int high = at + 1 < reply.size() ? HexDigit(reply[at]) : -1;
            const int low = at + 1 < reply.size() ? HexDigit(reply[at + 1]) : -1;
            if (high < 0 || low < 0)
                return 0;
            buffer[i] = static_cast<uint8_t>(high * 16 + low);
        }
        address += static_cast<uint32_t>(chunk);
        buffer += chunk;
        count -= chunk;
    }
    return 1;
}

int CComPort::WriteMemory(int space, uint32_t address, const uint8_t* bytes, int count, CProgressLogDlg* progress,
                          bool logCommands)
{
    if (FailClosed() || bytes == nullptr || address >= kLargestAddress || count < 1)
        return 0;
    while (count > 0) {
        const int chunk = std::min(count, kMemoryChunk);
        char part[32];
        if (space == 1)
            std::snprintf(part, sizeof part, "mem %06X", static_cast<unsigned>(address));
        else
            std::snprintf(part, sizeof part, "mem %d:%06X", space, static_cast<unsigned>(address));
        std::string command = part;
        for (int i = 0; i < chunk; ++i) {
            std::snprintf(part, sizeof part, " %02X", bytes[i]);
            command += part;
        }
        if (logCommands)
            Log(progress, command);
        if (!SendWithRepeat(command, kMemoryReplyLimit, progress))
            return 0;
        address += static_cast<uint32_t>(chunk);
        bytes += chunk;
        count -= chunk;
    }
    return 1;
}

int CComPort::WriteMemoryWords(int space, uint32_t address, const uint16_t* words, int count, CProgressLogDlg* progress)
{
    if (FailClosed() || words == nullptr || count < 1)
        return 0;
    std::vector<uint8_t> bytes;
    while (count > 0) {
        const int chunk = std::min(count, kMemoryWordChunk);
        bytes.clear();
        for (int i = 0; i < chunk; ++i) {
            bytes.push_back(static_cast<uint8_t>(words[i] >> 8));
            bytes.push_back(static_cast<uint8_t>(words[i] & 0xFF));
        }
        if (WriteMemory(space, address, bytes.data(), 2 * chunk, progress, true) == 0)
            return 0;
        address += static_cast<uint32_t>(2 * chunk);
        words += chunk;
        count -= chunk;
    }
    return 1;
}

// --- Bit rates ------------------------------------------------------------------------------

namespace {

constexpr int32_t kRate9600 = 9600;
constexpr int32_t kRate19200 = 19200;
constexpr int32_t kRate38400 = 38400;
constexpr int32_t kRate187500 = 187500;
constexpr int32_t kRate250000 = 250000;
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

constexpr uint32_t kNetworkRestartMs = 13300;
constexpr uint32_t kBreakSearchOnRestartMs = 7000;
constexpr uint32_t kRestartLongestMs = 120000;
constexpr uint32_t kRestartFirstWaitMs = 25000;
constexpr uint32_t kAfterFinishedLineMs = 500;
constexpr uint32_t kAfterStartingLineMs = 15000;
constexpr uint32_t kResetRefusedWaitMs = 80000;
constexpr uint32_t kSettleAfterFinishedMs = 500;
constexpr uint32_t kSettleAfterRestartMs = 2000;
constexpr uint32_t kRestartQuietWithinS = 5;
constexpr uint32_t kRestartQuietS = 1;

constexpr uint32_t kStartupLineTimeoutMs = 250;
constexpr size_t kStartupLineSize = 484;

// Texts a device prints once it has started, and texts it prints while it starts.
constexpr std::string_view kFinishedTexts[] = {
    " are up to date",          "**  NMI saving enabled",          "**  STARTING E2",
    "**  STARTING ST",          "**  Initialization finished",     "**  Start background scheduling",
    "**  LED",
};
constexpr std::string_view kStartingTexts[] = {
    "LCD8XX",
    "**  WARM START",
    "**  Initializing ",
    "**    Block ",
    "**  Initializing DB block ",
    "**  Panel thread created",
    "**  Nonvolatile records",
    "DOWNLOAD DB DATA",
    "NOT INITIALIZED",
    "**  This is first start with a new software",
};

enum class StartupLine { Other, Starting, Finished };

bool ContainsAny(std::string_view line, std::span<const std::string_view> texts)
{
    return std::ranges::any_of(texts, [line](std::string_view text) { return line.find(text) != std::string_view::npos; });
}

StartupLine ClassifyStartupLine(std::string_view line)
{
    if (StartsWith(line, ">") || ContainsAny(line, kFinishedTexts))
        return StartupLine::Finished;
    if (ContainsAny(line, kStartingTexts))
        return StartupLine::Starting;
    return StartupLine::Other;
}

// A tick count `ms` from now, and whether such a tick has come; spans stay far below 2^31 ms.
uint32_t TickIn(uint32_t ms)
{
    return TickCount() + ms;
}

bool Reached(uint32_t tick)
{
    return static_cast<int32_t>(TickCount() - tick) >= 0;
}

// The whole number `number` among the words of a format text, not merely a part of a longer one.
bool ListsNumber(std::string_view text, std::string_view number)
{
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    for (size_t at = text.find(number); at != std::string_view::npos; at = text.find(number, at + 1)) {
        const size_t end = at + number.size();
        if ((at == 0 || !isDigit(text[at - 1])) && (end == text.size() || !isDigit(text[end])))
            return true;
    }
    return false;
}

std::string RateText(const char* format, int32_t rate)
{
    char text[64];
    std::snprintf(text, sizeof text, format, static_cast<long>(rate));
    return text;
}

// The silence and message time-outs of the port set for a search and given back afterwards.
class ScopedReadTimeouts {
public:
    ScopedReadTimeouts(std::atomic<uint32_t>& silence, uint32_t& message, uint32_t ms)
        : m_silence(silence), m_message(message), m_oldSilence(silence.load()), m_oldMessage(message)
    {
        m_silence = ms;
        m_message = ms;
    }
    ~ScopedReadTimeouts()
    {
        m_silence = m_oldSilence;
        m_message = m_oldMessage;
    }
    ScopedReadTimeouts(const ScopedReadTimeouts&) = delete;
    ScopedReadTimeouts& operator=(const ScopedReadTimeouts&) = delete;

private:
    std::atomic<uint32_t>& m_silence;
    uint32_t& m_message;
    uint32_t m_oldSilence;
    uint32_t m_oldMessage;
};

} // namespace

void CComPort::SwitchLineRate(int32_t rate)
{
    if (rate <= 0)
        return;
    m_lineSettings.bitRate = static_cast<uint32_t>(rate);
    m_line.Configure(m_lineSettings);
}

int CComPort::SetBaudRate(int32_t rate)
{
    if (!IsOpen()) {
        MarkClosed();
        return 0;
    }
    if (GetPortType() != kPortTypeSerial)
        return GetPortType();
    platform::PumpFor(kRateSettleMs);
    SwitchLineRate(rate != 0 ? rate : m_settings.bitRate);
    m_line.SetDtr(true);
    platform::PumpFor(kRateSettleMs);
    Purge();
    platform::PumpFor(kRateSettleMs);
    return 1;
}

void CComPort::SetBootLine(int32_t rate, CProgressLogDlg* /*progress*/)
{
    if (!m_line.IsOpen())
        return;
    SwitchLineRate(rate != 0 ? rate : m_settings.bitRate);
    m_line.SetDtr(rate == 0);
    Purge();
}

void CComPort::LogPortAndRate(CProgressLogDlg* progress)
{
    if (progress == nullptr || GetPortType() != kPortTypeSerial)
        return;
    progress->AddLine(m_portName + " " + std::to_string(GetBaudRate()) + " bps");
}

int32_t CComPort::DetectBaudRate(int kind, CProgressLogDlg* progress)
{
    if (!IsOpen() || m_cancel.load())
        return 0;
    const int32_t current = GetBaudRate();
    std::vector<int32_t> candidates = {current, kRate38400};
    if (kind != 2)
        candidates.push_back(kRate187500);
    if (kind != 1)
        candidates.push_back(kRate250000);
    candidates.insert(candidates.end(), {kRate19200, kRate9600});
    for (size_t i = 0; i < candidates.size(); ++i) {
        const int32_t rate = candidates[i];
        if (i > 0 && rate == current)
            continue;
        SetBaudRate(rate);
        if (progress != nullptr) {
            if (progress->IsCancelled()) {
                m_cancel.store(true);
                return 0;
            }
            LogPortAndRate(progress);
        }
        Purge();
        const bool answered = CheckAlive(false, progress);
        if (progress != nullptr)
            progress->AddStatusLine(answered ? ProgressStatus::kOk : ProgressStatus::kError);
        if (answered)
            return rate;
    }
    return 0;
}

int32_t CComPort::FindDeviceBaudRate(CProgressLogDlg* progress)
{
    if (GetPortType() == kPortTypeNetwork || m_spaBusMode || IsModem())
        return m_settings.bitRate;
    return DetectBaudRate(0, progress);
}

int32_t CComPort::GetFamilyBaudRate(CProgressLogDlg* progress)
{
    std::string code;
    return IdentifyFamily(progress, &code) == 1 && code == kFastFamily ? kRate187500 : 0;
}

bool CComPort::ChangeDeviceBaudRate(CProgressLogDlg* progress, int32_t rate)
{
    if (GetPortType() != kPortTypeSerial || m_spaBusMode)
        return false;
    if (rate == 0)
        rate = m_settings.bitRate;
    ItemDescription record;
    if (rate <= 0 || !ReadItemDescription("LocalPortBitRate", record, progress) ||
        !ListsNumber(record.range, std::to_string(rate)))
        return false;
    // The device takes the new rate as soon as it has answered, so its answer is not awaited.
    Transact("s LocalPortBitRate=" + std::to_string(rate), nullptr, std::nullopt, false, progress);
    const int32_t oldRate = GetBaudRate();
    SetBaudRate(rate);
    PumpWhileWaiting(kDeviceRateSettleMs, progress);
    if (IdentifyFamily(progress) != 0) {
        Log(progress, RateText("Bitrate changed to %ld bps", rate));
        return true;
    }
    SetBaudRate(oldRate);
    Log(progress, RateText("Could not change bitrate to %ld bps", rate));
    return false;
}

int32_t CComPort::DetectRunningFirmware(CProgressLogDlg* progress, int& mode)
{
    mode = kRunningNothing;
    if (GetPortType() == kPortTypeNetwork || !IsOpen())
        return 0;
    std::vector<int32_t> candidates = {kRate187500, kRate38400};
    const int32_t current = GetBaudRate();
    if (current != kRate187500 && current != kRate38400)
        candidates.push_back(current);
    Log(progress, "Checking device speed");
    const uint32_t start = TickCount();
    uint32_t pause = kFirstProbePauseMs;
    for (size_t i = 0;; i = (i + 1) % candidates.size()) {
        if (TicksElapsed(start, kFirmwareSearchMs) || CheckStop(progress) != Stop::None)
            return 0;
        const int32_t rate = candidates[i];
        if (GetBaudRate() != rate) {
            SwitchLineRate(rate);
            PumpWhileWaiting(pause, progress);
            Purge();
        }
        WriteRaw("\r\n", 2);
        PumpWhileWaiting(pause, progress);
        char answer[kProbeAnswerBytes + 1] = {};
        ReadBytes(answer, kProbeAnswerBytes, kShortestProbeReadMs, progress);
        const std::string_view text(answer, std::min<uint32_t>(BytesRead(), kProbeAnswerBytes));
        if (text.find("running") != std::string_view::npos || text.find("loader") != std::string_view::npos) {
            mode = kRunningLoader;
            Log(progress, "Q47 FIRMWARE LOADER RUNNING (" + std::to_string(rate) + " bps)");
            return rate;
        }
        if (text.find(kStandardPrompt) != std::string_view::npos) {
            mode = kRunningFirmware;
            Log(progress, "FIRMWARE RUNNING (" + std::to_string(rate) + " bps)");
            return rate;
        }
        if (i + 1 == candidates.size())
            pause += kProbePauseStepMs;
    }
}

int32_t CComPort::AutoBaudWithBreak(CProgressLogDlg* progress, uint32_t timeLimitMs)
{
    if (GetPortType() == kPortTypeNetwork || !IsOpen())
        return 0;
    const int32_t current = GetBaudRate();
    std::vector<int32_t> candidates = {current};
    for (const int32_t rate : {kRate38400, kRate187500}) {
        if (rate != current)
            candidates.push_back(rate);
    }
    int32_t result = current;
    {
        const ScopedReadTimeouts timeouts(m_silenceTimeout, m_messageTimeout, kBreakSearchTimeoutMs);
        const uint32_t start = TickCount();
        size_t i = 0;
        while (!TicksElapsed(start, timeLimitMs)) {
            if (CheckStop(progress) != Stop::None)
                break;
            const int32_t rate = candidates[i];
            if (GetBaudRate() != rate) {
                // The break makes a starting device or its loader look at the line afresh.
                m_line.SetBreak(true);
                m_line.Purge(platform::PurgeWhich::Both);
                SwitchLineRate(rate);
                m_line.Purge(platform::PurgeWhich::Both);
                m_line.SetBreak(false);
            }
            uint8_t bytes[kBreakSearchBytes] = {};
            ReadBytes(bytes, kBreakSearchBytes, 0, progress);
            // Device texts are 7-bit: a top bit means the line runs at another rate.
            if ((bytes[1] & 0x80) != 0 || (bytes[2] & 0x80) != 0) {
                candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(i));
                i = 0;
                if (candidates.size() == 1) {
                    result = candidates.front();
                    break;
                }
                continue;
            }
            const auto printable = [](uint8_t c) { return c >= ' ' && c <= 'z' && c != '&'; };
            if (std::ranges::find(bytes, '*') != std::end(bytes) || (printable(bytes[1]) && printable(bytes[2]))) {
                result = GetBaudRate();
                break;
            }
            i = (i + 1) % candidates.size();
        }
    }
    if (result != GetBaudRate()) {
        SwitchLineRate(result);
        Purge();
    }
    return result;
}

bool CComPort::ScanStartupLines(CProgressLogDlg* progress, uint32_t deadlineTick, bool& linesSeen, bool& finished)
{
    const ScopedReadTimeouts timeouts(m_silenceTimeout, m_messageTimeout, kStartupLineTimeoutMs);
    char line[kStartupLineSize] = {};
    for (;;) {
        const int length = ReadLine(line, sizeof line, progress);
        if (progress != nullptr && progress->IsCancelled()) {
            m_cancel.store(true);
            return false;
        }
        if (length <= 0)
            return false;
        linesSeen = true;
        const std::string_view text(line, static_cast<size_t>(length));
        if (m_verboseTrace)
            Log(progress, text);
        switch (ClassifyStartupLine(text)) {
        case StartupLine::Finished:
            finished = true;
            return true;
        case StartupLine::Starting:
            return true;
        case StartupLine::Other:
            break;
        }
        if (Reached(deadlineTick))
            return false;
    }
}

std::optional<bool> CComPort::FollowStartup(CProgressLogDlg* progress, bool& finished)
{
    const uint32_t start = TickCount();
    uint32_t waitEnd = TickIn(kRestartFirstWaitMs);
    bool linesSeen = false;  // of the first scan; later scans keep their own
    bool startingSeen = false;
    if (!m_spaBusMode) {
        if (ScanStartupLines(progress, waitEnd, linesSeen, finished)) {
            startingSeen = !finished;
            waitEnd = TickIn(finished ? kAfterFinishedLineMs : kAfterStartingLineMs);
        } else if (m_cancel.load()) {
            return std::nullopt;
        } else if (IsResetAllowed(progress) == 0) {
            waitEnd = TickIn(kResetRefusedWaitMs);
        }
    }
    while (!Reached(waitEnd) && !TicksElapsed(start, kRestartLongestMs)) {
        if (CheckStop(progress) != Stop::None)
            return std::nullopt;
        if (m_spaBusMode) {
            if (CheckAlive(false, progress))
                return true;
            continue;
        }
        if (finished) {
            PumpWhileWaiting(kPollSliceMs, progress);
            continue;
        }
        // Lines of this scan alone: a device still printing lines it does not classify is
        // given more time, one that has fallen silent is not.
        bool seenNow = false;
        if (ScanStartupLines(progress, waitEnd, seenNow, finished)) {
            if (finished)
                waitEnd = TickIn(kAfterFinishedLineMs);
            else
                waitEnd = startingSeen ? TickCount() : TickIn(kAfterStartingLineMs);
            startingSeen = true;
        } else if (m_cancel.load()) {
            return std::nullopt;
        } else if (seenNow && !startingSeen) {
            waitEnd = TickIn(kAfterStartingLineMs);
        }
    }
    // Lines it does not know (the echo of the restart command among them) do not show a restart.
    return startingSeen || finished;
}

bool CComPort::WaitForRestart(CProgressLogDlg* progress, bool lateSearch)
{
    if (GetPortType() == kPortTypeNetwork) {
        Close();
        platform::PumpFor(kNetworkRestartMs);
        return Open();
    }
    if (!IsOpen()) {
        MarkClosed();
        return false;
    }
    const bool searchLate = lateSearch && !m_settings.fixedBitRate;
    if (!lateSearch && !m_settings.fixedBitRate) {
        AutoBaudWithBreak(progress, kBreakSearchOnRestartMs);
        LogPortAndRate(progress);
    }
    bool running = false;
    if (progress != nullptr) {
        bool finished = false;
        const std::optional<bool> seen = FollowStartup(progress, finished);
        if (!seen)
            return false;
        running = *seen;
        if (!m_spaBusMode) {
            WriteCommand("");
            platform::PumpFor(finished ? kSettleAfterFinishedMs : kSettleAfterRestartMs);
            WaitForQuiet(kRestartQuietWithinS, kRestartQuietS, progress);
        }
        Purge();
        if (running)
            Log(progress, "DEVICE RUNNING");
    }
    const int32_t rate = searchLate ? FindDeviceBaudRate(progress) : 0;
    if (running) {
        // The waits' own questions to a device that was still silent leave no no-response state
        // behind; a search that found no rate leaves its own.
        if (!searchLate)
            ResetErrorFlags();
        return true;
    }
    // Silence to the end of every wait is no restart: only a device that answers now runs.
    running = searchLate ? rate != 0 : CheckAlive(false, progress);
    if (progress != nullptr) {
        if (running)
            progress->AddLine("DEVICE RUNNING");
        else
            progress->AddStatusLine(ProgressStatus::kCommError);
    }
    return running;
}
