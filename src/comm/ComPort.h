#pragma once
// The device port: one line to a relay, a serial port used directly, through a Hayes modem or in
// SPA-bus multidrop mode. It owns the receive, transmit and work buffers, the time-outs, the
// status flags every device operation reads, the abort flag, the port lock, the communication
// trace and the failure dumps. Its bytes go through a transport (the serial line here; the
// network and IEC 60870-5-103 ports bring their own), and its virtual operations are where the
// other kinds of port differ, so that the command layer above is written once.
//
// Each of its concerns is a class of its own: the transport, the reply scanner and reader, the
// command transaction, the item and device commands, SPA-bus framing, the modem dialogue, the
// bit-rate search, the restart watch, the description parser, the trace and the failure dumps.
// The port keeps the interface every caller uses and the state those classes share.
//
// The user-interface thread and the communication worker use one port in turn under its lock.
// Only the abort flag is meant to be set while another thread is inside an operation; it and the
// status flags are atomic. Every wait polls the tick count, pumps the event loop and ends at once
// on the abort flag or on the progress window's cancel.

#include "comm/BitRateSearch.h"
#include "comm/CommandEscapes.h"
#include "comm/CommandTransaction.h"
#include "comm/DeviceCommands.h"
#include "comm/FailureDump.h"
#include "comm/ItemCommands.h"
#include "comm/ItemDescription.h"
#include "comm/ModemDialogue.h"
#include "comm/PasswordMask.h"
#include "comm/PortTrace.h"
#include "comm/RefusedCommands.h"
#include "comm/ReplyReader.h"
#include "comm/ReplyScanner.h"
#include "comm/RestartWatch.h"
#include "comm/SpaBus.h"
#include "comm/SpaMessage.h"
#include "platform/Pump.h"
#include "platform/Semaphore.h"
#include "platform/SerialLine.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CPortTransport;
class CProgressLogDlg;
class QIODevice;

// The result of a transaction (Transact, Command and the attempts below them).
enum TransactionResult : int {
    kTransactDone = 0,          // at the first attempt
    kTransactRetried = 1,       // after one or more retries
    kTransactRefused = 2,       // device error, refused command, line too long, or no answer to this command
    kTransactNoResponse = 3,
    kTransactCancelled = 4,     // by the user or aborted
    kTransactNotOpen = 5,       // the port is not open or could not be written
    // Seen only by the retry loop.
    kAttemptTooLong = 6,        // the reply was longer than the caller's limit
    kAttemptNotWritten = 7,     // the command could not be written or the frame was refused
};

// Done, at the first attempt or after retries: the relay accepted the command.
inline constexpr bool TransactionSucceeded(int result)
{
    return result == kTransactDone || result == kTransactRetried;
}

enum PortType : int {
    kPortTypeSerial = 1,   // also the IEC 60870-5-103 port
    kPortTypeNetwork = 2,
};

class CComPort {
public:
    static constexpr uint32_t kBufferTag = 0x8956FFAA;
    static constexpr uint32_t kOpenMarker = 0x1A2B3C4D;
    static constexpr uint32_t kModemMarker = 0xABCD1234;

    static constexpr size_t kRxBufferSize = 384128;
    static constexpr size_t kRxAreaSize = 384000;      // the usable part of the receive buffer
    static constexpr size_t kTxBufferSize = 10016;
    static constexpr size_t kWorkBufferSize = 384128;
    static constexpr size_t kWideBufferSize = 768128;  // bytes of UTF-16 text
    static constexpr size_t kMaxCommandLength = 10000;
    static constexpr size_t kLastRxBytes = 47;
    static constexpr size_t kRefusedSlots = CRefusedCommands::kSlots;
    static constexpr size_t kLongestEscapedCommand = 511;
    // What the login dialogue answers for the user and the application.
    static constexpr std::string_view kLoginUser = "Zolt";
    static constexpr std::string_view kLoginApplication = "Zoltcfg 2.2.213";

