/*
 * Carries a line-oriented command dialogue over single request and answer frames. Transact writes
 * the command as one frame, then polls for text until a line holds "[END]", joining the lines into
 * m_reply. All polling goes through ReadText and Read, while writes go through WriteRequest. The
 * flags of the shared port line carry errors and cancellation between these layers, so a failed
 * poll is often noticed by its flag and not by a return value. Leftover text must be drained with
 * FlushText before the next command, or it would be read as that command's reply.
 */
#include "comm/SpaBus.h"

#include "comm/AccessState.h"
#include "comm/CommandEscapes.h"
#include "comm/PasswordMask.h"
#include "comm/PortLine.h"
#include "comm/TransactionResult.h"
#include "comm/SpaMessage.h"
#include "common/DeviceCharset.h"
#include "common/LogText.h"
#include "common/ProgressLogDlg.h"
#include "platform/Clock.h"

#include <algorithm>
#include <cstring>

using platform::TickCount;
using platform::TicksElapsed;

namespace {

constexpr size_t kAnswerLineSize = 256;
// A data reply carries one whole line of the device's text output, as long as an item value.
constexpr size_t kDataLineSize = 8192;
constexpr size_t kLongestSetCommand = 1024;
// Transact accepts this many empty reads before the first text, and the smaller number below in a
// row after each text line. An empty reply also pumps for 10 ms, so 200 of them take at least
// about 2 s, plus the transmit delays.
constexpr int kFirstEmptyReads = 200;
constexpr int kLaterEmptyReads = 40;
constexpr int kEmptyLinesBeforeFailure = 40;
constexpr uint32_t kEmptyDataPumpMs = 10;
constexpr uint32_t kNackPauseMs = 1000;
constexpr uint32_t kLoginPauseMs = 5000;
constexpr std::string_view kEnd = "[END]";

constexpr Twin kNackRetry{"NACK -> RETRYING", "NACK -> YRITETÄÄN UUDESTAAN"};
constexpr Twin kTransferErrorRetry{"COMMUNICATION ERROR -> RETRYING", "SIIRTO VIRHE -> YRITETÄÄN UUDESTAAN"};
constexpr Twin kTimeout{"TIMEOUT!", "AIKAKATKO!"};

} // namespace

bool CSpaBus::ReadRawLine(std::string& line, CProgressLogDlg* progress, size_t size)
{
    // The string serves as the read buffer at full size, then shrinks to the length received; a
    // zero or negative length leaves it empty.
    line.resize(size);
    const int length = m_line.ReadLineRaw(line.data(), size, progress);
    line.resize(length > 0 ? static_cast<size_t>(length) : 0);
    return length > 0;
}

bool CSpaBus::Read(std::string& data, CProgressLogDlg* progress, int channel, std::string_view category, int number)
{
    data.clear();
    if (!m_line.IsOpen()) {
        m_line.MarkClosed();
        return false;
    }
    if (!m_line.IsSpaBusMode())
        return false;
    if (!m_line.PumpWhileWaiting(m_line.Timeouts().transmitDelay, progress))
        return false;
    const std::string request = CSpaMessage::ReadRequest(m_line.SpaAddress(), channel, category, number);
    if (!m_line.WriteRaw(request.data(), request.size()))
        return false;

    // Used only once the request has been written. The earlier exits return false without setting
    // the error flag here.
    const auto fail = [this] {
        m_line.Flags().error.store(true);
        return false;
    };
    // The first byte tells an echo from a reply: after '>' the rest of our own request is read and
    // dropped, while '\n' is the line feed ahead of the reply. Anything else fails the read.
    char first = '\0';
    if (m_line.ReadBytes(&first, 1, 0, progress) != 1)
        return fail();
    std::string line;
    if (first == '>' && !ReadRawLine(line, progress, kDataLineSize))  // our request, echoed by the bus
        return fail();
    if (first != '>' && first != '\n')
        return fail();
    if (!ReadRawLine(line, progress, kDataLineSize))
        return fail();

    CSpaMessage::DataReply reply = CSpaMessage::ParseDataReply(line, m_line.SpaAddress());
    if (reply.kind == CSpaMessage::ReplyKind::BadChecksum && progress != nullptr)
        progress->AddError("CRC ERROR");
    if (reply.kind != CSpaMessage::ReplyKind::Data)
        return fail();
    // An empty reply is a success meaning "no text yet". The short pump keeps a polling caller
    // from flooding the bus.
    if (reply.data.empty())
        m_line.PumpWhileWaiting(kEmptyDataPumpMs, progress);
    // Unescaping waits until the checksum has been verified, since the checksum covers the
    // characters as they were sent.
    CCommandEscapes::Unescape(reply.data);
    data = std::move(reply.data);
    return true;
}

