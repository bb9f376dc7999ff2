#pragma once
// Reading one reply of a relay's command interpreter into the port's receive buffer: from the
// echo of the command just sent up to the prompt, within the time-outs, then cut to the caller's
// limit, converted and checked. A reply that lacks its echo or prompt is dumped when dumps are on.
// The serial line waits for a first byte and gives an empty command a shorter limit; the socket
// reads in chunks as they come, drops NUL bytes and cuts an over-long reply without an error.
// The reader keeps the last reply it gave, and where it lay in the receive buffer.

#include <cstddef>
#include <string>
#include <string_view>

class CPortLine;
class CProgressLogDlg;
class CReplyScanner;

class CReplyReader {
public:
    explicit CReplyReader(CPortLine& line) : m_line(line) {}

    std::string_view ReadFromLine(bool tolerant, CProgressLogDlg* progress, size_t maxLength, std::string_view prompt);
    std::string_view ReadFromSocket(bool tolerant, CProgressLogDlg* progress, size_t maxLength, std::string_view prompt);

    // The filters of a reply: information lines ("** " to the end of its line) and the line
    // breaks around the rest removed; and only bytes a reply may hold, with `replace` others
    // becoming '?' so that the text passes.
    static void StripInfoLines(std::string& text);
    static bool IsPrintableReply(std::string& text, bool replace);

private:
    // False on a closed port.
    bool Begin();
    void Search(CReplyScanner& scanner, size_t received);
    // The reply from the echo up to the prompt, cut to the caller's limit (an error when
    // `cutIsError`) and checked.
    std::string_view Finish(bool tolerant, CProgressLogDlg* progress, size_t maxLength, size_t received,
                            const CReplyScanner& scanner, bool cutIsError);
    // Cancel or abort ended the read.
    bool Stopped(CProgressLogDlg* progress);
    void EmptyReceiveArea();

    CPortLine& m_line;
    std::string m_reply;        // the last reply given; valid until the next read
    size_t m_replyStart = 0;    // of the reply being read, in the receive buffer
    size_t m_replyEnd = 0;
};