    // What the connecting code copies in from the communication settings before it opens the port.
    struct PortSettings {
        uint32_t transmitDelayMs = 0;
        uint32_t responseTimeoutMs = 0;
        uint32_t silenceTimeoutMs = 0;
        uint32_t messageTimeoutMs = 0;
        int32_t bitRate = 0;               // also the rate Open used
        std::string networkPort;           // TCP port number or service name
        std::u16string networkAddress;     // dotted address or host name
        bool dumpsEnabled = false;         // "EnableSerialDump"
        bool ignoreReadErrors = false;     // "IgnoreReadErrors"
        bool refreshAfterWrite = true;     // "RefreshViewAfterChange"
        bool fastMenuReading = true;       // "DirMode": the menu is read with "g MenuRoot[1]"
        bool fixedBitRate = false;         // the rate came from the command line
        bool presumeAlive = false;         // connected without checking the device
    };

    CComPort();
    virtual ~CComPort();
    CComPort(const CComPort&) = delete;
    CComPort& operator=(const CComPort&) = delete;

    // Status and control.
    bool IsOpen() const;
    void Abort() { m_abort.store(true); }
    void ResumeAfterAbort();
    void ResetErrorFlags();
    // The layers above mark a reply they found unusable (an item's empty value) the same way.
    void SetFailureFlag() { m_failure.store(true); }
    // Empty the buffer and return it; nothing on a closed port.
    char* ClearRxBuffer() { return ClearBuffer(m_rxBuffer, m_rxTag); }
    char* ClearTxBuffer() { return ClearBuffer(m_txBuffer, m_txTag); }
    // Bytes left in the receive area after `position` (0 outside it).
    size_t RxSpaceLeft(const char* position) const;
    // Milliseconds since the last transmission.
    uint32_t GetIdleTime() const;
    size_t GetLastReceivedBytes(std::string& out) const;
    void SetModem(bool on, std::string_view initString, std::string_view dialCommand, std::string_view phoneNumber);
    void SetIec103Address(int32_t address) { m_iec103Address = address; }
    // SPA-bus mode and the slave address as the connecting code sets them before opening the port.
    void SetSpaBusMode(bool on) { m_spaBusMode = on; }
    void SetSpaAddress(int32_t slaveAddress) { m_spaAddress = slaveAddress; }
    // SPA-bus mode for the device search: the slave address, the silence time-out and fifty times
    // that as the message time-out; the response time-out from the settings.
    void SetSpaBusMode(int32_t slaveAddress, uint32_t timeoutMs);
    int32_t SpaAddress() const { return m_spaAddress; }
    void SetLegacyCharset(bool on) { m_legacyCharset = on; }
    // Following command lines go out without their terminator (Open sets it again).
    void DisableLineTerminator() { m_lineTerminator = false; }

    // Passwords in what the port writes down: the device's own password items besides "pwd", and
    // the next line sent being a password answer.
    void SetPasswordItems(std::vector<std::string> names) { m_passwordMask.SetPasswordItems(std::move(names)); }
    void MarkNextLineAsPassword() { m_passwordMask.MarkNextLineAsPassword(); }
    // The line's password tracker: what it sent and what of that may come back. Whoever logs text
    // sent on this port masks it with this one.
    CPasswordMask& PasswordMask() { return m_passwordMask; }
    const CPasswordMask& PasswordMask() const { return m_passwordMask; }

    // Raw operations.
    virtual int BytesWaiting();
    // Reads exactly `count` bytes: the count, or 0 on a time-out, abort, cancel or a closed port.
    // How many did arrive is kept in BytesRead() either way.
    virtual int ReadBytes(void* buffer, uint32_t count, uint32_t minTimeoutMs = 0, CProgressLogDlg* progress = nullptr);
    virtual bool WriteRaw(const void* bytes, size_t count);
    // Everything that arrives until the line is quiet for `gapMs` (default the silence time-out),
    // the first byte awaited for `firstWaitMs` (default the response time-out); at most size - 1
    // bytes, NUL-terminated.
    virtual bool ReadUntilQuiet(char* buffer, size_t size, std::optional<uint32_t> firstWaitMs = {},
                                std::optional<uint32_t> gapMs = {});
    // Opens "COM" n (or, with no name, the stored one) at `bitRate` (0: the line settings' rate).
    virtual bool Open(std::u16string_view portName = {}, int32_t bitRate = 0, CProgressLogDlg* progress = nullptr);
    virtual void Close();
    // Opens the port again after the device restarted, for up to `withinMs`: a relay may take
    // connections only some time after its restart. A serial line opens at once.
    virtual bool Reopen(uint32_t /*withinMs*/, CProgressLogDlg* /*progress*/) { return Open(); }
    virtual void Purge();
    // One command line: at most 10000 bytes, cut at its first CR LF, ended with CR for a line
    // beginning "AT" (modem commands) and CR LF otherwise.
    virtual bool WriteCommand(std::string_view command);
    virtual int32_t GetBaudRate() const;
    virtual PortType GetPortType() const { return kPortTypeSerial; }
    virtual size_t GetPortName(std::string& out) const;
    // One line up to LF, without its line end: its length, 0 on cancel, -1 on a time-out, a full
    // buffer or a closed port.
    virtual int ReadLineRaw(char* buffer, size_t size, CProgressLogDlg* progress = nullptr);

