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
// The port keeps the interface every caller uses and the state those classes share; it builds its
// concerns once, and they reach the line through CPortLine, which the port implements.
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
#include "comm/PortLine.h"
#include "comm/PortTrace.h"
#include "comm/RefusedCommands.h"
#include "comm/ReplyReader.h"
#include "comm/ReplyScanner.h"
#include "comm/RestartWatch.h"
#include "comm/SpaBus.h"
#include "comm/SpaMessage.h"
#include "comm/TransactionResult.h"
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

enum PortType : int {
    kPortTypeSerial = 1,   // also the IEC 60870-5-103 port
    kPortTypeNetwork = 2,
};

class CComPort : public CPortLine {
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
    static constexpr size_t kLongestEscapedCommand = CCommandTransaction::kLongestEscapedCommand;

    CComPort();
    virtual ~CComPort();
    CComPort(const CComPort&) = delete;
    CComPort& operator=(const CComPort&) = delete;

    // Status and control.
    bool IsOpen() const override;
    void Abort() { m_flags.abort.store(true); }
    void ResumeAfterAbort();
    void ResetErrorFlags();
    // The layers above mark a reply they found unusable (an item's empty value) the same way.
    void SetFailureFlag() { m_flags.failure.store(true); }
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
    int32_t GetIec103Address() const { return m_iec103Address; }
    // SPA-bus mode and the slave address as the connecting code sets them before opening the port.
    void SetSpaBusMode(bool on) { m_spaBusMode = on; }
    void SetSpaAddress(int32_t slaveAddress) { m_spaAddress = slaveAddress; }
    // SPA-bus mode for the device search: the slave address, the silence time-out and fifty times
    // that as the message time-out; the response time-out from the settings.
    void SetSpaBusMode(int32_t slaveAddress, uint32_t timeoutMs);
    int32_t SpaAddress() const override { return m_spaAddress; }
    void SetLegacyCharset(bool on) { m_legacyCharset = on; }
    // Following command lines go out without their terminator (Open sets it again).
    void DisableLineTerminator() { m_lineTerminator = false; }

    // Passwords in what the port writes down: the device's own password items besides "pwd", and
    // the next line sent being a password answer.
    void SetPasswordItems(std::vector<std::string> names) { m_passwordMask.SetPasswordItems(std::move(names)); }
    void MarkNextLineAsPassword() { m_passwordMask.MarkNextLineAsPassword(); }
    // The line's password tracker: what it sent and what of that may come back. Whoever logs text
    // sent on this port masks it with this one.
    CPasswordMask& PasswordMask() override { return m_passwordMask; }
    const CPasswordMask& PasswordMask() const { return m_passwordMask; }

    // Raw operations.
    int BytesWaiting() override;
    // Reads exactly `count` bytes: the count, or 0 on a time-out, abort, cancel or a closed port.
    // How many did arrive is kept in BytesRead() either way.
    int ReadBytes(void* buffer, uint32_t count, uint32_t minTimeoutMs = 0, CProgressLogDlg* progress = nullptr) override;
    bool WriteRaw(const void* bytes, size_t count) override;
    // Everything that arrives until the line is quiet for `gapMs` (default the silence time-out),
    // the first byte awaited for `firstWaitMs` (default the response time-out); at most size - 1
    // bytes, NUL-terminated.
    virtual bool ReadUntilQuiet(char* buffer, size_t size, std::optional<uint32_t> firstWaitMs = {},
                                std::optional<uint32_t> gapMs = {});
    // Opens "COM" n (or, with no name, the stored one) at `bitRate` (0: the line settings' rate).
    virtual bool Open(std::u16string_view portName = {}, int32_t bitRate = 0, CProgressLogDlg* progress = nullptr);
    void Close() override;
    // Opens the port again after the device restarted, for up to `withinMs`: a relay may take
    // connections only some time after its restart. A serial line opens at once.
    virtual bool Reopen(uint32_t /*withinMs*/, CProgressLogDlg* /*progress*/) { return Open(); }
    void Purge() override;
    // One command line: at most 10000 bytes, cut at its first CR LF, ended with CR for a line
    // beginning "AT" (modem commands) and CR LF otherwise.
    bool WriteCommand(std::string_view command) override;
    virtual int32_t GetBaudRate() const;
    virtual PortType GetPortType() const { return kPortTypeSerial; }
    virtual size_t GetPortName(std::string& out) const;
    // One line up to LF, without its line end: its length, 0 on cancel, -1 on a time-out, a full
    // buffer or a closed port.
    int ReadLineRaw(char* buffer, size_t size, CProgressLogDlg* progress = nullptr) override;

