#pragma once
// Numbers in value texts compared exactly: the number that "%f" reads at the start of a text,
// kept as its decimal digits, so that limits such as 4200000000 or 21000000.00 are not rounded
// to the nearest single- or double-precision value before they are compared. Hexadecimal,
// infinite and not-a-number forms, which "%f" also reads, are compared as doubles.

#include <compare>
#include <optional>
#include <string>
#include <string_view>

class CNumberText {
public:
    // The number at the start of `text` (leading white space skipped), or none when "%f" would
    // read none there.
    static std::optional<CNumberText> Read(std::string_view text);

    // Exact for two decimal numbers; unordered when either is not a number.
    std::partial_ordering operator<=>(const CNumberText& other) const;
    bool operator==(const CNumberText& other) const { return (*this <=> other) == 0; }

private:
    CNumberText() = default;

    bool m_decimal = false;    // digits and point hold the value exactly
    bool m_negative = false;
    std::string m_digits;      // significant digits, no leading or trailing zeros; empty for zero
    long m_point = 0;          // the value is 0.<digits> times ten to this power
    double m_value = 0;        // the value as the C library reads it
};