    // Command transactions. `prompt` absent: the command is only sent; empty: always found.
    // One reply to the command just sent, from after the echo up to the prompt; empty on failure
    // unless `tolerant`. The text stays valid until the next read.
    virtual std::string_view ReadReply(bool tolerant, CProgressLogDlg* progress, size_t maxLength,
                                       std::string_view prompt = kStandardPrompt)
    {
        return CReplyReader(*this).ReadFromLine(tolerant, progress, maxLength, prompt);
    }
    // One command, four attempts with `retry`; the reply (information lines removed) goes to
    // `reply` when given, at most `maxLength` - 1 bytes (0: no limit). A TransactionResult.
    int Transact(std::string_view command, std::string* reply, std::optional<std::string_view> prompt, bool retry,
                 CProgressLogDlg* progress, size_t maxLength = 0)
    {
        return CCommandTransaction(*this).Run(command, reply, prompt, retry, progress, maxLength);
    }
    // Transact with the reply as UTF-16.
    int Command(std::string_view command, std::u16string* reply, std::optional<std::string_view> prompt, bool retry,
                CProgressLogDlg* progress, size_t maxLength = 0);
    // Does the device answer at all? `showMessage`: tell the user when it does not.
    bool CheckAlive(bool showMessage, CProgressLogDlg* progress) { return CCommandTransaction(*this).CheckAlive(showMessage, progress); }
    // Before using a port that may have been idle: 1 when it was used within the last 20 s, or the
    // device still answers (its password is then sent again); 0 when it does not answer.
    int KeepAlive() { return CCommandTransaction(*this).KeepAlive(); }
    // One text line: its length, or 0 for nothing.
    virtual int ReadLine(char* buffer, size_t size, CProgressLogDlg* progress = nullptr);

    // Commands the device answered "Illegal parameter"; emptied when the port is closed.
    void AddUnavailableItem(std::string_view command) { m_refusedCommands.Add(command); }
    bool IsUnavailableItem(std::string_view command) const { return m_refusedCommands.Contains(command); }
    void ClearUnavailableItems() { m_refusedCommands.Clear(); }

    // "$XX" escapes and the reply filters.
    static void UnescapeHex(std::string& text) { CCommandEscapes::Unescape(text); }
    // Writes the byte at `position` as "$XX"; the position after it.
    static size_t EscapeByte(std::string& text, size_t position)
    {
        return CCommandEscapes::EscapeByte(text, position);
    }
    void EscapeSpecialChars(std::string& text) const { CCommandEscapes::EscapeSpecial(text, m_spaBusMode); }
    static void StripInfoLines(std::string& text) { CReplyReader::StripInfoLines(text); }
    // Only bytes a reply may hold; with `replace` others become '?' and the text passes.
    static bool IsPrintableReply(std::string& text, bool replace)
    {
        return CReplyReader::IsPrintableReply(text, replace);
    }

    // SPA-bus messages. The checksum of a message: the XOR of its characters but CR, LF and '&',
    // 7 bits.
    static uint8_t SpaChecksum(std::string_view message) { return CSpaMessage::Checksum(message); }
    // One read request; the unescaped data of the reply (maybe empty), or false with the error
    // flag set.
    bool SpaRead(std::string& data, CProgressLogDlg* progress, int channel, std::string_view category, int number)
    {
        return CSpaBus(*this).Read(data, progress, channel, category, number);
    }
    // One write request; true when acknowledged.
    bool SpaWrite(std::string_view data, CProgressLogDlg* progress, int channel, std::string_view category, int number)
    {
        return CSpaBus(*this).Write(data, progress, channel, category, number);
    }
    // One line of the device's text output: M1, or after a failed read M2 once.
    bool SpaReadText(std::string& line, CProgressLogDlg* progress) { return CSpaBus(*this).ReadText(line, progress); }
    // Reads text lines until "[END]", keeping the non-empty ones in `lines` when given.
    bool SpaFlushText(CProgressLogDlg* progress, std::vector<std::string>* lines = nullptr)
    {
        return CSpaBus(*this).FlushText(progress, lines);
    }