    // Command transactions. `prompt` absent: the command is only sent; empty: always found.
    // One reply to the command just sent, from after the echo up to the prompt; empty on failure
    // unless `tolerant`. The text stays valid until the next read.
    std::string_view ReadReply(bool tolerant, CProgressLogDlg* progress, size_t maxLength,
                               std::string_view prompt = kStandardPrompt) override
    {
        return m_replyReader.ReadFromLine(tolerant, progress, maxLength, prompt);
    }
    // One command, four attempts with `retry`; the reply (information lines removed) goes to
    // `reply` when given, at most `maxLength` - 1 bytes (0: no limit). A TransactionResult.
    int Transact(std::string_view command, std::string* reply, std::optional<std::string_view> prompt, bool retry,
                 CProgressLogDlg* progress, size_t maxLength = 0)
    {
        return m_transaction.Run(command, reply, prompt, retry, progress, maxLength);
    }
    // The same, retrying a reply that `check` finds cannot be the answer, as Command does.
    int Transact(std::string_view command, std::string* reply, std::optional<std::string_view> prompt, bool retry,
                 CProgressLogDlg* progress, size_t maxLength, const ReplyCheck& check)
    {
        return m_transaction.Run(command, reply, prompt, retry, progress, maxLength, check);
    }
    // Transact with the reply as UTF-16.
    int Command(std::string_view command, std::u16string* reply, std::optional<std::string_view> prompt, bool retry,
                CProgressLogDlg* progress, size_t maxLength = 0);
    // The same, retrying a reply that `check` finds cannot be the answer (CReplyCheck); after the
    // last attempt the result is kTransactRefused with the failure flag set.
    int Command(std::string_view command, std::u16string* reply, std::optional<std::string_view> prompt, bool retry,
                CProgressLogDlg* progress, size_t maxLength, const ReplyCheck& check);
    // Does the device answer at all? `showMessage`: tell the user when it does not.
    bool CheckAlive(bool showMessage, CProgressLogDlg* progress) { return m_transaction.CheckAlive(showMessage, progress); }
    // Before using a port that may have been idle: 1 when it was used within the last 20 s, or the
    // device still answers (its password is then sent again); 0 when it does not answer.
    int KeepAlive() { return m_deviceCommands.KeepAlive(); }
    // One text line: its length, or 0 for nothing.
    virtual int ReadLine(char* buffer, size_t size, CProgressLogDlg* progress = nullptr);

