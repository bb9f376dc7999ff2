#include "comm/ReplyReader.h"

#include "comm/ComPort.h"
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

bool CReplyReader::Begin()
{
    m_port.m_reply.clear();
    if (!m_port.IsOpen() || m_port.m_rxTag != CComPort::kBufferTag) {
        m_port.MarkClosed();
        return false;
    }
    m_port.m_error.store(false);
    m_port.m_responding.store(true);
    m_port.EmptyRxBuffer();
    m_port.m_lastRxBytes.clear();
    return true;
}

void CReplyReader::Search(CReplyScanner& scanner, size_t received)
{
    scanner.Scan(m_port.m_rxBuffer.data(), received);
    if (!scanner.EchoFound())
        return;
    m_port.m_replyStart = scanner.ReplyStart();
    m_port.m_replyEnd = scanner.ReplyEnd();
    m_port.m_checksumVerified.store(scanner.ChecksumVerified());
}

bool CReplyReader::Stopped(CProgressLogDlg* progress)
{
    return m_port.CheckStop(progress) != CComPort::Stop::None;
}

std::string_view CReplyReader::ReadFromLine(bool tolerant, CProgressLogDlg* progress, size_t maxLength,
                                            std::string_view prompt)
{
    if (!Begin())
        return {};
    const bool directLine = !m_port.IsModem() && !m_port.m_spaBusMode;
    const bool emptyCommand = m_port.IsEmptyCommand();
    const uint32_t limit =
        emptyCommand && directLine ? m_port.m_responseTimeout + kEmptyCommandExtraMs : m_port.m_messageTimeout;

    if (progress != nullptr) {
        progress->SetSubRange(0, 100);
        progress->SetSubPos(0);
    }

    const uint32_t start = TickCount();
    if (!m_port.WaitForData(m_port.m_responseTimeout, progress)) {
        if (!tolerant)
            m_port.m_error.store(true);
        return {};
    }
    CComPort::RecordLongest(m_port.m_longestResponse, TicksSince(start));

    CReplyScanner scanner(m_port.TxText(), prompt);
    char* const buffer = m_port.m_rxBuffer.data();
    size_t received = 0;
    uint32_t last = TickCount();
    while (!(scanner.EchoFound() && scanner.PromptFound())) {
        if (Stopped(progress))
            return {};
        if (!m_port.IsOpen() || TicksElapsed(start, limit) || TicksElapsed(last, m_port.m_silenceTimeout))
            break;
        const size_t room = CComPort::kRxAreaSize - received;
        if (room == 0)
            break;
        const int n = m_port.ReadSome(buffer + received, room, CComPort::kPollSliceMs);
        if (n <= 0) {
            PumpOneMessage();
            continue;
        }
        received += static_cast<size_t>(n);
        buffer[received] = '\0';
        Search(scanner, received);
        CComPort::RecordLongest(m_port.m_longestSilence, TicksSince(last));
        last = TickCount();
        if (progress != nullptr && limit > 0)
            progress->SetSubPos(static_cast<int>(std::min<uint64_t>(100, uint64_t{TicksSince(start)} * 100 / limit)));
    }
    CComPort::RecordLongest(m_port.m_longestMessage, TicksSince(start));
    if (emptyCommand && scanner.PromptFound()) {
        m_port.EmptyRxBuffer();
        return {};
    }
    return Finish(tolerant, progress, maxLength, received, scanner, true);
}

std::string_view CReplyReader::ReadFromSocket(bool tolerant, CProgressLogDlg* progress, size_t maxLength,
                                              std::string_view prompt)
{
    if (!Begin())
        return {};
    CReplyScanner scanner(m_port.TxText(), prompt);
    char* const buffer = m_port.m_rxBuffer.data();
    bool first = true;
    size_t received = 0;
    const uint32_t start = TickCount();
    uint32_t last = start;
    while (!(scanner.EchoFound() && scanner.PromptFound())) {
        if (Stopped(progress))
            return {};
        if (!m_port.IsOpen() || TicksElapsed(start, m_port.m_messageTimeout) ||
            TicksElapsed(last, m_port.m_silenceTimeout))
            break;
        const size_t room = CComPort::kRxAreaSize - received;
        if (room == 0)
            break;
        char* const into = buffer + received;
        const int n = m_port.ReadSome(into, std::min(room, kSocketChunk), CComPort::kPollSliceMs);
        if (n <= 0) {
            PumpOneMessage();
            continue;
        }
        m_port.m_lastTransmission = TickCount();
        CComPort::RecordLongest(first ? m_port.m_longestResponse : m_port.m_longestSilence, TicksSince(last));
        first = false;
        last = TickCount();
        // A NUL would end the reply early for every reader after this one.
        received += static_cast<size_t>(std::remove(into, into + n, '\0') - into);
        buffer[received] = '\0';
        Search(scanner, received);
    }
    CComPort::RecordLongest(m_port.m_longestMessage, TicksSince(start));
    return Finish(tolerant, progress, maxLength, received, scanner, false);
}

std::string_view CReplyReader::Finish(bool tolerant, CProgressLogDlg* progress, size_t maxLength, size_t received,
                                      const CReplyScanner& scanner, bool cutIsError)
{
    const bool echoFound = scanner.EchoFound();
    const bool promptFound = scanner.PromptFound();
    m_port.SaveLastRxBytes(received);
    if ((!echoFound || !promptFound) && m_port.m_settings.dumpsEnabled)
        m_port.WriteDumpFile(progress, promptFound,
                             echoFound ? std::optional<size_t>(m_port.m_replyStart + 2) : std::nullopt);

    std::string& reply = m_port.m_reply;
    const size_t from = echoFound ? m_port.m_replyStart : 0;
    const size_t to = promptFound ? m_port.m_replyEnd : received;
    reply.assign(m_port.m_rxBuffer.data() + from, to - from);
    if (maxLength > 0 && reply.size() >= maxLength) {
        reply.resize(maxLength - 1);
        if (cutIsError)
            m_port.m_error.store(true);
    }
    bool usable = echoFound && promptFound;
    if (usable) {
        reply.erase(0, std::min(reply.find_first_not_of("\r\n"), reply.size()));
        if (m_port.m_legacyCharset)
            DeviceTextToUtf8(reply);
        RepairUtf8(reply);
        usable = IsPrintableReply(reply, false);
    }
    if (!usable && !tolerant) {
        m_port.m_error.store(true);
        m_port.Purge();
        reply.clear();
        return {};
    }
    return reply;
}

void CReplyReader::StripInfoLines(std::string& text)
{
    for (size_t at = text.find("** "); at != std::string::npos; at = text.find("** ", at)) {
        const size_t end = text.find_first_of("\r\n", at);
        text.erase(at, end == std::string::npos ? std::string::npos : end - at);
    }
    const size_t first = text.find_first_not_of("\r\n ");
    text.erase(0, first == std::string::npos ? text.size() : first);
    const size_t last = text.find_last_not_of("\r\n");
    text.resize(last == std::string::npos ? 0 : last + 1);
}

bool CReplyReader::IsPrintableReply(std::string& text, bool replace)
{
    for (char& c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 128 || b == '\t' || b == '\n' || b == '\r' || b == 5 || (b >= 32 && b <= 127))
            continue;
        if (!replace)
            return false;
        c = '?';
    }
    return true;
}
