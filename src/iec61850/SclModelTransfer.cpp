// CSclModel: the ICD and external-reference receivers.
#include "iec61850/SclModel.h"

#include "comm/ComPort.h"
#include "common/FormatText.h"
#include "common/HexDigit.h"
#include "common/ProgressLogDlg.h"
#include "iec61850/Crc32.h"
#include "iec61850/DescriptionFileLines.h"
#include "platform/Clock.h"
#include "platform/Pump.h"

#include <array>
#include <string>

namespace {

using Lines = CDescriptionFileLines;

// The longest line the receivers take from the port.
constexpr size_t kLineBuffer = 4096;
// The relay needs this pause between the master file and its external references.
constexpr uint32_t kExtRefPauseMs = 1000;

// What differs between the master file and its external references.
struct HexFile {
    // A format with one %d, which takes the announced size as an int for the progress log.
    const char* sizeText;
    // The external references may be empty; their checksum has its top bit cleared.
    bool externalReferences;
};

// Takes one hex-coded file from the port into the caller's buffer. Use a new object for each file:
// m_lastData starts at the time given to the constructor, and the waiting time for the size line
// is measured from there.
class CHexFileReceiver {
public:
    CHexFileReceiver(CComPort& port, CProgressLogDlg* progress, const HexFile& file, uint32_t start)
        : m_port(port), m_progress(progress), m_file(file), m_lastData(start)
    {
    }

    // Steps from the size line to the checksum and, in SPA-bus mode, the line after it.
    bool Receive(std::vector<uint8_t>& buffer)
    {
        // The order is fixed, since each step takes its own lines off the port: the size line
        // sizes the buffer, the data lines fill it, and the checksum is then computed over the
        // full buffer. The first step to fail stops the rest.
        if (!ReadSizeLine(buffer) || !ReadData(buffer) || !CheckChecksum(buffer)) {
            // A failed transfer leaves an empty buffer, so the caller never holds a partly filled
            // file.
            buffer = {};
            return false;
        }
        // The line is taken off the port and dropped, so that it is not left for the next reader.
        if (m_port.IsSpaBusMode())
            ReadLine();
        return true;
    }

private:
    // The view points into m_line and holds only until the next call, which overwrites it. A
    // result of zero or less from the port becomes an empty view.
    std::string_view ReadLine()
    {
        const int n = m_port.ReadLine(m_line.data(), m_line.size(), m_progress);
        return std::string_view(m_line.data(), n > 0 ? static_cast<size_t>(n) : 0);
    }

    // Waits for a usable size line. Lines without one do not move m_lastData, so however many
    // arrive, they cannot extend the wait beyond kTimeoutMs.
    bool ReadSizeLine(std::vector<uint8_t>& buffer)
    {
        for (;;) {
            if (Lines::IsStopped(m_port, m_progress))
                return false;
            const std::string_view line = ReadLine();
            // A size line that comes too late counts as none.
            if (platform::TicksSince(m_lastData) > Lines::kTimeoutMs)
                return false;
            const std::optional<int32_t> size = Lines::ReadSize(line);
            // The test for a missing size comes first because the others dereference it. An
            // unusable size does not fail the transfer but is passed over: a size of 0 ends the
            // wait for the external references, while for the master file the loop reads on.
            if (!size || *size < 0 || *size > Lines::kLargestFile || (*size == 0 && !m_file.externalReferences))
                continue;
            // From here on buffer.size() is the announced size, which ReadData fills up to and
            // never beyond.
            buffer.assign(static_cast<size_t>(*size), 0);
            if (m_progress != nullptr) {
                m_progress->AddLine(FormatText(m_file.sizeText, static_cast<int>(*size)));
                m_progress->SetRange(0, *size);
            }
            return true;
        }
    }

