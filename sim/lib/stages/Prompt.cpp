/*
 * Builds the prompt that closes an answer, taking its two digits from the sum of the reply or from
 * a counter the caller keeps and advances.
 */
#include "stages/Prompt.h"

namespace sim {
namespace {

std::string Hex2(uint8_t value)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return {kDigits[value >> 4], kDigits[value & 0x0F]};
}

} // namespace

uint8_t ReplySum(std::string_view reply)
{
    uint8_t sum = 0;
    for (const char c : reply)
        sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(c));
    return sum;
}

std::string SumPrompt(uint8_t sum)
{
    return "\r\n" + Hex2(sum) + "> ";
}

std::string MakePrompt(PromptChecksum checksum, std::string_view reply, uint8_t counter)
{
    switch (checksum) {
    case PromptChecksum::Sum:
        return SumPrompt(ReplySum(reply));
    case PromptChecksum::Unverified:
        return "\r" + Hex2(counter) + "> ";
    case PromptChecksum::None:
        break;
    }
    return "\r\n> ";
}

uint8_t NextPromptCounter(uint8_t counter)
{
    // Steps over each value with a zero digit: 0x1F goes to 0x21, and 0xFF wraps round and stops
    // at 0x11.
    do
        counter = static_cast<uint8_t>(counter + 1);
    while ((counter & 0x0F) == 0 || (counter & 0xF0) == 0);
    return counter;
}

} // namespace sim