    // Item and device commands. Every one fails at once (0, false or -1) on a closed port.
    // "g <name>": the reply (at most size - 3 bytes) in `value`; 1, or 0 on failure.
    int GetItem(std::string_view name, std::string& value, size_t size, CProgressLogDlg* progress)
    {
        return CItemCommands(*this).GetItem(name, value, size, progress);
    }
    // "s <name>=<value>", once more after a failure unless the port is cancelled or in the
    // no-response state; 1 or 0.
    int SetItem(std::string_view name, std::string_view value, CProgressLogDlg* progress)
    {
        return CItemCommands(*this).SetItem(name, value, progress);
    }
    int SetItemW(std::string_view name, std::u16string_view value, CProgressLogDlg* progress)
    {
        return CItemCommands(*this).SetItemW(name, value, progress);
    }
    // Write with read-back: 1 when the device held the value already, 2 when written, 0 on failure.
    int SetItemVerified(std::string_view name, std::string_view value, CProgressLogDlg* progress)
    {
        return CItemCommands(*this).SetItemVerified(name, value, progress);
    }
    int SetItemVerifiedW(std::string_view name, std::u16string_view value, CProgressLogDlg* progress)
    {
        return CItemCommands(*this).SetItemVerifiedW(name, value, progress);
    }
    // "sm <name>[<first>]=v1;v2;...": the number of values sent and confirmed, 0 on failure or
    // when the device takes no "sm".
    int SetMultiple(std::string_view name, int first, const std::vector<std::string>& values, CProgressLogDlg* progress)
    {
        return CItemCommands(*this).SetMultiple(name, first, values, progress);
    }
    // Does the device take "sm"? Remembered in the multi-set flag; a refusal is no failure.
    bool DetectSetMultiple() { return CItemCommands(*this).DetectSetMultiple(); }
    bool IsMultiSetSupported() const { return m_multiSetSupported; }
    // "? <name>" into `record`.
    bool ReadItemDescription(std::string_view name, ItemDescription& record, CProgressLogDlg* progress)
    {
        return CItemCommands(*this).ReadItemDescription(name, record, progress);
    }
    // The describe reply `reply` of item `name` into `record`, as ReadItemDescription does.
    bool ParseItemDescription(std::string_view name, std::string_view reply, ItemDescription& record,
                              CProgressLogDlg* progress);
    // The 0-based place of an ENUM item's value among its choices; -1 when there is none.
    int GetEnumIndex(std::string_view name, CProgressLogDlg* progress)
    {
        return CItemCommands(*this).GetEnumIndex(name, progress);
    }
    bool EnumIndexIs4(std::string_view name, CProgressLogDlg* progress)
    {
        return !name.empty() && GetEnumIndex(name, progress) == 4;
    }
    // The choice of "AllowReset": 0 the device may not be restarted, -1 unknown.
    int IsResetAllowed(CProgressLogDlg* progress) { return GetEnumIndex("AllowReset", progress); }

