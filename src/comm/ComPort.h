#pragma once
// The device port: one line to a relay, a serial port used directly, through a Hayes modem or in
// SPA-bus multidrop mode. It owns the receive, transmit and work buffers, the time-outs, the
// status flags every device operation reads, the abort flag, the port lock, the communication
// trace and the failure dumps. Its virtual operations are the raw port, which the network and
// IEC 60870-5-103 ports replace, so that the command layer above is written once.
//
// The user-interface thread and the communication worker use one port in turn under its lock.
// Only the abort flag is meant to be set while another thread is inside an operation; it and the
// status flags are atomic. Every wait polls the tick count, pumps the event loop and ends at once
// on the abort flag or on the progress window's cancel.

#include "comm/PasswordMask.h"
#include "platform/Semaphore.h"
#include "platform/SerialLine.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

inline constexpr std::string_view kStandardPrompt = "\r\n> ";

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
    static constexpr size_t kRefusedSlots = 10;
    static constexpr size_t kLongestEscapedCommand = 511;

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
    void SetSpaBusMode(bool on) { m_spaBusMode = on; }
    void SetLegacyCharset(bool on) { m_legacyCharset = on; }
    // Following command lines go out without their terminator (Open sets it again).
    void DisableLineTerminator() { m_lineTerminator = false; }

    // Passwords in what the port writes down: the device's own password items besides "pwd", and
    // the next line sent being a password answer.
    void SetPasswordItems(std::vector<std::string> names) { m_passwordMask.SetPasswordItems(std::move(names)); }
    void MarkNextLineAsPassword() { m_passwordMask.MarkNextLineAsPassword(); }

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
                                       std::string_view prompt = kStandardPrompt);
    // One command, four attempts with `retry`; the reply (information lines removed) goes to
    // `reply` when given, at most `maxLength` - 1 bytes (0: no limit). A TransactionResult.
    int Transact(std::string_view command, std::string* reply, std::optional<std::string_view> prompt, bool retry,
                 CProgressLogDlg* progress, size_t maxLength = 0);
    // Transact with the reply as UTF-16.
    int Command(std::string_view command, std::u16string* reply, std::optional<std::string_view> prompt, bool retry,
                CProgressLogDlg* progress, size_t maxLength = 0);
    // Does the device answer at all? `showMessage`: tell the user when it does not.
    bool CheckAlive(bool showMessage, CProgressLogDlg* progress);
    // One text line: its length, or 0 for nothing.
    virtual int ReadLine(char* buffer, size_t size, CProgressLogDlg* progress = nullptr);

    // Commands the device answered "Illegal parameter"; emptied when the port is closed.
    void AddUnavailableItem(std::string_view command);
    bool IsUnavailableItem(std::string_view command) const;
    void ClearUnavailableItems();

    // "$XX" escapes and the reply filters.
    static void UnescapeHex(std::string& text);
    // Writes the byte at `position` as "$XX"; the position after it.
    static size_t EscapeByte(std::string& text, size_t position);
    void EscapeSpecialChars(std::string& text) const;
    static void StripInfoLines(std::string& text);
    // Only bytes a reply may hold; with `replace` others become '?' and the text passes.
    static bool IsPrintableReply(std::string& text, bool replace);

    // Waits.
    bool WaitForData(std::optional<uint32_t> timeoutMs = {}, CProgressLogDlg* progress = nullptr);
    bool WaitForQuiet(uint32_t longestWaitS, uint32_t quietS, CProgressLogDlg* progress = nullptr);
    // Raises the silence and response time-outs after a slow first byte.
    void AdaptTimeouts(uint32_t startTick, CProgressLogDlg* progress);

    // One step of the modem dialogue: the length of the modem's answer (at most `size` bytes
    // kept), or 0.
    size_t ModemCommand(std::string_view command, std::string& answer, size_t size, CProgressLogDlg* progress);

    // Trace and dumps.
    bool OpenTraceFile();
    void TraceLine(std::string_view tag, std::string_view data);
    // `echoEnd`: where the echo of the command ends in the receive buffer, when it was found.
    bool WriteDumpFile(CProgressLogDlg* progress, bool promptFound, std::optional<size_t> echoEnd);
    void DumpRxBuffer(QIODevice& file, bool hex) const;
    void SaveLastRxBytes(size_t position);

    // State read by the layers above.
    bool IsResponding() const { return m_responding.load(); }
    bool HasError() const { return m_error.load(); }
    bool HasFailed() const { return m_failure.load(); }
    bool IsCancelled() const { return m_cancel.load(); }
    bool IsAborted() const { return m_abort.load(); }
    bool IsChecksumVerified() const { return m_checksumVerified.load(); }
    bool IsFirstPort() const { return m_firstPort; }
    bool IsModem() const { return m_modemMarker == kModemMarker; }
    bool IsSpaBusMode() const { return m_spaBusMode; }
    bool IsLegacyCharset() const { return m_legacyCharset; }
    bool IsTraceOn() const { return m_traceOn; }
    bool IsVerboseTrace() const { return m_verboseTrace; }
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
    CSemaphore& PortLock() { return m_portLock; }

