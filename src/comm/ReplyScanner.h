#pragma once
// Finds the parts of a relay's reply in the bytes received so far: the echo of the command line
// sent (the reply starts at its echoed line end), or instead the relay's answer to an over-long
// line, and then the prompt that ends the reply. The standard prompt "\r\n> " may carry two
// hexadecimal digits before its "> ": after CR LF they are the 8-bit sum of the reply up to that
// CR (the reply is then checksum-verified, and a wrong sum is no prompt); after a lone CR any
// nonzero number, unverified.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

inline constexpr std::string_view kStandardPrompt = "\r\n> ";

class CReplyScanner {
public:
    // `sent`: the whole line sent, terminator included; `prompt`: empty is always found.
    CReplyScanner(std::string_view sent, std::string_view prompt) : m_sent(sent), m_prompt(prompt) {}

    // Looks at the first `received` bytes of `buffer` again. An over-long-line answer gets "!! "
    // written over the three bytes before it, so that it reads as an error line.
    void Scan(char* buffer, size_t received);

    bool EchoFound() const { return m_echoFound; }
    bool PromptFound() const { return m_promptFound; }
    bool ChecksumVerified() const { return m_checksumVerified; }

    // The 8-bit sum of `bytes` added to `sum`, the rule of the checksum prompt.
    static uint8_t ByteSum(std::string_view bytes, uint8_t sum = 0);
    // The sum a checksum prompt "\r\n" + two hexadecimal digits + "> " carries when `text` ends
    // with one; nothing when it ends otherwise.
    static std::optional<uint8_t> ChecksumPromptSum(std::string_view text);
    static constexpr size_t kChecksumPromptLength = 6;
    // Where the reply starts and (once the prompt is found) ends in the buffer.
    size_t ReplyStart() const { return m_replyStart; }
    size_t ReplyEnd() const { return m_replyEnd; }

private:
    bool FindEcho(std::string_view received);
    bool FindTooLongError(char* buffer, size_t received);
    bool FindPrompt(std::string_view received);
    bool FindStandardPrompt(std::string_view reply);

    std::string_view m_sent;
    std::string_view m_prompt;
    bool m_echoFound = false;
    bool m_promptFound = false;
    bool m_checksumVerified = false;
    size_t m_replyStart = 0;
    size_t m_replyEnd = 0;
};