bool CSpaBus::Write(std::string_view data, CProgressLogDlg* progress, int channel, std::string_view category, int number)
{
    return WriteRequest(data, progress, channel, category, number) == WriteEnd::Acknowledged;
}

CSpaBus::WriteEnd CSpaBus::WriteRequest(std::string_view data, CProgressLogDlg* progress, int channel,
                                        std::string_view category, int number)
{
    m_line.Purge();
    if (!m_line.IsOpen() || !m_line.PumpWhileWaiting(m_line.Timeouts().transmitDelay, progress))
        return WriteEnd::Failed;
    const std::string request = CSpaMessage::WriteRequest(m_line.SpaAddress(), channel, category, number, data);
    // Purged a second time because input may have arrived during the transmit delay, and it must
    // not be taken for the answer to this request.
    m_line.Purge();
    if (!m_line.WriteRaw(request.data(), request.size()))
        return WriteEnd::Failed;
    m_line.TraceLine("", request);

    // The answer begins with a line feed, so the first line read is usually empty.
    std::string answer;
    // A second read is made only if the first gave nothing and no cancel is pending. A line
    // starting with '>' is the echo, so one more read is needed to reach the answer.
    if (!ReadRawLine(answer, progress, kAnswerLineSize) &&
        (m_line.Flags().cancel.load() || !ReadRawLine(answer, progress, kAnswerLineSize)))
        return WriteEnd::Failed;
    if (answer.starts_with(">") && !ReadRawLine(answer, progress, kAnswerLineSize))
        return WriteEnd::Failed;
    m_line.TraceLine("", answer);
    return answer.find("A:") != std::string::npos ? WriteEnd::Acknowledged : WriteEnd::Refused;
}

bool CSpaBus::ReadText(std::string& line, CProgressLogDlg* progress)
{
    if (Read(line, progress, 0, "M", 1))
        return true;
    // The failed M1 read has set the error flag. Without clearing it, callers that test the flag
    // would give up even when M2 delivers the line.
    m_line.Flags().error.store(false);
    return Read(line, progress, 0, "M", 2);
}

bool CSpaBus::FlushText(CProgressLogDlg* progress, std::vector<std::string>* lines)
{
    const uint32_t start = TickCount();
    std::string line;
    // The time limit covers the whole flush and is not renewed by arriving lines. Failed reads are
    // simply repeated until it expires.
    while (!TicksElapsed(start, m_line.Settings().silenceTimeoutMs)) {
        if (m_line.CheckStop(progress) != CPortLine::Stop::None || !m_line.IsOpen() || m_line.Flags().cancel.load())
            return false;
        if (!ReadText(line, progress))
            continue;
        if (line.find(kEnd) != std::string::npos)
            return true;
        if (lines != nullptr && !line.empty())
            lines->push_back(line);
    }
    return false;
}

int CSpaBus::ReadLine(char* buffer, size_t size, CProgressLogDlg* progress)
{
    // An abort request is turned into a cancel, which the caller can find in the flags after the 0
    // returned here.
    if (m_line.Flags().abort.load()) {
        m_line.Flags().cancel.store(true);
        return 0;
    }
    if (!m_line.IsOpen() || buffer == nullptr || size == 0)
        return 0;
    buffer[0] = '\0';
    const auto stopped = [this] {
        return m_line.Flags().failure.load() || m_line.Flags().error.load() || m_line.Flags().abort.load() || m_line.Flags().cancel.load();
    };
    std::string line;
    for (int empty = 0;; ++empty) {
        // Reached after 40 reads without text. Setting the failure flag makes the stopped() test
        // just below end the loop.
        if (empty >= kEmptyLinesBeforeFailure) {
            m_line.Flags().failure.store(true);
            m_line.Flags().timeoutAbort.store(true);
        }
        if (stopped())
            return 0;
        ReadText(line, progress);
        if (stopped() || line == kEnd)
            return 0;
        if (!line.empty())
            break;
    }
    if (m_line.IsLegacyCharset())
        DeviceTextToUtf8(line);
    // Checked after the conversion, because non-ASCII characters take more bytes in UTF-8. The
    // terminating NUL needs room too: a 128-byte buffer holds a line of at most 127 bytes.
    if (line.size() >= size) {
        m_line.Flags().failure.store(true);
        return 0;
    }
    std::memcpy(buffer, line.data(), line.size());
    buffer[line.size()] = '\0';
    return static_cast<int>(line.size());
}

