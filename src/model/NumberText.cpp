/*
 * Reads the number at the start of a text into a sign, significant digits and a power of ten, and
 * orders two such numbers without rounding. Read lets the C library decide whether there is a
 * number and keeps its double; only plain decimal forms also get digits. The comparison uses the
 * digits when both sides have them and the doubles otherwise.
 */
#include "model/NumberText.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

// Exponents beyond this make any number zero or larger than every limit the same way.
constexpr long kLargestExponent = 100000;

bool IsSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Only the text is folded, so the word must be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view word)
{
    if (text.size() < word.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
        if (c != word[i])
            return false;
    }
    return true;
}

// The forms that only the C library's reader knows: hexadecimal, infinity and not-a-number.
bool IsLibraryOnlyForm(std::string_view text)
{
    const bool hex = text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    return hex || StartsWithNoCase(text, "inf") || StartsWithNoCase(text, "nan");
}

} // namespace

std::optional<CNumberText> CNumberText::Read(std::string_view text)
{
    // The C functions need a terminating null, which a view does not promise.
    const std::string copy(text);
    float scanned = 0;
    if (std::sscanf(copy.c_str(), "%f", &scanned) != 1)
        return std::nullopt;
    CNumberText number;
    number.m_value = std::strtod(copy.c_str(), nullptr);

    std::size_t pos = 0;
    while (pos < text.size() && IsSpace(text[pos]))
        ++pos;
    number.m_negative = pos < text.size() && text[pos] == '-';
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+'))
        ++pos;
    if (IsLibraryOnlyForm(text.substr(pos)))
        return number;

    std::string digits;
    // Counts the digits before the decimal point; the exponent and stripped leading zeros shift it
    // later.
    long point = 0;
    for (; pos < text.size() && IsDigit(text[pos]); ++pos, ++point)
        digits += text[pos];
    if (pos < text.size() && text[pos] == '.') {
        for (++pos; pos < text.size() && IsDigit(text[pos]); ++pos)
            digits += text[pos];
    }
    if (digits.empty())
        return number;
    // An exponent counts only with digits after it.
    if (pos + 1 < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        std::size_t at = pos + 1;
        const bool negativeExponent = text[at] == '-';
        if (text[at] == '-' || text[at] == '+')
            ++at;
        // Capped at each digit, so a long run of digits cannot overflow it.
        long exponent = 0;
        bool any = false;
        for (; at < text.size() && IsDigit(text[at]); ++at, any = true)
            exponent = std::min(exponent * 10 + (text[at] - '0'), kLargestExponent);
        if (any)
            point += negativeExponent ? -exponent : exponent;
    }
    // For -0012.50 the digits 001250 with point 4 become 125 with point 2, that is 0.125 times
    // 100.
    const std::size_t lead = digits.find_first_not_of('0');
    if (lead == std::string::npos) {
        digits.clear();
        point = 0;
    } else {
        digits.erase(0, lead);
        point -= static_cast<long>(lead);
        digits.erase(digits.find_last_not_of('0') + 1);
    }
    number.m_decimal = true;
    number.m_digits = std::move(digits);
    number.m_point = point;
    return number;
}

std::partial_ordering CNumberText::operator<=>(const CNumberText& other) const
{
    if (!m_decimal || !other.m_decimal)
        return m_value <=> other.m_value;
    const bool zero = m_digits.empty();
    const bool otherZero = other.m_digits.empty();
    // Zero has sign 0 whatever m_negative says, so -0 equals 0.
    const int sign = zero ? 0 : (m_negative ? -1 : 1);
    const int otherSign = otherZero ? 0 : (other.m_negative ? -1 : 1);
    if (sign != otherSign)
        return sign <=> otherSign;
    if (sign == 0)
        return std::partial_ordering::equivalent;
    // Same sign: compare the magnitudes, then turn the order round for negative numbers.
    std::strong_ordering magnitude = m_point <=> other.m_point;
    // Without leading zeros the larger point means the larger magnitude. Equal points compare
    // digits as fractions: 4200000000 is kept as 42 and 4200000001 keeps all ten digits, so the
    // shorter prefix is smaller.
    if (magnitude == 0)
        magnitude = m_digits.compare(other.m_digits) <=> 0;
    return sign > 0 ? magnitude : 0 <=> magnitude;
}