    // Commands the device answered "Illegal parameter"; emptied when the port is closed.
    void AddUnavailableItem(std::string_view command) { m_transaction.RefusedCommands().Add(command); }
    bool IsUnavailableItem(std::string_view command) const { return m_transaction.RefusedCommands().Contains(command); }
    void ClearUnavailableItems() { m_transaction.RefusedCommands().Clear(); }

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
        return m_spaBus.Read(data, progress, channel, category, number);
    }
    // One write request; true when acknowledged.
    bool SpaWrite(std::string_view data, CProgressLogDlg* progress, int channel, std::string_view category, int number)
    {
        return m_spaBus.Write(data, progress, channel, category, number);
    }
    // One line of the device's text output: M1, or after a failed read M2 once.
    bool SpaReadText(std::string& line, CProgressLogDlg* progress) { return m_spaBus.ReadText(line, progress); }
    // Reads text lines until "[END]", keeping the non-empty ones in `lines` when given.
    bool SpaFlushText(CProgressLogDlg* progress, std::vector<std::string>* lines = nullptr)
    {
        return m_spaBus.FlushText(progress, lines);
    }

    // Item and device commands. Every one fails at once (0, false or -1) on a closed port.
    // "g <name>": the reply (at most size - 3 bytes) in `value`; 1, or 0 on failure.
    int GetItem(std::string_view name, std::string& value, size_t size, CProgressLogDlg* progress)
    {
        return m_items.GetItem(name, value, size, progress);
    }
    // "s <name>=<value>", once more after a failure unless the port is cancelled or in the
    // no-response state; 1 or 0.
    int SetItem(std::string_view name, std::string_view value, CProgressLogDlg* progress)
    {
        return m_items.SetItem(name, value, progress);
    }
    int SetItemW(std::string_view name, std::u16string_view value, CProgressLogDlg* progress)
    {
        return m_items.SetItemW(name, value, progress);
    }
    // Write with read-back: 1 when the device held the value already, 2 when written, 0 on failure.
    int SetItemVerified(std::string_view name, std::string_view value, CProgressLogDlg* progress)
    {
        return m_items.SetItemVerified(name, value, progress);
    }
    int SetItemVerifiedW(std::string_view name, std::u16string_view value, CProgressLogDlg* progress)
    {
        return m_items.SetItemVerifiedW(name, value, progress);
    }
    // "sm <name>[<first>]=v1;v2;...": the number of values sent and confirmed, 0 on failure or
    // when the device takes no "sm".
    int SetMultiple(std::string_view name, int first, const std::vector<std::string>& values, CProgressLogDlg* progress)
    {
        return m_items.SetMultiple(name, first, values, progress);
    }
    // Does the device take "sm"? Remembered in the multi-set flag; a refusal is no failure.
    bool DetectSetMultiple() { return m_items.DetectSetMultiple(); }
    bool IsMultiSetSupported() const { return m_items.IsMultiSetSupported(); }
    // "? <name>" into `record`.
    bool ReadItemDescription(std::string_view name, ItemDescription& record, CProgressLogDlg* progress)
    {
        return m_items.ReadItemDescription(name, record, progress);
    }
    // The describe reply `reply` of item `name` into `record`, as ReadItemDescription does.
    bool ParseItemDescription(std::string_view name, std::string_view reply, ItemDescription& record,
                              CProgressLogDlg* progress)
    {
        return m_items.ParseItemDescription(name, reply, record, progress);
    }
    // The 0-based place of an ENUM item's value among its choices; -1 when there is none.
    int GetEnumIndex(std::string_view name, CProgressLogDlg* progress)
    {
        return m_items.GetEnumIndex(name, progress);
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
        return m_deviceCommands.IdentifyFamily(progress, code);
    }
    // Devices naming no known model speak the legacy character set; returns the flag.
    bool DetectLegacyCharset(CProgressLogDlg* progress);
    // The login dialogue; true only when the device accepted it.
    bool Login(std::optional<std::string_view> password, CProgressLogDlg* progress)
    {
        return m_deviceCommands.Login(password, progress);
    }
    // Sends the current password (after storing `password` when given) to the password item.
    int SendPassword(std::optional<std::string_view> password = std::nullopt)
    {
        return m_deviceCommands.SendPassword(password);
    }
    int SendDefaultPassword() { return m_deviceCommands.SendDefaultPassword(); }
    int SendCalibrationPassword(CProgressLogDlg* progress)
    {
        return m_deviceCommands.SendCalibrationPassword(progress);
    }
    // Does the device grant the program's access level?
    bool CheckAccessLevel() { return m_deviceCommands.CheckAccessLevel(); }
    bool EnsureAccessLevel(CProgressLogDlg* progress)
    {
        return m_deviceCommands.EnsureAccessLevel(progress);
    }
    // The device against the settings document: 1 go on, 0 stop.
    int CheckDeviceIdentity(CProgressLogDlg* progress)
    {
        return m_deviceCommands.CheckDeviceIdentity(progress);
    }
    void ClearDeviceIdentity()
    {
        m_deviceCommands.ClearDeviceIdentity();
    }
    // What the document says of its device, and the device items that hold the same.
    void SetDocumentIdentity(std::u16string_view deviceType, std::u16string_view serialNumber,
                             std::string_view typeItem, std::string_view serialItem)
    {
        m_deviceCommands.SetDocumentIdentity(deviceType, serialNumber, typeItem, serialItem);
    }
    bool IsIdentityMismatch() const { return m_deviceCommands.IsIdentityMismatch(); }
    bool IsIdentityConfirmed() const { return m_deviceCommands.IsIdentityConfirmed(); }
    // "reset", not waiting for an answer: a TransactionResult.
    int ResetDevice(CProgressLogDlg* progress) { return m_deviceCommands.ResetDevice(progress); }
    void SendEmptyLine()
    {
        m_deviceCommands.SendEmptyLine();
    }
    // "dump bytes": `count` (1 to 1024) bytes from `address`; 1 or 0.
    int DumpMemory(uint8_t* buffer, uint32_t address, int count, CProgressLogDlg* progress)
    {
        return m_deviceCommands.DumpMemory(buffer, address, count, progress);
    }
    // "mem": bytes, or 16-bit words high byte first, to memory space `space` from `address`; 1 or 0.
    int WriteMemory(int space, uint32_t address, const uint8_t* bytes, int count, CProgressLogDlg* progress,
                    bool logCommands)
    {
        return m_deviceCommands.WriteMemory(space, address, bytes, count, progress, logCommands);
    }
    int WriteMemoryWords(int space, uint32_t address, const uint16_t* words, int count, CProgressLogDlg* progress)
    {
        return m_deviceCommands.WriteMemoryWords(space, address, words, count, progress);
    }

    // Waits.
    bool WaitForData(std::optional<uint32_t> timeoutMs = {}, CProgressLogDlg* progress = nullptr) override;
    bool WaitForQuiet(uint32_t longestWaitS, uint32_t quietS, CProgressLogDlg* progress = nullptr) override;
    // Raises the silence and response time-outs after a slow first byte.
    void AdaptTimeouts(uint32_t startTick, CProgressLogDlg* progress);

    // Bit rates. Sets the local line's rate (0: the rate the port was opened with) between pauses
    // that let the line settle, and purges: 1 when done, 0 on a closed port; a port that is not a
    // serial line is left alone and gives its PortType.
    int SetBaudRate(int32_t rate) { return m_bitRates.SetLocalRate(rate); }
    // The line for the boot loader: at `rate` with DTR dropped, or (0) back at the configured rate
    // with DTR raised; purged afterwards. Nothing without a serial line.
    void SetBootLine(int32_t rate, CProgressLogDlg* progress)
    {
        m_bitRates.SetBootLine(rate, progress);
    }
    // "COM3 38400 bps" on a serial port.
    void LogPortAndRate(CProgressLogDlg* progress)
    {
        m_bitRates.LogPortAndRate(progress);
    }
    // The rate at which the device answers, searched over the current rate, 38400, then for
    // `kind` 1 187500, for 2 250000, for any other both, then 19200 and 9600; 0 when none
    // answered (the line stays at the last rate tried) or on cancel.
    int32_t DetectBaudRate(int kind, CProgressLogDlg* progress)
    {
        return m_bitRates.Detect(kind, progress);
    }
    // The configured rate on a network port, in SPA-bus mode and through a modem; otherwise the
    // full search.
    int32_t FindDeviceBaudRate(CProgressLogDlg* progress)
    {
        return m_bitRates.FindDeviceRate(progress);
    }
    // 187500 for a device of the family that runs at it, else 0.
    int32_t GetFamilyBaudRate(CProgressLogDlg* progress)
    {
        return m_bitRates.FamilyRate(progress);
    }
    // Moves the device's own port to `rate` (0: the configured rate), when its "LocalPortBitRate"
    // offers it, and follows with the local line; true when the device answers at the new rate,
    // else the line is back at its old rate.
    bool ChangeDeviceBaudRate(CProgressLogDlg* progress, int32_t rate)
    {
        return m_bitRates.ChangeDeviceRate(progress, rate);
    }
    // What runs on the device.
    enum RunningState : int { kRunningNothing = 0, kRunningFirmware = 13, kRunningLoader = 68 };
    // Which program answers a CR LF, tried at 187500, 38400 and the current rate: `mode` a
    // RunningState; the rate that answered, or 0 (and kRunningNothing) after 15 s, on cancel or
    // on a network port.
    int32_t DetectRunningFirmware(CProgressLogDlg* progress, int& mode)
    {
        return m_bitRates.DetectRunningProgram(progress, mode);
    }
    // The rate of a device that is starting or in its loader, told by the bytes it sends, within
    // `timeLimitMs`; the line is left at it. 0 on a network port.
    int32_t AutoBaudWithBreak(CProgressLogDlg* progress, uint32_t timeLimitMs)
    {
        return m_bitRates.AutoBaudWithBreak(progress, timeLimitMs);
    }
    // Waits after a restart until the device runs again; `lateSearch` searches its rate only at
    // the end. True when it was seen running: start-up lines it knows came, or it answered (a
    // network port: it could be opened again); false on cancel and when it stayed silent.
    bool WaitForRestart(CProgressLogDlg* progress, bool lateSearch)
    {
        return m_restartWatch.Wait(progress, lateSearch);
    }
    // Reads start-up lines until one tells that the device is starting or has finished (true;
    // `finished` set for the latter), until none comes, or past `deadlineTick` (a TickCount
    // value). Every line read sets `linesSeen`; cancel sets the cancel flag.
    bool ScanStartupLines(CProgressLogDlg* progress, uint32_t deadlineTick, bool& linesSeen, bool& finished)
    {
        return m_restartWatch.ScanStartupLines(progress, deadlineTick, linesSeen, finished);
    }

    // One step of the modem dialogue: the length of the modem's answer (at most `size` bytes
    // kept), or 0.
    size_t ModemCommand(std::string_view command, std::string& answer, size_t size, CProgressLogDlg* progress)
    {
        return m_modem.Command(command, answer, size, progress);
    }

    // Trace and dumps.
    bool OpenTraceFile();
    void TraceLine(std::string_view tag, std::string_view data) override;
    // `echoEnd`: where the echo of the command ends in the receive buffer, when it was found.
    bool WriteDumpFile(CProgressLogDlg* progress, bool promptFound, std::optional<size_t> echoEnd) override;
    void DumpRxBuffer(QIODevice& file, bool hex) const;
    void SaveLastRxBytes(size_t position) override;

    // The running or last command, as the progress log may show it.
    std::string GetLastCommand() const { return m_transaction.LoggedCommand(); }

    // State read by the layers above.
    bool IsResponding() const { return m_flags.responding.load(); }
    bool HasError() const { return m_flags.error.load(); }
    // The no-response state: the device answers nothing more until the flags are reset.
    bool IsNotResponding() const { return HasError() && !IsResponding(); }
    bool HasFailed() const { return m_flags.failure.load(); }
    bool IsCancelled() const { return m_flags.cancel.load(); }
    bool IsAborted() const { return m_flags.abort.load(); }
    // What the subsystems built on the port read besides: the user's Stop ended an operation
    // (the user abort), a SPA-bus text read gave up after 40 empty reads (the time-out abort), and
    // the liveness check found no answer (the device is lost). IsAborted() is the general abort,
    // set by Abort and Close; HasError() the no-response flag. ResetErrorFlags clears them.
    bool IsUserAborted() const { return m_flags.userAbort.load(); }
    bool IsTimeoutAborted() const { return m_flags.timeoutAbort.load(); }
    bool IsDeviceLost() const { return m_flags.deviceLost.load(); }
    bool IsChecksumVerified() const { return m_flags.checksumVerified.load(); }
    bool IsFirstPort() const { return m_firstPort; }
    bool IsModem() const override { return m_modemMarker == kModemMarker; }
    bool IsSpaBusMode() const override { return m_spaBusMode; }
    bool IsLegacyCharset() const override { return m_legacyCharset; }
    bool IsTraceOn() const { return m_trace.IsOn(); }
    bool IsVerboseTrace() const override { return m_trace.IsVerbose(); }
    bool HasLineTerminator() const { return m_lineTerminator; }
    uint32_t BytesRead() const { return m_bytesRead; }
    uint32_t MessageTimeout() const { return m_timeouts.message; }
    uint32_t SilenceTimeout() const { return m_timeouts.silence.load(); }
    uint32_t ResponseTimeout() const { return m_timeouts.response; }
    uint32_t TransmitDelay() const { return m_timeouts.transmitDelay; }
    uint32_t LongestResponse() const { return m_statistics.longestResponse; }
    uint32_t LongestSilence() const { return m_statistics.longestSilence; }
    uint32_t LongestMessage() const { return m_statistics.longestMessage; }
    // The bit rate and framing the line was set to (a pseudo-terminal does not keep all of it).
    const platform::SerialFraming& LineSettings() const { return m_lineSettings; }
    std::string_view RxText() const;
    std::string_view TxText() const override;

    PortSettings& Settings() { return m_settings; }
    const PortSettings& Settings() const override { return m_settings; }
    platform::CSemaphore& PortLock() { return m_portLock; }

