// CXRioConverter: number texts with '.' whatever the user's locale, and the value conversions
// between device and file texts.

#include "xrio/XRioConverter.h"

#include "common/QtText.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

// Lists the blanks by hand, so neither the C locale nor a negative char value can change the
// answer, as they could with isspace.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// A number from_chars found but could not hold: infinite when its digits before any exponent are
// not all zero and the exponent is not negative, else zero.
double OutOfRange(std::string_view number)
{
    // The sign survives either way: "-1e400" gives minus infinity and "-1e-400" gives minus zero.
    const bool negative = !number.empty() && number.front() == '-';
    const std::size_t e = number.find_first_of("eE");
    // With an exponent, its sign alone decides: "1e400" is too large and "1e-400" too small.
    // Without one, a nonzero digit before the point means too large, so a long "0.000...1" becomes
    // zero.
    const bool small = e != std::string_view::npos ? number.find('-', e) != std::string_view::npos
                                                   : number.substr(0, number.find('.')).find_first_of("123456789") ==
                                                         std::string_view::npos;
    const double magnitude = small ? 0.0 : std::numeric_limits<double>::infinity();
    return negative ? -magnitude : magnitude;
}

} // namespace

std::string CXRioConverter::FormatReal(double value, int decimals)
{
    // The largest double has 309 digits before the point. With sign and point that leaves room for
    // 89 decimals; a longer text makes to_chars fail, and the result is then empty.
    std::array<char, 400> text{};
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed,
                                      decimals);
    if (result.ec != std::errc())
        return {};
    return std::string(text.data(), result.ptr);
}

std::string CXRioConverter::FormatInt(int n)
{
    return std::to_string(n);
}

std::string CXRioConverter::FormatNumber(int n)
{
    return FormatInt(n);
}

// Reads the number at the start of the text and ignores what follows it, so "12.5 A" gives 12.5.
// Text without a number gives 0, which callers cannot tell from a real zero. A plus before a minus
// is not skipped, so "+-5" also gives 0.
double CXRioConverter::ParseReal(std::string_view text)
{
    std::size_t start = 0;
    while (start < text.size() && IsBlank(text[start]))
        ++start;
    // from_chars takes a minus but no plus.
    if (start + 1 < text.size() && text[start] == '+' && text[start + 1] != '-')
        ++start;
    const char* first = text.data() + start;
    const char* last = text.data() + text.size();
    double value = 0;
    const auto result = std::from_chars(first, last, value, std::chars_format::general);
    // from_chars leaves value untouched in this case, so the matched characters, which end at
    // result.ptr, must decide between zero and infinity.
    if (result.ec == std::errc::result_out_of_range)
        return OutOfRange(std::string_view(first, static_cast<std::size_t>(result.ptr - first)));
    return result.ec == std::errc() ? value : 0.0;
}

std::string CXRioConverter::ToStdString(const QString& text)
{
    return QStringToUtf8(text);
}

std::string CXRioConverter::ExportConversion(XRioValueConversion conversion, std::string_view deviceText,
                                             std::string_view previous)
{
    switch (conversion) {
    case XRioValueConversion::ConvOnOff:
        if (deviceText == "Off")
            return "false";
        if (deviceText == "On")
            return "true";
        // A text that is neither "On" nor "Off" keeps the value found earlier.
        return std::string(previous);
    // The four winding cases split one connection group text: "Yd11" gives "Y", "0", "d" and "11".
    case XRioValueConversion::ConvWinding1Letter:
        return std::string(deviceText.substr(0, 1));
    case XRioValueConversion::ConvWinding1ClockNumber:
        return "0";
    case XRioValueConversion::ConvWinding2Letter:
        return deviceText.size() < 2 ? std::string() : std::string(deviceText.substr(1, 1));
    case XRioValueConversion::ConvWinding2ClockNumber:
        // The length test comes first because substr throws when its start lies beyond the end of
        // the text.
        return deviceText.size() < 3 ? std::string() : std::string(deviceText.substr(2));
    case XRioValueConversion::ConvKilo:
        // "1.5" becomes "1500.00"; ImportConversion turns that back into "1.50".
        return FormatReal(ParseReal(deviceText) * 1000, 2);
    case XRioValueConversion::ConvPercent:
        return FormatReal(ParseReal(deviceText) * 0.01, 2);
    default:
        return std::string(deviceText);
    }
}

std::string CXRioConverter::ImportConversion(XRioValueConversion conversion, std::string_view fileText,
                                             double impedanceRatio)
{
    switch (conversion) {
    case XRioValueConversion::ConvPrimary:
        // Turns a primary impedance into a secondary one: "10" with a ratio of 2 gives "5.00". The
        // ratio must not be zero, or the text would no longer be a finite number.
        return FormatReal(ParseReal(fileText) / impedanceRatio, 2);
    case XRioValueConversion::ConvOnOff:
        // Unlike the export, there is no fallback to an earlier value: anything but "false", even
        // an empty text, gives "On".
        return fileText == "false" ? "Off" : "On";
    case XRioValueConversion::ConvKilo:
        return FormatReal(ParseReal(fileText) * 0.001, 2);
    case XRioValueConversion::ConvPercent:
        return FormatReal(ParseReal(fileText) * 100, 2);
    default:
        return std::string(fileText);
    }
}