    // "v": 0 no answer, 1 a known model (its family code in `code`), 2 an unknown one.
    int IdentifyFamily(CProgressLogDlg* progress, std::string* code = nullptr)
    {
        return CDeviceCommands(*this).IdentifyFamily(progress, code);
    }
    // Devices naming no known model speak the legacy character set; returns the flag.
    bool DetectLegacyCharset(CProgressLogDlg* progress);
    // The login dialogue; true only when the device accepted it.
    bool Login(std::optional<std::string_view> password, CProgressLogDlg* progress)
    {
        return CDeviceCommands(*this).Login(password, progress);
    }
    // Sends the current password (after storing `password` when given) to the password item.
    int SendPassword(std::optional<std::string_view> password = std::nullopt)
    {
        return CDeviceCommands(*this).SendPassword(password);
    }
    int SendDefaultPassword() { return CDeviceCommands(*this).SendDefaultPassword(); }
    int SendCalibrationPassword(CProgressLogDlg* progress)
    {
        return CDeviceCommands(*this).SendCalibrationPassword(progress);
    }
    // Does the device grant the program's access level?
    bool CheckAccessLevel() { return CDeviceCommands(*this).CheckAccessLevel(); }
    bool EnsureAccessLevel(CProgressLogDlg* progress)
    {
        return CDeviceCommands(*this).EnsureAccessLevel(progress);
    }
    // The device against the settings document: 1 go on, 0 stop.
    int CheckDeviceIdentity(CProgressLogDlg* progress)
    {
        return CDeviceCommands(*this).CheckDeviceIdentity(progress);
    }
    void ClearDeviceIdentity()
    {
        CDeviceCommands(*this).ClearDeviceIdentity();
    }
    // What the document says of its device, and the device items that hold the same.
    void SetDocumentIdentity(std::u16string_view deviceType, std::u16string_view serialNumber,
                             std::string_view typeItem, std::string_view serialItem)
    {
        CDeviceCommands(*this).SetDocumentIdentity(deviceType, serialNumber, typeItem, serialItem);
    }
    bool IsIdentityMismatch() const { return m_identityMismatch; }
    bool IsIdentityConfirmed() const { return m_identityConfirmed; }
    // "reset", not waiting for an answer: a TransactionResult.
    int ResetDevice(CProgressLogDlg* progress) { return CDeviceCommands(*this).ResetDevice(progress); }
    void SendEmptyLine()
    {
        CDeviceCommands(*this).SendEmptyLine();
    }
    // "dump bytes": `count` (1 to 1024) bytes from `address`; 1 or 0.
    int DumpMemory(uint8_t* buffer, uint32_t address, int count, CProgressLogDlg* progress)
    {
        return CDeviceCommands(*this).DumpMemory(buffer, address, count, progress);
    }
    // "mem": bytes, or 16-bit words high byte first, to memory space `space` from `address`; 1 or 0.
    int WriteMemory(int space, uint32_t address, const uint8_t* bytes, int count, CProgressLogDlg* progress,
                    bool logCommands)
    {
        return CDeviceCommands(*this).WriteMemory(space, address, bytes, count, progress, logCommands);
    }
    int WriteMemoryWords(int space, uint32_t address, const uint16_t* words, int count, CProgressLogDlg* progress)
    {
        return CDeviceCommands(*this).WriteMemoryWords(space, address, words, count, progress);
    }

    // Waits.
    bool WaitForData(std::optional<uint32_t> timeoutMs = {}, CProgressLogDlg* progress = nullptr);
    bool WaitForQuiet(uint32_t longestWaitS, uint32_t quietS, CProgressLogDlg* progress = nullptr);
    // Raises the silence and response time-outs after a slow first byte.
    void AdaptTimeouts(uint32_t startTick, CProgressLogDlg* progress);