int CSpaBus::Transact(std::string_view command, std::string_view& reply, std::optional<std::string_view> prompt,
                      CProgressLogDlg* progress, size_t maxLength, std::string& retryText, bool& answered)
{
    reply = {};
    answered = false;
    std::string& assembled = m_reply;
    assembled.clear();
    if (!m_line.IsOpen())
        return kTransactNotOpen;
    std::string sent(command);
    if (sent.starts_with("s")) {
        // The limit applies to the command before escaping, and a command of 1024 bytes or more is
        // turned down before anything is sent.
        if (sent.size() >= kLongestSetCommand)
            return kTransactNoResponse;
        CCommandEscapes::EscapeSpecial(sent, m_line.IsSpaBusMode());
    }
    if (const WriteEnd written = WriteRequest(sent, progress, 0, "M", 1); written != WriteEnd::Acknowledged) {
        // A refusal is an answer: the device is there, but takes no such frame.
        answered = written == WriteEnd::Refused;
        // Cancellation is tested before the retry text is set and the pause begins, so a stopped
        // run neither waits nor offers a repetition.
        if (m_line.Flags().cancel.load())
            return kTransactCancelled;
        if (m_line.CheckStop(progress) != CPortLine::Stop::None)
            return kTransactCancelled;
        retryText = TextOf(kNackRetry, progress);
        FlushText(progress, nullptr);
        m_line.PumpWhileWaiting(kNackPauseMs, progress);
        return kAttemptNotWritten;
    }
    // Without a prompt the acknowledgement is enough: no text is read and the reply stays empty.
    if (!prompt)
        return kTransactDone;

    int emptyLeft = kFirstEmptyReads;
    std::string line;
    for (;;) {
        ReadText(line, progress);
        if (!line.empty())
            m_line.TraceLine("", line);
        if (m_line.CheckStop(progress) != CPortLine::Stop::None || !m_line.IsOpen())
            return kTransactCancelled;
        // Partly assembled text is not handed out here; `reply` is still empty, and the rest of
        // the device's output is drained before a repetition.
        if (m_line.Flags().failure.load() || m_line.Flags().error.load()) {
            retryText = TextOf(kTransferErrorRetry, progress);
            FlushText(progress, nullptr);
            return kTransactNoResponse;
        }
        if (line.empty()) {
            if (--emptyLeft > 0)
                continue;
            LogLine(progress, TextOf(kTimeout, progress));
            m_line.Flags().failure.store(true);
            // A read with a bad or missing reply raises the error flag and leaves through the
            // branch above, so what is counted here are replies without text.
            answered = true;
            return kTransactRefused;
        }
        emptyLeft = kLaterEmptyReads;
        if (line.find(kEnd) != std::string::npos)
            break;
        // The separator goes only between lines: "a", "b" and "[END]" give "a\r\nb".
        if (!assembled.empty())
            assembled += "\r\n";
        assembled += line;
    }
    if (m_line.IsLegacyCharset())
        DeviceTextToUtf8(assembled);
    // A limit of 0 means none. With 100, a reply of 100 bytes or more is cut to 99 and still
    // returned, together with the error flag.
    if (maxLength > 0 && assembled.size() >= maxLength) {
        assembled.resize(maxLength - 1);
        m_line.Flags().error.store(true);
        reply = assembled;
        return kAttemptTooLong;
    }
    reply = assembled;
    return kTransactDone;
}

// The login dialogue written into the text channel: accepted when every line was acknowledged and
// the device's answer to the application ended without an error line.
bool CSpaBus::Login(CProgressLogDlg* progress)
{
    const auto write = [&](std::string_view text) { return Write(text, progress, 0, "M", 1); };
    // The results of the flushes between the steps are ignored: a missing "[END]" costs the
    // silence time-out but does not fail the login.
    FlushText(progress, nullptr);
    if (!write("logout"))
        return false;
    FlushText(progress, nullptr);
    if (!write("login") || !m_line.PumpWhileWaiting(kLoginPauseMs, progress))
        return false;
    if (!write(CAccessState::kLoginUser))
        return false;
    FlushText(progress, nullptr);
    std::string password = CAccessState::Current().Password();
    if (password.empty())
        password = CAccessState::DefaultDevicePassword();
    // Must come before the write, because WriteRequest traces the frame it sends.
    m_line.PasswordMask().MarkNextLineAsPassword();
    if (!write(password))
        return false;
    FlushText(progress, nullptr);
    if (!write(CAccessState::kLoginApplication))
        return false;
    // No text is read after "login", so each answer is read one line later: first the question
    // that followed the password, then the device's answer to the application.
    FlushText(progress, nullptr);
    std::vector<std::string> answer;
    const bool ended = FlushText(progress, &answer);
    return ended &&
           std::ranges::none_of(answer, [](const std::string& line) { return line.find("!! ") != std::string::npos; });
}
