#pragma once
// The relay's line protocol of its description files (ICD, external references, EDS), as both
// receivers read it: one get command, lines before a bracketed size, information lines anywhere,
// data lines, a bracketed checksum, and in SPA-bus mode one further line.

#include <cstdint>
#include <optional>
#include <string_view>

class CComPort;
class CProgressLogDlg;

class CDescriptionFileLines {
public:
    // Silence that ends a transfer, counted from the command or the last data line.
    static constexpr uint32_t kTimeoutMs = 15000;
    // A longer data line is not what the relay sends: the transfer fails.
    static constexpr size_t kLongestDataLine = 500;
    // The largest file a size line may announce; a larger one is taken for a garbled line, so
    // that nothing is allocated from it.
    static constexpr int32_t kLargestFile = 64 << 20;
    static constexpr std::string_view kSeparator = " ________________________________";

    // The command as a command line, or in SPA-bus mode as a write of M1.
    static bool SendCommand(CComPort& port, std::string_view command, CProgressLogDlg* progress);
    // "**" and what follows: the relay's comments between the lines of a file.
    static bool IsInfoLine(std::string_view line);
    // "[" and a signed decimal number (blanks allowed before it); none for anything else or a
    // number beyond 32 bits.
    static std::optional<int32_t> ReadSize(std::string_view line);
    // "[" and an unsigned decimal number of at most 32 bits.
    static std::optional<uint32_t> ReadChecksum(std::string_view line);
    // The user pressed Cancel or the port found the device gone (only with a progress window).
    static bool IsStopped(CComPort& port, CProgressLogDlg* progress);
    // The port gave up on the line: no response, or the device lost.
    static bool IsLineDown(const CComPort& port);
};