    // Bit rates. Sets the local line's rate (0: the rate the port was opened with) between pauses
    // that let the line settle, and purges: 1 when done, 0 on a closed port; a port that is not a
    // serial line is left alone and gives its PortType.
    int SetBaudRate(int32_t rate) { return CBitRateSearch(*this).SetLocalRate(rate); }
    // The line for the boot loader: at `rate` with DTR dropped, or (0) back at the configured rate
    // with DTR raised; purged afterwards. Nothing without a serial line.
    void SetBootLine(int32_t rate, CProgressLogDlg* progress)
    {
        CBitRateSearch(*this).SetBootLine(rate, progress);
    }
    // "COM3 38400 bps" on a serial port.
    void LogPortAndRate(CProgressLogDlg* progress)
    {
        CBitRateSearch(*this).LogPortAndRate(progress);
    }
    // The rate at which the device answers, searched over the current rate, 38400, then for
    // `kind` 1 187500, for 2 250000, for any other both, then 19200 and 9600; 0 when none
    // answered (the line stays at the last rate tried) or on cancel.
    int32_t DetectBaudRate(int kind, CProgressLogDlg* progress)
    {
        return CBitRateSearch(*this).Detect(kind, progress);
    }
    // The configured rate on a network port, in SPA-bus mode and through a modem; otherwise the
    // full search.
    int32_t FindDeviceBaudRate(CProgressLogDlg* progress)
    {
        return CBitRateSearch(*this).FindDeviceRate(progress);
    }
    // 187500 for a device of the family that runs at it, else 0.
    int32_t GetFamilyBaudRate(CProgressLogDlg* progress)
    {
        return CBitRateSearch(*this).FamilyRate(progress);
    }
    // Moves the device's own port to `rate` (0: the configured rate), when its "LocalPortBitRate"
    // offers it, and follows with the local line; true when the device answers at the new rate,
    // else the line is back at its old rate.
    bool ChangeDeviceBaudRate(CProgressLogDlg* progress, int32_t rate)
    {
        return CBitRateSearch(*this).ChangeDeviceRate(progress, rate);
    }
    // What runs on the device.
    enum RunningState : int { kRunningNothing = 0, kRunningFirmware = 13, kRunningLoader = 68 };
    // Which program answers a CR LF, tried at 187500, 38400 and the current rate: `mode` a
    // RunningState; the rate that answered, or 0 (and kRunningNothing) after 15 s, on cancel or
    // on a network port.
    int32_t DetectRunningFirmware(CProgressLogDlg* progress, int& mode)
    {
        return CBitRateSearch(*this).DetectRunningProgram(progress, mode);
    }
    // The rate of a device that is starting or in its loader, told by the bytes it sends, within
    // `timeLimitMs`; the line is left at it. 0 on a network port.
    int32_t AutoBaudWithBreak(CProgressLogDlg* progress, uint32_t timeLimitMs)
    {
        return CBitRateSearch(*this).AutoBaudWithBreak(progress, timeLimitMs);
    }
    // Waits after a restart until the device runs again; `lateSearch` searches its rate only at
    // the end. True when it was seen running: start-up lines it knows came, or it answered (a
    // network port: it could be opened again); false on cancel and when it stayed silent.
    bool WaitForRestart(CProgressLogDlg* progress, bool lateSearch)
    {
        return CRestartWatch(*this).Wait(progress, lateSearch);
    }
    // Reads start-up lines until one tells that the device is starting or has finished (true;
    // `finished` set for the latter), until none comes, or past `deadlineTick` (a TickCount
    // value). Every line read sets `linesSeen`; cancel sets the cancel flag.
    bool ScanStartupLines(CProgressLogDlg* progress, uint32_t deadlineTick, bool& linesSeen, bool& finished)
    {
        return CRestartWatch(*this).ScanStartupLines(progress, deadlineTick, linesSeen, finished);
    }

    // One step of the modem dialogue: the length of the modem's answer (at most `size` bytes
    // kept), or 0.
    size_t ModemCommand(std::string_view command, std::string& answer, size_t size, CProgressLogDlg* progress)
    {
        return CModemDialogue(*this).Command(command, answer, size, progress);
    }

    // Trace and dumps.
    bool OpenTraceFile();
    void TraceLine(std::string_view tag, std::string_view data);
    // `echoEnd`: where the echo of the command ends in the receive buffer, when it was found.
    bool WriteDumpFile(CProgressLogDlg* progress, bool promptFound, std::optional<size_t> echoEnd);
    void DumpRxBuffer(QIODevice& file, bool hex) const;
    void SaveLastRxBytes(size_t position);

    // The running or last command, as the progress log may show it.
    std::string GetLastCommand() const { return LoggedCommand(); }

