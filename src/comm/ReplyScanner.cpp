/*
 * Searches the whole buffer again on each call, so that an echo or prompt split over several reads
 * is found once its last byte is in. The echo comes first and, once found, is kept; the prompt is
 * looked for only behind it, so a prompt left over from before the echo does not end the reply.
 * The positions count from the start of the buffer and are valid only with the matching found
 * flag.
 */
#include "comm/ReplyScanner.h"

#include "common/HexDigit.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::string_view kTooLongLine = "Too long command line";
constexpr size_t kTooLongSearchFrom = 20;

} // namespace

void CReplyScanner::Scan(char* buffer, size_t received)
{
    const std::string_view bytes(buffer, received);
    if (!m_echoFound)
        m_echoFound = FindEcho(bytes) || FindTooLongError(buffer, received);
    if (m_echoFound)
        m_promptFound = FindPrompt(bytes);
}

// The whole line sent is searched from the start; nothing is found before that many bytes came.
bool CReplyScanner::FindEcho(std::string_view received)
{
    if (m_sent.empty() || received.size() < m_sent.size())
        return false;
    // With "g x\r\n" sent and "g x\r\n> " received the reply starts at 3, so the echoed line end
    // serves as the beginning of the prompt and the reply is empty.
    const size_t at = received.find(m_sent);
    if (at == std::string_view::npos)
        return false;
    // The reply starts at the echoed line end.
    m_replyStart = at + m_sent.size() - std::min<size_t>(2, m_sent.size());
    return true;
}

bool CReplyScanner::FindTooLongError(char* buffer, size_t received)
{
    // The text has 21 bytes, so 20 or fewer cannot hold it.
    if (received <= kTooLongSearchFrom)
        return false;
    const size_t at = std::string_view(buffer, received).find(kTooLongLine);
    // Three bytes must precede the text, or the mark would be written before the buffer.
    if (at == std::string_view::npos || at < 3)
        return false;
    std::memcpy(buffer + at - 3, "!! ", 3);
    m_replyStart = at - 3;
    return true;
}

bool CReplyScanner::FindPrompt(std::string_view received)
{
    m_checksumVerified = false;
    const std::string_view reply = received.substr(m_replyStart);
    if (m_prompt.empty()) {
        m_replyEnd = received.size();
        return true;
    }
    if (const size_t at = reply.find(m_prompt); at != std::string_view::npos) {
        m_replyEnd = m_replyStart + at;
        return true;
    }
    return m_prompt == kStandardPrompt && FindStandardPrompt(reply);
}

bool CReplyScanner::FindStandardPrompt(std::string_view reply)
{
    // "> " may occur in the reply's own text, so a place that fails the rules only moves the
    // search on.
    for (size_t at = reply.find("> "); at != std::string_view::npos; at = reply.find("> ", at + 1)) {
        if (at < 3)
            continue;
        const int high = HexDigit(reply[at - 2]);
        const int low = HexDigit(reply[at - 1]);
        if (high < 0 || low < 0)
            continue;
        const int value = high * 16 + low;
        if (at >= 4 && reply[at - 4] == '\r' && reply[at - 3] == '\n') {
            // "\r\nXX> ": XX is the 8-bit sum of the reply up to that CR.
            if (ByteSum(reply.substr(0, at - 4)) == value) {
                m_checksumVerified = true;
                m_replyEnd = m_replyStart + at - 4;
                return true;
            }
        } else if (reply[at - 3] == '\r' && value != 0) {
            m_replyEnd = m_replyStart + at - 3;
            return true;
        }
    }
    return false;
}

uint8_t CReplyScanner::ByteSum(std::string_view bytes, uint8_t sum)
{
    // The sum wraps at 256; passing an earlier result as `sum` continues it over text that comes
    // in pieces.
    for (const char c : bytes)
        sum = static_cast<uint8_t>(sum + static_cast<unsigned char>(c));
    return sum;
}

// Tells only which sum the prompt carries; comparing it with ByteSum is left to the caller.
std::optional<uint8_t> CReplyScanner::ChecksumPromptSum(std::string_view text)
{
    if (text.size() < kChecksumPromptLength)
        return std::nullopt;
    const std::string_view prompt = text.substr(text.size() - kChecksumPromptLength);
    const int high = HexDigit(prompt[2]);
    const int low = HexDigit(prompt[3]);
    if (!prompt.starts_with("\r\n") || !prompt.ends_with("> ") || high < 0 || low < 0)
        return std::nullopt;
    return static_cast<uint8_t>(high * 16 + low);
}
