#pragma once
// SPA-bus framing of a device port (multidrop serial line, or inside the IEC 60870-5-103 tunnel):
// every command line is written into the device's text data item M1, and its reply is read back
// line by line as reads of M1 (M2 once after a failed read) until a line "[END]". Each exchange is
// preceded by the transmit delay, which gives slow bus converters time to turn the line around.
// The bus keeps the reply it assembled last.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CPortLine;
class CProgressLogDlg;

class CSpaBus {
public:
    explicit CSpaBus(CPortLine& line) : m_line(line) {}

    // One read request: the unescaped data of the reply (maybe empty), or false with the error
    // flag set.
    bool Read(std::string& data, CProgressLogDlg* progress, int channel, std::string_view category, int number);
    // One write request; true when acknowledged.
    bool Write(std::string_view data, CProgressLogDlg* progress, int channel, std::string_view category, int number);
    // One line of the device's text output: M1, or after a failed read M2 once.
    bool ReadText(std::string& line, CProgressLogDlg* progress);
    // Reads text lines until "[END]", keeping the non-empty ones in `lines` when given.
    bool FlushText(CProgressLogDlg* progress, std::vector<std::string>* lines);
    // The next non-empty text line: its length, 0 for nothing.
    int ReadLine(char* buffer, size_t size, CProgressLogDlg* progress);
    // One attempt of a transaction: an attempt code, the reply in `reply` (valid until the next
    // attempt), and the line to log before a repetition in `retryText`. `answered`: the device
    // answered, but not with a reply to this command (it refused the frame or sent no text within
    // the empty reads a reply may take).
    int Transact(std::string_view command, std::string_view& reply, std::optional<std::string_view> prompt,
                 CProgressLogDlg* progress, size_t maxLength, std::string& retryText, bool& answered);
    // The login dialogue written into the text channel.
    bool Login(CProgressLogDlg* progress);

private:
    enum class WriteEnd { Acknowledged, Refused, Failed };
    // A write request: acknowledged, answered without "A:", or not written or not answered.
    WriteEnd WriteRequest(std::string_view data, CProgressLogDlg* progress, int channel, std::string_view category,
                          int number);
    // One line as the line gives it, shorter than `size`; false when it is empty or none came.
    bool ReadRawLine(std::string& line, CProgressLogDlg* progress, size_t size);

    CPortLine& m_line;
    std::string m_reply;  // assembled from text reads
};
