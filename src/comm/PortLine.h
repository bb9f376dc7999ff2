#pragma once
// What the concerns of a device port need of its line: bytes read and written, purges and waits,
// the time-outs and status flags they share, the receive buffer, the trace and the failure dumps.
// CComPort implements it over its transport; a test implements it with a scripted line, so that
// the reply reader, the command transaction and the other concerns can be tested alone.
//
// The stop checks and pumping waits are written here once over the flags, so that every line
// ends its waits the same way on the abort flag and on the progress window's cancel.

#include "comm/ReplyScanner.h"
#include "platform/Pump.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

class CPasswordMask;
class CProgressLogDlg;
namespace platform {
class CSerialLine;
}

class CPortLine {
public:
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

    // The status flags every device operation reads; another thread may set the abort flag (and
    // look at the others) while an operation runs.
    struct StatusFlags {
        std::atomic<bool> responding{false};
        std::atomic<bool> error{false};     // with !responding: the no-response state
        std::atomic<bool> failure{false};
        std::atomic<bool> cancel{false};
        std::atomic<bool> abort{false};
        std::atomic<bool> userAbort{false};
        std::atomic<bool> timeoutAbort{false};
        std::atomic<bool> deviceLost{false};
        std::atomic<bool> checksumVerified{false};
    };

    struct LineTimeouts {
        uint32_t message = 0;
        std::atomic<uint32_t> silence{0};   // also restored by ResumeAfterAbort from another thread
        uint32_t response = 0;
        uint32_t transmitDelay = 0;
    };

    // The longest waits seen since the line was opened.
    struct WaitStatistics {
        uint32_t longestResponse = 0;
        uint32_t longestSilence = 0;
        uint32_t longestMessage = 0;
    };

    // How a pass of a wait loop ends.
    enum class Stop { None, Aborted, Cancelled };
    enum class LineResult { Line, Cancelled, TimedOut, Overflow, Closed };
    using PumpEnd = platform::PumpEnd;

    // The longest a wait loop goes without looking at the abort flag and the progress window.
    static constexpr uint32_t kPollSliceMs = 10;
    static void RecordLongest(uint32_t& longest, uint32_t value) { longest = std::max(longest, value); }

    virtual ~CPortLine() = default;

    // State and modes.
    virtual StatusFlags& Flags() = 0;
    virtual LineTimeouts& Timeouts() = 0;
    virtual WaitStatistics& Statistics() = 0;
    virtual const PortSettings& Settings() const = 0;
    virtual bool IsOpen() const = 0;
    virtual bool IsModem() const = 0;
    virtual bool IsSpaBusMode() const = 0;
    virtual bool IsLegacyCharset() const = 0;
    virtual int32_t SpaAddress() const = 0;

    // Bytes. ReadSome waits up to `waitMs` for bytes and takes at most `max`; ReadBytes reads
    // exactly `count` within the time-outs (the count, or 0).
    virtual int ReadSome(void* buffer, size_t max, uint32_t waitMs) = 0;
    virtual int ReadBytes(void* buffer, uint32_t count, uint32_t minTimeoutMs = 0,
                          CProgressLogDlg* progress = nullptr) = 0;
    virtual int BytesWaiting() = 0;
    virtual bool WriteRaw(const void* bytes, size_t count) = 0;
    // One command line with the line's terminator.
    virtual bool WriteCommand(std::string_view command) = 0;
    virtual void Purge() = 0;
    virtual void Close() = 0;
    // The serial line below, for its modem lines and draining; none on a socket.
    virtual platform::CSerialLine* SerialLine() = 0;
    // Moves the local line to `rate` (nothing for 0 or without a serial line).
    virtual void SwitchLineRate(int32_t rate) = 0;

    // Lines and replies.
    virtual LineResult ReadLineInto(char* buffer, size_t size, CProgressLogDlg* progress, size_t& length) = 0;
    // One line up to LF, without its line end: its length, 0 on cancel, -1 on a failure.
    virtual int ReadLineRaw(char* buffer, size_t size, CProgressLogDlg* progress = nullptr) = 0;
    // The reply to the command just sent, as the line reads it (see CReplyReader).
    virtual std::string_view ReadReply(bool tolerant, CProgressLogDlg* progress, size_t maxLength,
                                       std::string_view prompt = kStandardPrompt) = 0;
    virtual bool WaitForData(std::optional<uint32_t> timeoutMs = {}, CProgressLogDlg* progress = nullptr) = 0;
    virtual bool WaitForQuiet(uint32_t longestWaitS, uint32_t quietS, CProgressLogDlg* progress = nullptr) = 0;

    // Buffers. The receive area is empty when the buffers are missing; one byte behind it takes
    // the terminating NUL.
    virtual std::span<char> ReceiveArea() = 0;
    virtual std::string_view TxText() const = 0;
    // The last bytes received before a failed read, passwords masked.
    virtual std::string_view LastReceived() const = 0;
    virtual void ClearLastReceived() = 0;
    virtual void SaveLastRxBytes(size_t position) = 0;
    // Bytes came: the line counts as used for the keep-alive.
    virtual void NoteTraffic() = 0;

    // Trace and dumps.
    virtual void TraceLine(std::string_view tag, std::string_view data) = 0;
    virtual bool IsVerboseTrace() const = 0;
    virtual CPasswordMask& PasswordMask() = 0;
    // `echoEnd`: where the echo of the command ends in the receive buffer, when it was found.
    virtual bool WriteDumpFile(CProgressLogDlg* progress, bool promptFound, std::optional<size_t> echoEnd) = 0;

    // Every operation on a closed line leaves it in the no-response state.
    void MarkClosed();
    // Marks a closed line so; true when it is closed.
    bool FailClosed();
    // After a failed command: may it be sent once more?
    bool CanRepeat();
    // The transmit buffer holds no command (empty or CR LF alone).
    bool IsEmptyCommand() const;
    Stop CheckStop(CProgressLogDlg* progress);
    // The progress window's Stop was pressed: the cancel flag and the user abort are set.
    bool UserStopped(CProgressLogDlg* progress);
    // Pumps in short slices for up to `ms` until `ready` holds, or until the abort flag or the
    // progress window's cancel stops the wait.
    PumpEnd PumpUntil(uint32_t ms, CProgressLogDlg* progress, const std::function<bool()>& ready);
    // Pumps for `ms`; false when the wait was stopped.
    bool PumpWhileWaiting(uint32_t ms, CProgressLogDlg* progress);
};