    bool ReadData(std::vector<uint8_t>& buffer)
    {
        // Counts decoded bytes, not characters: a line of 64 hex digits moves it by 32.
        size_t received = 0;
        // An empty file has no data lines: its checksum line follows at once.
        while (received < buffer.size()) {
            if (Lines::IsStopped(m_port, m_progress))
                return false;
            const std::string_view line = ReadLine();
            // Tested before the length limit, so an info line may be longer than a data line. It
            // does not count as data and leaves m_lastData alone.
            if (Lines::IsInfoLine(line))
                continue;
            if (line.size() > Lines::kLongestDataLine)
                return false;
            bool timedOut = false;
            // The time limit is looked at only when a blank or missing line comes; a data line
            // that decodes starts it anew.
            if (line.empty() || line.front() == '\r' || line.front() == '\n') {
                timedOut = platform::TicksSince(m_lastData) > Lines::kTimeoutMs;
            } else {
                if (m_progress != nullptr)
                    m_progress->AddLine(line);
                if (!CSclModel::DecodeHexLine(line, buffer.data(), received, buffer.size()))
                    return false;
                if (m_progress != nullptr && received < buffer.size())
                    m_progress->SetPos(static_cast<int>(received));
                // The limit therefore applies to the gap between data lines, not to the whole
                // transfer, which may take far longer.
                m_lastData = platform::TickCount();
            }
            platform::PumpOneMessage();
            if (Lines::IsLineDown(m_port) || timedOut)
                return false;
        }
        return true;
    }

    bool CheckChecksum(const std::vector<uint8_t>& buffer)
    {
        std::string_view line = ReadLine();
        while (Lines::IsInfoLine(line))
            line = ReadLine();
        // The relays that send no checksum line leave their file unchecked.
        if (line.empty())
            return true;
        // The checksum covers the decoded bytes, not the hex text that carried them.
        uint32_t expected = Crc32(buffer.data(), buffer.size());
        // With the top bit cleared, a computed 0x9ABCDEF0 is compared as 0x1ABCDEF0.
        if (m_file.externalReferences)
            expected &= 0x7FFFFFFFu;
        const std::optional<uint32_t> sent = Lines::ReadChecksum(line);
        // A line that holds no readable checksum gives an empty optional, which equals no number
        // and so counts as a mismatch.
        if (sent == expected)
            return true;
        // A mismatch is accepted only for external references of size 0, where there is no content
        // to be wrong.
        return m_file.externalReferences && buffer.empty();
    }

    CComPort& m_port;
    CProgressLogDlg* m_progress;
    // Kept by reference, so the description must outlive the receiver.
    const HexFile& m_file;
    uint32_t m_lastData;
    std::array<char, kLineBuffer> m_line{};
};

void LogStart(CProgressLogDlg* progress, std::string_view text)
{
    if (progress == nullptr)
        return;
    progress->AddLine(Lines::kSeparator);
    progress->AddLine(text);
}

}  // namespace

// Fetches the master file and, in IID mode, the external references after it. If the second
// transfer fails the result is false, but m_masterFile keeps the file already received.
bool CSclModel::ReadIcdFromDevice(CComPort& port, CProgressLogDlg* progress)
{
    static constexpr HexFile kMaster[] = {{"/     ICD FILE SIZE %d:       ", false},
                                          {"/     IID FILE SIZE %d:       ", false}};
    static constexpr HexFile kExtRef{"/   EXT REF SIZE %d:       ", true};

    Lines::SendCommand(port, "g ICDMasterFile", progress);
    LogStart(progress, m_iidMode ? "/     STARTS READING IID FILE:   " : "/     STARTS READING ICD FILE:   ");
    if (!CHexFileReceiver(port, progress, kMaster[m_iidMode ? 1 : 0], platform::TickCount()).Receive(m_masterFile))
        return false;
    if (!m_iidMode)
        return true;

    platform::PumpFor(kExtRefPauseMs);
    Lines::SendCommand(port, "g ExtRefIID", progress);
    LogStart(progress, "/STARTS READING EXT REFERENCES:  ");
    return CHexFileReceiver(port, progress, kExtRef, platform::TickCount()).Receive(m_extRefFile);
}

// Appends the bytes of one line at `received` and moves it on, so that successive calls fill one
// buffer. On false, the bytes decoded before the fault stay in the buffer and are counted.
bool CSclModel::DecodeHexLine(std::string_view line, uint8_t* buffer, size_t& received, size_t size)
{
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        // The surplus of a line beyond the announced size is dropped.
        if (received >= size)
            return true;
        // A lone last digit is a fault, not half a byte. Without this test the read of line[i + 1]
        // would go past the end of the view.
        if (i + 1 >= line.size())
            return false;
        const int high = HexDigit(c);
        const int low = HexDigit(line[i + 1]);
        if (high < 0 || low < 0)
            return false;
        // The first digit is the upper half: "A5" gives 10 << 4 | 5, which is 165.
        buffer[received++] = static_cast<uint8_t>(high << 4 | low);
        i += 2;
    }
    return true;
}
