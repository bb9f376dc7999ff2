/*
 * Checks and converts typed decimal numbers, either as digit strings of unlimited length or as a
 * bounded integer.
 */
#include "shell/DecimalText.h"

#include <algorithm>
#include <limits>

std::optional<std::string> DecimalDigits(std::string_view text)
{
    // The empty text needs its own test, because all_of is true for it.
    if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const size_t first = text.find_first_not_of('0');
    return first == std::string_view::npos ? std::string("0") : std::string(text.substr(first));
}

bool SameDecimalNumber(std::string_view a, std::string_view b)
{
    const std::optional<std::string> x = DecimalDigits(a);
    const std::optional<std::string> y = DecimalDigits(b);
    // Both must be numbers: two invalid texts would otherwise compare equal as two empty
    // optionals.
    return x.has_value() && y.has_value() && *x == *y;
}

std::optional<int32_t> DecimalInt32(std::u16string_view text)
{
    const size_t first = text.find_first_not_of(u' ');
    if (first == std::u16string_view::npos)
        return std::nullopt;
    text = text.substr(first, text.find_last_not_of(u' ') - first + 1);
    int64_t value = 0;
    for (const char16_t c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
        // Tested after each digit, so value stays far below the 64-bit limit however long the text
        // is.
        if (value > std::numeric_limits<int32_t>::max())
            return std::nullopt;
    }
    return static_cast<int32_t>(value);
}
