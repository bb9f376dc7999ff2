// The value conversions in both directions and the number texts, under the C locale and under a
// Finnish one, whose decimal comma must not reach a file or the device.

#include "XRioTestSupport.h"

#include "xrio/XRioConverter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

using Conv = XRioValueConversion;

// Runs each test once for each locale name given at the end of the file. The locale is set while
// the fixture is constructed, so it is in force before SetUp and the test body.
class XRioNumbers : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        // Skipping in SetUp keeps the body from running, so a machine without the locale reports a
        // skip rather than a pass or a failure.
        if (!m_locale.Active())
            GTEST_SKIP() << GetParam() << " is not installed";
    }

private:
    ScopedLocale m_locale{GetParam()};
};

// `previous` is the result to fall back on when the device text has no counterpart: "Blocked" is
// neither On nor Off, so "true" stays "true" and an empty text stays empty.
struct ExportCase {
    Conv conversion;
    const char* device;
    const char* previous;
    const char* file;
};

// `ratio` divides a primary value on its way to the device: 10 at 0.5 becomes "20.00". The other
// rows use 1.
struct ImportCase {
    Conv conversion;
    const char* file;
    double ratio;
    const char* device;
};

} // namespace

// Proves that the C library really formats with the expected decimal sign; without this the
// Finnish runs could pass without testing anything.
TEST_P(XRioNumbers, LocaleInForce)
{
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", 1.5);
    EXPECT_STREQ(text, std::string(GetParam()) == "C" ? "1.5" : "1,5");
}

TEST_P(XRioNumbers, ExportConversions)
{
    // A vector group such as "Dy11" splits into D with clock number 0 and y with 11. Without
    // digits the second number is empty, while the first is still "0". An empty number text
    // converts as zero, and the value 42 passes its text through unchanged.
    const ExportCase cases[] = {
        {Conv::ConvCopy, "abc", "", "abc"},
        {Conv::ConvPrimary, "12.5", "", "12.5"},
        {Conv::ConvOnOff, "On", "", "true"},
        {Conv::ConvOnOff, "Off", "", "false"},
        {Conv::ConvOnOff, "Blocked", "", ""},
        {Conv::ConvOnOff, "Blocked", "true", "true"},
        {Conv::ConvWinding1Letter, "Dy11", "", "D"},
        {Conv::ConvWinding1ClockNumber, "Dy11", "", "0"},
        {Conv::ConvWinding2Letter, "Dy11", "", "y"},
        {Conv::ConvWinding2ClockNumber, "Dy11", "", "11"},
        {Conv::ConvWinding1Letter, "Yy", "", "Y"},
        {Conv::ConvWinding1ClockNumber, "Yy", "", "0"},
        {Conv::ConvWinding2Letter, "Yy", "", "y"},
        {Conv::ConvWinding2ClockNumber, "Yy", "", ""},
        {Conv::ConvWinding1Letter, "", "", ""},
        {Conv::ConvWinding2Letter, "Y", "", ""},
        {Conv::ConvKilo, "2.5", "", "2500.00"},
        {Conv::ConvKilo, "", "", "0.00"},
        {Conv::ConvPercent, "20", "", "0.20"},
        {Conv::ConvPercent, "", "", "0.00"},
        {static_cast<Conv>(42), "as is", "", "as is"},
    };
    for (const ExportCase& c : cases) {
        // The rows share one check, so the conversion number and input are printed to tell which
        // row failed.
        EXPECT_EQ(CXRioConverter::ExportConversion(c.conversion, c.device, c.previous), c.file)
            << static_cast<int>(c.conversion) << " of \"" << c.device << '"';
    }
}

TEST_P(XRioNumbers, ImportConversions)
{
    // These scale the opposite way to the export: kilo divides by 1000 and percent multiplies by
    // 100. For on/off, "false" gives Off and the other texts here give On.
    const ImportCase cases[] = {
        {Conv::ConvCopy, "0.25", 1, "0.25"},
        {Conv::ConvPrimary, "10", 0.5, "20.00"},
        {Conv::ConvOnOff, "false", 1, "Off"},
        {Conv::ConvOnOff, "true", 1, "On"},
        {Conv::ConvOnOff, "anything", 1, "On"},
        {Conv::ConvKilo, "2500", 1, "2.50"},
        {Conv::ConvPercent, "0.25", 1, "25.00"},
    };
    for (const ImportCase& c : cases) {
        EXPECT_EQ(CXRioConverter::ImportConversion(c.conversion, c.file, c.ratio), c.device)
            << static_cast<int>(c.conversion) << " of \"" << c.file << '"';
    }
}

TEST_P(XRioNumbers, ParseAndFormat)
{
    // Parsing reads the leading number and ignores what follows, so " 1.5kV" is 1.5. Text without
    // a number gives 0 rather than an error.
    EXPECT_DOUBLE_EQ(CXRioConverter::ParseReal("1.5"), 1.5);
    EXPECT_DOUBLE_EQ(CXRioConverter::ParseReal(" 1.5kV"), 1.5);
    EXPECT_DOUBLE_EQ(CXRioConverter::ParseReal("-2e1"), -20);
    EXPECT_DOUBLE_EQ(CXRioConverter::ParseReal("abc"), 0);
    EXPECT_DOUBLE_EQ(CXRioConverter::ParseReal(""), 0);
    EXPECT_DOUBLE_EQ(CXRioConverter::ParseReal("+3"), 3);
    EXPECT_DOUBLE_EQ(CXRioConverter::ParseReal("1,5"), 1);  // a comma ends the number
    // Overflow gives infinity and underflow gives zero, so a caller that needs a finite value has
    // to check for it.
    EXPECT_TRUE(std::isinf(CXRioConverter::ParseReal("1e400")));
    EXPECT_DOUBLE_EQ(CXRioConverter::ParseReal("-1e-400"), 0);

    // The result has a fixed number of decimals, a point and no digit grouping under either
    // locale.
    EXPECT_EQ(CXRioConverter::FormatReal(0.5, 3), "0.500");
    EXPECT_EQ(CXRioConverter::FormatReal(-1, 2), "-1.00");
    EXPECT_EQ(CXRioConverter::FormatReal(1234567.891, 2), "1234567.89");
    EXPECT_EQ(CXRioConverter::FormatReal(0.01, 6), "0.010000");
    EXPECT_EQ(CXRioConverter::FormatInt(6), "6");
    EXPECT_EQ(CXRioConverter::FormatNumber(-12), "-12");
}

// GoogleTest allows only letters, digits and underscores in the generated names, so a locale name
// cannot be used as it is. The first character tells the two apart.
INSTANTIATE_TEST_SUITE_P(Locales, XRioNumbers, ::testing::Values("C", kFinnishLocale),
                         [](const auto& info) { return std::string(info.param)[0] == 'C' ? "C" : "Finnish"; });