protected:
    // How a pass of a wait loop ends.
    enum class Stop { None, Aborted, Cancelled };
    enum class LineResult { Line, Cancelled, TimedOut, Overflow, Closed };
    enum class PumpEnd { Ready, Elapsed, Stopped };

    // The longest a wait loop goes without looking at the abort flag and the progress window.
    static constexpr uint32_t kPollSliceMs = 10;
    static void RecordLongest(uint32_t& longest, uint32_t value) { longest = std::max(longest, value); }

    virtual bool LineIsOpen() const { return m_line.IsOpen(); }
    // Every operation on a closed port leaves it in the no-response state.
    void MarkClosed();
    Stop CheckStop(CProgressLogDlg* progress);
    // Pumps in short slices for up to `ms` until `ready` holds, or until the abort flag or the
    // progress window's cancel stops the wait.
    PumpEnd PumpUntil(uint32_t ms, CProgressLogDlg* progress, const std::function<bool()>& ready);
    // Pumps for `ms`; false when the wait was stopped.
    bool PumpWhileWaiting(uint32_t ms, CProgressLogDlg* progress);
    // Waits up to `waitMs` for bytes and reads at most `max`; a line error counts as silence.
    virtual int ReadSome(void* buffer, size_t max, uint32_t waitMs);
    // Hands the bytes to the line: true when all went out.
    virtual bool SendBytes(const char* data, size_t count);
    // What ends a command line.
    virtual std::string_view CommandTerminator(std::string_view line) const;
    LineResult ReadLineInto(char* buffer, size_t size, CProgressLogDlg* progress, size_t& length);
    void KeepLastReceived(const char* data, size_t length, bool firstBytes);
    void EmptyRxBuffer();

    // One attempt over the text protocol: an attempt code, the reply in `reply`, and the line to
    // log before a repetition in `retryText`.
    int TextTransact(std::string_view command, std::string_view& reply, std::optional<std::string_view> prompt,
                     CProgressLogDlg* progress, size_t maxLength, std::string& retryText);
    // One attempt over SPA-bus.
    virtual int SpaTransact(std::string_view command, std::string_view& reply, std::optional<std::string_view> prompt,
                            CProgressLogDlg* progress, size_t maxLength, std::string& retryText);
    // The transmit buffer holds no command (empty or CR LF alone).
    bool IsEmptyCommand() const;
    // Searches of the reply reader over the first `received` bytes of the receive buffer; each
    // sets where the reply starts.
    bool FindEcho(size_t received);
    bool FindTooLongError(size_t received);
    // Cuts the reply at the prompt and sets its end; also sets the checksum-verified flag.
    bool FindPrompt(size_t received, std::string_view prompt);
    // The start of a reply reader: false on a closed port.
    bool BeginReply();
    // After each read of a reply reader: looks for the echo (or the over-long-line error), then
    // for the prompt.
    void SearchReply(size_t received, std::string_view prompt, bool& echoFound, bool& promptFound);
    // After the receive loop of a reply reader: the reply from the echo up to the prompt, cut to
    // the caller's limit (an error when `cutIsError`) and checked; a failed one is dumped.
    std::string_view FinishReply(bool tolerant, CProgressLogDlg* progress, size_t maxLength, size_t received,
                                 bool echoFound, bool promptFound, bool cutIsError);
    void LogErrorLines(std::string_view reply, CProgressLogDlg* progress);

private:
    char* ClearBuffer(std::vector<char>& buffer, uint32_t tag);
    bool AllocBuffers();
    void FreeBuffers();
    bool ConfigureLine(bool rtsToggle);
    bool FailOpen(CProgressLogDlg* progress, const char* step);
    bool DialModem(CProgressLogDlg* progress);
    bool ModemAnswersOk(std::string_view command, bool retry, CProgressLogDlg* progress);
    QString DumpFileName() const;

protected:
    std::vector<char> m_rxBuffer;
    std::vector<char> m_txBuffer;
    std::vector<char> m_workBufferA;        // replies assembled from SPA-bus text reads
    std::vector<char> m_workBufferB;        // describe replies and command replies
    std::vector<char16_t> m_workBufferC;    // UTF-16 value text of the describe command
    uint32_t m_rxTag = 0;
    uint32_t m_txTag = 0;
    std::array<std::string, kRefusedSlots> m_refusedCommands;
    platform::CSerialLine m_line;
    bool m_dumpFolderMade = false;
    std::atomic<bool> m_checksumVerified{false};
    bool m_firstPort = true;
    bool m_identityMismatch = false;
    bool m_traceOn = false;
    bool m_verboseTrace = false;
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
    bool m_spaBusMode = false;
    std::atomic<uint32_t> m_openMarker{0};
    uint32_t m_bytesRead = 0;
    bool m_multiSetSupported = false;
    bool m_multiSetSupportedCopy = false;
    CSemaphore m_portLock{1, 1};
    platform::SerialFraming m_lineSettings{0, 8, platform::SerialParity::None, 1};
    bool m_identityConfirmed = false;
    bool m_lineTerminator = true;
    QFile m_traceFile;
    std::string m_lastRxBytes;
    CPasswordMask m_passwordMask;
    std::string m_scratch;                  // command lines and conversions, reserved once
    size_t m_replyStart = 0;                // of the reply being read, in the receive buffer
    size_t m_replyEnd = 0;
    std::string m_reply;                    // the last reply ReadReply gave
    std::string m_command;                  // the command of the running transaction
};
