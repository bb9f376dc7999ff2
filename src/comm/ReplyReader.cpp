/*
 * Polls the line into the port's receive area, lets a scanner look at everything received after
 * each piece, and ends on echo and prompt, a stop, a time-out, a closed line or a full area. Both
 * read methods begin with Begin and, unless stopped or left without an answer, hand the result to
 * Finish, which cuts, converts and checks the text. Failure shows in the port's error flag, which
 * Begin clears; a tolerant caller gets whatever came instead. The returned text lives in the
 * reader's own string, so the next read ends its validity.
 */
#include "comm/ReplyReader.h"

#include "comm/PortLine.h"
#include "common/DeviceCharset.h"
#include "common/ProgressLogDlg.h"
#include "common/Utf8Check.h"
#include "platform/Clock.h"
#include "platform/Pump.h"

#include <algorithm>

using platform::PumpOneMessage;
using platform::TickCount;
using platform::TicksElapsed;
using platform::TicksSince;

namespace {

constexpr uint32_t kEmptyCommandExtraMs = 500;
constexpr size_t kSocketChunk = 512;

} // namespace

// A port without a receive area is treated like a closed one. The old reply is dropped first, so a
// failed start leaves none behind.
bool CReplyReader::Begin()
{
    m_reply.clear();
    if (!m_line.IsOpen() || m_line.ReceiveArea().empty()) {
        m_line.MarkClosed();
        return false;
    }
    m_line.Flags().error.store(false);
    m_line.Flags().responding.store(true);
    EmptyReceiveArea();
    m_line.ClearLastReceived();
    return true;
}

void CReplyReader::EmptyReceiveArea()
{
    if (const std::span<char> area = m_line.ReceiveArea(); !area.empty())
        area[0] = '\0';
}

// Positions are taken over only once the echo is found; before that the members may still hold
// those of an earlier read, and Finish does not use them then. The scanner may write into the
// area.
void CReplyReader::Search(CReplyScanner& scanner, size_t received)
{
    scanner.Scan(m_line.ReceiveArea().data(), received);
    if (!scanner.EchoFound())
        return;
    m_replyStart = scanner.ReplyStart();
    m_replyEnd = scanner.ReplyEnd();
    m_line.Flags().checksumVerified.store(scanner.ChecksumVerified());
}

bool CReplyReader::Stopped(CProgressLogDlg* progress)
{
    return m_line.CheckStop(progress) != CPortLine::Stop::None;
}

std::string_view CReplyReader::ReadFromLine(bool tolerant, CProgressLogDlg* progress, size_t maxLength,
                                            std::string_view prompt)
{
    if (!Begin())
        return {};
    const bool directLine = !m_line.IsModem() && !m_line.IsSpaBusMode();
    const bool emptyCommand = m_line.IsEmptyCommand();
    // An empty command on a direct line has only a prompt to bring. The limit counts from before
    // the wait for the first byte: with a response time-out of 2000 ms it is 2500, which leaves
    // about 500 ms for the prompt after a late first byte.
    const uint32_t limit =
        emptyCommand && directLine ? m_line.Timeouts().response + kEmptyCommandExtraMs : m_line.Timeouts().message;

    if (progress != nullptr) {
        progress->SetSubRange(0, 100);
        progress->SetSubPos(0);
    }

    const uint32_t start = TickCount();
    if (!m_line.WaitForData(m_line.Timeouts().response, progress)) {
        if (!tolerant)
            m_line.Flags().error.store(true);
        return {};
    }
    CPortLine::RecordLongest(m_line.Statistics().longestResponse, TicksSince(start));

    // The scanner keeps views of the line sent and of the prompt, so neither may change before the
    // read is over.
    CReplyScanner scanner(m_line.TxText(), prompt);
    const std::span<char> area = m_line.ReceiveArea();
    char* const buffer = area.data();
    size_t received = 0;
    uint32_t last = TickCount();
    while (!(scanner.EchoFound() && scanner.PromptFound())) {
        // A stop gives an empty reply without setting the error flag here, and skips Finish with
        // its dump and purge.
        if (Stopped(progress))
            return {};
        // Leaving by `break` still runs Finish, so that a tolerant caller gets the part that came
        // and a dump can be written.
        if (!m_line.IsOpen() || TicksElapsed(start, limit) || TicksElapsed(last, m_line.Timeouts().silence))
            break;
        const size_t room = area.size() - received;
        if (room == 0)
            break;
        const int n = m_line.ReadSome(buffer + received, room, CPortLine::kPollSliceMs);
        // `last` is not renewed without bytes, so the silence goes on counting over empty polls.
        if (n <= 0) {
            PumpOneMessage();
            continue;
        }
        received += static_cast<size_t>(n);
        buffer[received] = '\0';
        Search(scanner, received);
        CPortLine::RecordLongest(m_line.Statistics().longestSilence, TicksSince(last));
        last = TickCount();
        // Widened to 64 bits, since 32 would overflow in the product after 42949672 ms. 500 ms of
        // a limit of 2000 show as 25; a limit of 0 is kept out of the division.
        if (progress != nullptr && limit > 0)
            progress->SetSubPos(static_cast<int>(std::min<uint64_t>(100, uint64_t{TicksSince(start)} * 100 / limit)));
    }
    CPortLine::RecordLongest(m_line.Statistics().longestMessage, TicksSince(start));
    // The prompt alone is the whole answer to an empty command, so success is an empty reply with
    // the error flag clear.
    if (emptyCommand && scanner.PromptFound()) {
        EmptyReceiveArea();
        return {};
    }
    return Finish(tolerant, progress, maxLength, received, scanner, true);
}

