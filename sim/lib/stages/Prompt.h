#pragma once
// The prompt that ends every answer, in the three forms a relay may use.

#include <cstdint>
#include <string>
#include <string_view>

namespace sim {

enum class PromptChecksum {
    None,       // "\r\n> "
    Sum,        // "\r\n" + two hex digits of the 8-bit sum of the reply + "> "
    Unverified, // CR + two hex digits that are not a checksum + "> "
};

// The 8-bit sum of the bytes.
uint8_t ReplySum(std::string_view reply);

// The prompt after `reply`, which runs from the echoed line end up to the prompt. `counter` gives
// the digits of the unverified form.
std::string MakePrompt(PromptChecksum checksum, std::string_view reply, uint8_t counter);

// The checksum form of the prompt with the given digits, true or not.
std::string SumPrompt(uint8_t sum);

// The next digits of the unverified form after `counter`: both hex digits nonzero, so that the
// client's "two nonzero hexadecimal digits" holds however it reads them.
uint8_t NextPromptCounter(uint8_t counter);

} // namespace sim
