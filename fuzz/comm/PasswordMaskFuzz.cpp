// Fuzzes the masking of passwords in what a relay sends back (echoes, garbled replies, SPA-bus
// frames). The input is: a flags byte, then the device's password item, the line sent and the
// bytes received, separated by NUL bytes.

#include "../FuzzCheck.h"
#include "comm/PasswordMask.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace {

bool IsLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

std::string_view NextField(std::string_view& input)
{
    const size_t end = input.find('\0');
    const std::string_view field = input.substr(0, end);
    input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
    return field;
}

// Only asterisks replace bytes, never a line end, and the length stays.
void CheckMaskedFrom(const std::string& original, const std::string& masked)
{
    Check(masked.size() == original.size());
    for (size_t i = 0; i < masked.size(); ++i)
        Check(masked[i] == original[i] || (masked[i] == '*' && !IsLineEnd(original[i])));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool answer = (data[0] & 1) != 0;
    std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string item(NextField(input));
    const std::string sent(NextField(input));
    const std::string received(input);

    CPasswordMask mask;
    mask.SetPasswordItems({item});
    if (answer)
        mask.MarkNextLineAsPassword();
    std::string outgoing = sent;
    mask.ApplyToOutgoing(outgoing);
    CheckMaskedFrom(sent, outgoing);
    mask.NoteSent(sent);

    std::string masked = received;
    mask.Apply(masked);
    CheckMaskedFrom(received, masked);
    if (received.find('*') == std::string::npos && sent.find('*') == std::string::npos) {
        std::string again = masked;
        mask.Apply(again);
        Check(again == masked);
    }

    // The answer itself, echoed back, keeps nothing but asterisks and line ends.
    if (answer) {
        std::string echo = sent;
        mask.Apply(echo);
        for (char c : echo)
            Check(c == '*' || IsLineEnd(c));
    }
    return 0;
}