std::string_view CReplyReader::ReadFromSocket(bool tolerant, CProgressLogDlg* progress, size_t maxLength,
                                              std::string_view prompt)
{
    if (!Begin())
        return {};
    CReplyScanner scanner(m_line.TxText(), prompt);
    const std::span<char> area = m_line.ReceiveArea();
    char* const buffer = area.data();
    bool first = true;
    size_t received = 0;
    const uint32_t start = TickCount();
    // There is no separate wait for a first byte: the silence time-out runs from the start and
    // covers that wait too.
    uint32_t last = start;
    while (!(scanner.EchoFound() && scanner.PromptFound())) {
        if (Stopped(progress))
            return {};
        if (!m_line.IsOpen() || TicksElapsed(start, m_line.Timeouts().message) ||
            TicksElapsed(last, m_line.Timeouts().silence))
            break;
        const size_t room = area.size() - received;
        if (room == 0)
            break;
        char* const into = buffer + received;
        const int n = m_line.ReadSome(into, std::min(room, kSocketChunk), CPortLine::kPollSliceMs);
        if (n <= 0) {
            PumpOneMessage();
            continue;
        }
        m_line.NoteTraffic();
        // The first piece measures the response time, each later one the silence before it.
        CPortLine::RecordLongest(first ? m_line.Statistics().longestResponse : m_line.Statistics().longestSilence, TicksSince(last));
        first = false;
        last = TickCount();
        // A NUL would end the reply early for every reader after this one.
        received += static_cast<size_t>(std::remove(into, into + n, '\0') - into);
        buffer[received] = '\0';
        Search(scanner, received);
    }
    CPortLine::RecordLongest(m_line.Statistics().longestMessage, TicksSince(start));
    return Finish(tolerant, progress, maxLength, received, scanner, false);
}

std::string_view CReplyReader::Finish(bool tolerant, CProgressLogDlg* progress, size_t maxLength, size_t received,
                                      const CReplyScanner& scanner, bool cutIsError)
{
    const bool echoFound = scanner.EchoFound();
    const bool promptFound = scanner.PromptFound();
    m_line.SaveLastRxBytes(received);
    // Must come before the purge and the cut below.
    if ((!echoFound || !promptFound) && m_line.Settings().dumpsEnabled)
        m_line.WriteDumpFile(progress, promptFound,
                             echoFound ? std::optional<size_t>(m_replyStart + 2) : std::nullopt);

    std::string& reply = m_reply;
    // A found prompt implies a found echo, so the end never lies before the start. Without an echo
    // the text begins at the first byte received, without a prompt it runs to the last.
    const size_t from = echoFound ? m_replyStart : 0;
    const size_t to = promptFound ? m_replyEnd : received;
    reply.assign(m_line.ReceiveArea().data() + from, to - from);
    // The limit counts one place more than the text may have: 100 lets 99 bytes through, and 0
    // sets no limit. It applies to the bytes as received, so a conversion to UTF-8 afterwards can
    // make the text longer.
    if (maxLength > 0 && reply.size() >= maxLength) {
        reply.resize(maxLength - 1);
        if (cutIsError)
            m_line.Flags().error.store(true);
    }
    bool usable = echoFound && promptFound;
    if (usable) {
        // With nothing but line breaks the search finds no position, and the whole text goes.
        reply.erase(0, std::min(reply.find_first_not_of("\r\n"), reply.size()));
        if (m_line.IsLegacyCharset())
            DeviceTextToUtf8(reply);
        // Has to follow the cut, which can split a character of several bytes.
        RepairUtf8(reply);
        usable = IsPrintableReply(reply, false);
    }
    if (!usable && !tolerant) {
        m_line.Flags().error.store(true);
        // Bytes still arriving from this reply would otherwise be taken for the start of the next.
        m_line.Purge();
        reply.clear();
        return {};
    }
    return reply;
}

void CReplyReader::StripInfoLines(std::string& text)
{
    // The mark is found anywhere in a line, and the line break behind it stays: "a\r\n** x\r\nb"
    // becomes "a\r\n\r\nb".
    for (size_t at = text.find("** "); at != std::string::npos; at = text.find("** ", at)) {
        const size_t end = text.find_first_of("\r\n", at);
        text.erase(at, end == std::string::npos ? std::string::npos : end - at);
    }
    const size_t first = text.find_first_not_of("\r\n ");
    text.erase(0, first == std::string::npos ? text.size() : first);
    // Blanks at the end stay, unlike those at the start, as they may belong to a value.
    const size_t last = text.find_last_not_of("\r\n");
    text.resize(last == std::string::npos ? 0 : last + 1);
}

bool CReplyReader::IsPrintableReply(std::string& text, bool replace)
{
    for (char& c : text) {
        const auto b = static_cast<unsigned char>(c);
        // Bytes from 128 up pass as parts of UTF-8 characters. A NUL does not, so one in a serial
        // reply makes it unusable.
        if (b >= 128 || b == '\t' || b == '\n' || b == '\r' || b == 5 || (b >= 32 && b <= 127))
            continue;
        if (!replace)
            return false;
        c = '?';
    }
    return true;
}