    // State read by the layers above.
    bool IsResponding() const { return m_responding.load(); }
    bool HasError() const { return m_error.load(); }
    // The no-response state: the device answers nothing more until the flags are reset.
    bool IsNotResponding() const { return HasError() && !IsResponding(); }
    bool HasFailed() const { return m_failure.load(); }
    bool IsCancelled() const { return m_cancel.load(); }
    bool IsAborted() const { return m_abort.load(); }
    // What the subsystems built on the port read besides: the user's Stop ended an operation
    // (the user abort), a SPA-bus text read gave up after 40 empty reads (the time-out abort), and
    // the liveness check found no answer (the device is lost). IsAborted() is the general abort,
    // set by Abort and Close; HasError() the no-response flag. ResetErrorFlags clears them.
    bool IsUserAborted() const { return m_userAbort.load(); }
    bool IsTimeoutAborted() const { return m_timeoutAbort.load(); }
    bool IsDeviceLost() const { return m_deviceLost.load(); }
    bool IsChecksumVerified() const { return m_checksumVerified.load(); }
    bool IsFirstPort() const { return m_firstPort; }
    bool IsModem() const { return m_modemMarker == kModemMarker; }
    bool IsSpaBusMode() const { return m_spaBusMode; }
    bool IsLegacyCharset() const { return m_legacyCharset; }
    bool IsTraceOn() const { return m_trace.IsOn(); }
    bool IsVerboseTrace() const { return m_trace.IsVerbose(); }
    bool HasLineTerminator() const { return m_lineTerminator; }
    uint32_t BytesRead() const { return m_bytesRead; }
    uint32_t MessageTimeout() const { return m_messageTimeout; }
    uint32_t SilenceTimeout() const { return m_silenceTimeout.load(); }
    uint32_t ResponseTimeout() const { return m_responseTimeout; }
    uint32_t TransmitDelay() const { return m_transmitDelay; }
    uint32_t LongestResponse() const { return m_longestResponse; }
    uint32_t LongestSilence() const { return m_longestSilence; }
    uint32_t LongestMessage() const { return m_longestMessage; }
    // The bit rate and framing the line was set to (a pseudo-terminal does not keep all of it).
    const platform::SerialFraming& LineSettings() const { return m_lineSettings; }
    std::string_view RxText() const;
    std::string_view TxText() const;

    PortSettings& Settings() { return m_settings; }
    const PortSettings& Settings() const { return m_settings; }
    platform::CSemaphore& PortLock() { return m_portLock; }

protected:
    // How a pass of a wait loop ends.
    enum class Stop { None, Aborted, Cancelled };
    enum class LineResult { Line, Cancelled, TimedOut, Overflow, Closed };
    using PumpEnd = platform::PumpEnd;

    // The longest a wait loop goes without looking at the abort flag and the progress window.
    static constexpr uint32_t kPollSliceMs = 10;
    static void RecordLongest(uint32_t& longest, uint32_t value) { longest = std::max(longest, value); }

    // A port of another kind with a transport of its own.
    explicit CComPort(std::unique_ptr<CPortTransport> transport);

    CPortTransport& Transport() { return *m_transport; }
    bool LineIsOpen() const;
    // The serial line below the transport; none on a socket.
    platform::CSerialLine* Line();
    // Every operation on a closed port leaves it in the no-response state.
    void MarkClosed();
    // The message, silence and response time-outs from the settings, as each Open starts them.
    void RestoreTimeouts();
    // Zeroes the statistics of the waits, as each Open does.
    void ResetStatistics();
    Stop CheckStop(CProgressLogDlg* progress);
    // The progress window's Stop was pressed: the cancel flag and the user abort are set.
    bool UserStopped(CProgressLogDlg* progress);
    // Pumps in short slices for up to `ms` until `ready` holds, or until the abort flag or the
    // progress window's cancel stops the wait.
    PumpEnd PumpUntil(uint32_t ms, CProgressLogDlg* progress, const std::function<bool()>& ready);
    // Pumps for `ms`; false when the wait was stopped.
    bool PumpWhileWaiting(uint32_t ms, CProgressLogDlg* progress);
    // Waits up to `waitMs` for bytes and reads at most `max`; a line error counts as silence, and
    // a line that returns at once with nothing still takes its wait.
    int ReadSome(void* buffer, size_t max, uint32_t waitMs);
    // One command line with `terminator`: at most 10000 bytes, in the legacy character set when
    // it is on, cut at its first CR LF.
    bool WriteCommandLine(std::string_view command, std::string_view terminator);
    LineResult ReadLineInto(char* buffer, size_t size, CProgressLogDlg* progress, size_t& length);
    void KeepLastReceived(const char* data, size_t length, bool firstBytes);
    void EmptyRxBuffer();

    // The transmit buffer holds no command (empty or CR LF alone).
    bool IsEmptyCommand() const;
    // One attempt over SPA-bus.
    int SpaTransact(std::string_view command, std::string_view& reply, std::optional<std::string_view> prompt,
                    CProgressLogDlg* progress, size_t maxLength, std::string& retryText)
    {
        return CSpaBus(*this).Transact(command, reply, prompt, progress, maxLength, retryText);
    }
    // ReadLine in SPA-bus mode: the next non-empty text line.
    int SpaReadLine(char* buffer, size_t size, CProgressLogDlg* progress)
    {
        return CSpaBus(*this).ReadLine(buffer, size, progress);
    }
    bool SpaLogin(CProgressLogDlg* progress) { return CSpaBus(*this).Login(progress); }