protected:
    using CPortLine::CanRepeat;
    using CPortLine::CheckStop;
    using CPortLine::FailClosed;
    using CPortLine::IsEmptyCommand;
    using CPortLine::MarkClosed;
    using CPortLine::PumpUntil;
    using CPortLine::PumpWhileWaiting;
    using CPortLine::UserStopped;

    // A port of another kind with a transport of its own.
    explicit CComPort(std::unique_ptr<CPortTransport> transport);

    CPortTransport& Transport() { return *m_transport; }
    bool LineIsOpen() const;
    // The serial line below the transport; none on a socket.
    platform::CSerialLine* SerialLine() override;
    StatusFlags& Flags() override { return m_flags; }
    LineTimeouts& Timeouts() override { return m_timeouts; }
    WaitStatistics& Statistics() override { return m_statistics; }
    std::span<char> ReceiveArea() override;
    std::string_view LastReceived() const override { return m_lastRxBytes; }
    void ClearLastReceived() override { m_lastRxBytes.clear(); }
    void NoteTraffic() override;
    // The message, silence and response time-outs from the settings, as each Open starts them.
    void RestoreTimeouts();
    // Zeroes the statistics of the waits, as each Open does.
    void ResetStatistics();
    // Waits up to `waitMs` for bytes and reads at most `max`; a line error counts as silence, and
    // a line that returns at once with nothing still takes its wait.
    int ReadSome(void* buffer, size_t max, uint32_t waitMs) override;
    // One command line with `terminator`: at most 10000 bytes, in the legacy character set when
    // it is on, cut at its first CR LF.
    bool WriteCommandLine(std::string_view command, std::string_view terminator);
    LineResult ReadLineInto(char* buffer, size_t size, CProgressLogDlg* progress, size_t& length) override;
    void KeepLastReceived(const char* data, size_t length, bool firstBytes);
    void EmptyRxBuffer();

    // Bit rate and framing of m_lineSettings, DTR on, RTS raised by the driver while sending or off.
    bool ConfigureLine(bool rtsToggle);
    void SwitchLineRate(int32_t rate) override;

