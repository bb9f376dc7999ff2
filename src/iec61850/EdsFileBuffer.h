#pragma once
// The EDS file the relay sends for its DeviceNet or EtherNet/IP interface: received as the relay's
// text lines (each stored with CR LF) and checked with the EDS transfer's CRC-16, then saved where
// the user chooses. One lives on the stack of each Get EDS command, on the user-interface thread.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

class CComPort;
class CProgressLogDlg;
class IFileChooser;

class CEdsFileBuffer {
public:
    // The file in the temporary folder that keeps what a broken transfer had received.
    static constexpr std::string_view kDumpFileName = "EDSFileDump.txt";

    CEdsFileBuffer() = default;
    ~CEdsFileBuffer() { Free(); }
    CEdsFileBuffer(const CEdsFileBuffer&) = delete;
    CEdsFileBuffer& operator=(const CEdsFileBuffer&) = delete;

    // Fetches "g EDSFileDNET" (DeviceNet) or "g EDSFileETHIP" over the locked port: true when the
    // buffer holds the whole file and its checksum matched.
    bool ReadEdsFile(CComPort& port, CProgressLogDlg* progress, bool deviceNet);
    // Replaces the data by `size` zero bytes; false for a size below 1 (or one no relay's file
    // comes near), which leaves the buffer empty.
    bool Allocate(int32_t size, CProgressLogDlg* progress);
    void Free();

    // The dialog the save asks through; none: SaveAs does nothing.
    void SetFileChooser(IFileChooser* chooser) { m_chooser = chooser; }
    // Asks for a target and writes the buffer to it unchanged; true when written. A file that
    // cannot be written is skipped without a message, and leaves an old one as it was.
    bool SaveAs();
    // Writes `size` bytes of `data` to kDumpFileName in the temporary folder; nothing without data.
    static void WriteDumpFile(const uint8_t* data, size_t size);

    const std::vector<uint8_t>& Data() const { return m_data; }
    int32_t Size() const { return static_cast<int32_t>(m_data.size()); }

private:
    bool ReadSize(CComPort& port, CProgressLogDlg* progress);
    bool ReadLines(CComPort& port, CProgressLogDlg* progress);
    bool CheckChecksum(CComPort& port, CProgressLogDlg* progress);
    // The next line that is no information line, as stored: with CR LF; empty when the read
    // failed.
    bool NextLine(CComPort& port, CProgressLogDlg* progress, std::string_view& line);
    // Logs `text` as a numbered failure line, dumps the buffer when asked to, and frees it.
    bool Fail(CProgressLogDlg* progress, std::u16string_view text, bool dump);

    std::vector<uint8_t> m_data;
    IFileChooser* m_chooser = nullptr;
    std::vector<char> m_line;
    uint32_t m_lastData = 0;
};
