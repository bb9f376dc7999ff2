/*
 * Collects reply lines in the order the handler adds them, giving errors and information their
 * prefixes and escaping the control bytes of plain and information lines so that one call stays
 * one line.
 */
#include "commands/CommandContext.h"

namespace sim {
namespace {

// Control bytes would break the line or fail the client's check of the reply; TAB may travel.
bool MustEscape(unsigned char c)
{
    return (c < 0x20 && c != '\t') || c == 0x7F;
}

std::string Escaped(std::string_view text)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        // Unsigned, so that bytes from 0x80 up are not taken for negative control values and pass
        // as they are.
        const auto c = static_cast<unsigned char>(ch);
        if (MustEscape(c)) {
            out += '$';
            // The high half comes first: a line feed, 0x0A, becomes "$0A".
            out += kDigits[c >> 4];
            out += kDigits[c & 0x0F];
        } else {
            out += ch;
        }
    }
    return out;
}

} // namespace

CCommandContext::CCommandContext(std::string word, std::string arguments, CSimDevice& device)
    : m_word(std::move(word)), m_arguments(std::move(arguments)), m_device(device)
{
}

void CCommandContext::AddLine(std::string_view text)
{
    m_lines.push_back(Escaped(text));
}

void CCommandContext::AddError(std::string_view message)
{
    // Not escaped, so the message must hold no control bytes.
    m_lines.push_back("!!  #Error: " + std::string(message));
}

void CCommandContext::AddInfo(std::string_view text)
{
    m_lines.push_back("**  " + Escaped(text));
}

} // namespace sim