private:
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
    bool m_firstPort = true;
    uint32_t m_modemMarker = 0;
    std::string m_portName;                 // UTF-8, such as "COM3"
    int32_t m_spaAddress = 1;
    int32_t m_iec103Address = 0;
    bool m_legacyCharset = false;
    StatusFlags m_flags;
    LineTimeouts m_timeouts;
    WaitStatistics m_statistics;
    PortSettings m_settings;
    uint32_t m_lastTransmission = 0;
    bool m_spaBusMode = false;
    std::atomic<uint32_t> m_openMarker{0};
    uint32_t m_bytesRead = 0;
    platform::CSemaphore m_portLock{1, 1};
    platform::SerialFraming m_lineSettings{0, 8, platform::SerialParity::None, 1};
    bool m_lineTerminator = true;
    CPortTrace m_trace;
    CFailureDump m_dump;
    std::string m_lastRxBytes;
    CPasswordMask m_passwordMask;
    std::string m_scratch;                  // command lines and conversions, reserved once

    // The concerns, built once over this port; declared last, so that everything they use is
    // there before them.
    CSpaBus m_spaBus{*this};
    CReplyReader m_replyReader{*this};
    CCommandTransaction m_transaction{*this, m_spaBus};
    CItemCommands m_items{*this, m_transaction};
    CModemDialogue m_modem{*this};
    CDeviceCommands m_deviceCommands{*this, m_spaBus, m_items};
    CBitRateSearch m_bitRates{*this};
    CRestartWatch m_restartWatch{*this, m_transaction};
};
