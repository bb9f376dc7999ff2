#pragma once
// Texts that the user types as numbers (passwords compared offline, addresses), read whole: a text
// is a number only when every character of it is a decimal digit, so "1234x" and "-1" are none.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The number's digits without its leading zeros ("0" for zero); none when the text is not a
// number. No limit on the length, so that long numbers compare exactly.
std::optional<std::string> DecimalDigits(std::string_view text);

// Both texts are numbers and of the same value: "0042" equals "42".
bool SameDecimalNumber(std::string_view a, std::string_view b);

// A number from 0 to 2147483647, blanks around it allowed; none for anything else.
std::optional<int32_t> DecimalInt32(std::u16string_view text);
