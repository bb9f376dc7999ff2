/*
 * Turns number texts into values and computed values into bounded pixel positions. The UTF-16
 * forms convert to UTF-8 and use the same readers.
 */
#include "model/PageNumbers.h"

#include "common/Utf8.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

std::optional<double> ScanDouble(std::string_view text)
{
    const std::string copy(text);
    char* end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
    // Nothing was converted, which tells a text without a number from a real 0.
    if (end == copy.c_str())
        return std::nullopt;
    return value;
}

std::optional<double> ScanDouble(std::u16string_view text) { return ScanDouble(Utf16ToUtf8(text)); }

std::optional<int> ScanInt(std::string_view text)
{
    const std::string copy(text);
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(copy.c_str(), &end, 10);
    if (end == copy.c_str())
        return std::nullopt;
    // Needed where long is wider than int; elsewhere strtol itself stops at the limits.
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

std::optional<int> ScanInt(std::u16string_view text) { return ScanInt(Utf16ToUtf8(text)); }

int ToPixel(double value)
{
    // Not-a-number fails both comparisons below and would reach the cast, whose result is then
    // undefined.
    if (std::isnan(value))
        return 0;
    if (value >= kPixelLimit)
        return kPixelLimit;
    if (value <= -kPixelLimit)
        return -kPixelLimit;
    return static_cast<int>(value);
}

int ToPixel(int64_t value)
{
    if (value >= kPixelLimit)
        return kPixelLimit;
    if (value <= -kPixelLimit)
        return -kPixelLimit;
    return static_cast<int>(value);
}