    // Bit rate and framing of m_lineSettings, DTR on, RTS raised by the driver while sending or off.
    bool ConfigureLine(bool rtsToggle);
    void SwitchLineRate(int32_t rate);
    // The running command as the progress log may show it.
    std::string LoggedCommand() const;
    bool FailClosed();
    // After a failed command: may it be sent once more?
    bool CanRepeat() const;

private:
    friend class CBitRateSearch;
    friend class CCommandTransaction;
    friend class CDeviceCommands;
    friend class CItemCommands;
    friend class CModemDialogue;
    friend class CReplyReader;
    friend class CRestartWatch;
    friend class CSpaBus;

    char* ClearBuffer(std::vector<char>& buffer, uint32_t tag);
    bool AllocBuffers();
    void FreeBuffers();
    bool FailOpen(CProgressLogDlg* progress, const char* step);

protected:
    std::unique_ptr<CPortTransport> m_transport;
    std::vector<char> m_rxBuffer;
    std::vector<char> m_txBuffer;
    std::vector<char> m_workBufferA;        // replies assembled from SPA-bus text reads
    std::vector<char> m_workBufferB;        // describe replies and command replies
    std::vector<char16_t> m_workBufferC;    // UTF-16 value text of the describe command
    uint32_t m_rxTag = 0;
    uint32_t m_txTag = 0;
    CRefusedCommands m_refusedCommands;
    std::atomic<bool> m_checksumVerified{false};
    bool m_firstPort = true;
    bool m_identityMismatch = false;
    uint32_t m_modemMarker = 0;
    std::string m_modemInit;
    std::string m_dialCommand;
    std::string m_phoneNumber;
    std::string m_portName;                 // UTF-8, such as "COM3"
    int32_t m_spaAddress = 1;
    int32_t m_iec103Address = 0;
    std::atomic<bool> m_abort{false};
    bool m_legacyCharset = false;
    std::u16string m_docSerialNumber;
    std::u16string m_docDeviceType;
    std::string m_serialItemName;
    std::string m_typeItemName;
    uint32_t m_messageTimeout = 0;
    std::atomic<uint32_t> m_silenceTimeout{0};  // also restored by ResumeAfterAbort from another thread
    uint32_t m_responseTimeout = 0;
    uint32_t m_transmitDelay = 0;
    uint32_t m_longestResponse = 0;
    uint32_t m_longestSilence = 0;
    uint32_t m_longestMessage = 0;
    PortSettings m_settings;
    uint32_t m_lastTransmission = 0;
    std::atomic<bool> m_responding{false};
    std::atomic<bool> m_error{false};
    std::atomic<bool> m_failure{false};
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_userAbort{false};
    std::atomic<bool> m_timeoutAbort{false};
    std::atomic<bool> m_deviceLost{false};
    bool m_spaBusMode = false;
    std::atomic<uint32_t> m_openMarker{0};
    uint32_t m_bytesRead = 0;
    bool m_multiSetSupported = false;
    bool m_multiSetSupportedCopy = false;
    platform::CSemaphore m_portLock{1, 1};
    platform::SerialFraming m_lineSettings{0, 8, platform::SerialParity::None, 1};
    bool m_identityConfirmed = false;
    bool m_lineTerminator = true;
    CPortTrace m_trace;
    CFailureDump m_dump;
    std::string m_lastRxBytes;
    CPasswordMask m_passwordMask;
    std::string m_scratch;                  // command lines and conversions, reserved once
    size_t m_replyStart = 0;                // of the reply being read, in the receive buffer
    size_t m_replyEnd = 0;
    std::string m_reply;                    // the last reply ReadReply gave
    std::string m_command;                  // the command of the running transaction
    std::string m_spaReply;                 // the reply assembled from SPA-bus text reads
    // The device answered the last attempt, but not with a reply to its command: it refused the
    // SPA-bus frame or sent no text within the empty reads a reply may take.
    bool m_attemptAnswered = false;
};
