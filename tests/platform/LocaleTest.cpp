#include "platform/Locale.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string Format(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    return buf;
}

bool FinnishLocaleAvailable()
{
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    const bool ok = std::setlocale(LC_ALL, "fi_FI.UTF-8") != nullptr;
    std::setlocale(LC_ALL, saved.c_str());
    return ok;
}

} // namespace

// Run in a child test program under LC_ALL=fi_FI.UTF-8: the test main made the application the
// way the program does, so numbers must already use a point here. It exists only in the child, so
// the test list of a normal run holds no test that is always skipped.
class NumbersUseAPointInTheProgramsOwnSetUp : public ::testing::Test {
public:
    void TestBody() override
    {
        EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "fi_FI.UTF-8");  // the environment still counts
        EXPECT_EQ(Format(1.5), "1.500");
        EXPECT_DOUBLE_EQ(std::strtod("2.25", nullptr), 2.25);
        double scanned = 0;
        EXPECT_EQ(std::sscanf("0.125", "%lf", &scanned), 1);
        EXPECT_DOUBLE_EQ(scanned, 0.125);
    }
};

const bool kChildTestRegistered = [] {
    if (std::getenv("ZOLT_LOCALE_CHILD") == nullptr)
        return false;
    ::testing::RegisterTest("Locale", "NumbersUseAPointInTheProgramsOwnSetUp", nullptr, nullptr, __FILE__, __LINE__,
                            []() -> ::testing::Test* { return new NumbersUseAPointInTheProgramsOwnSetUp; });
    return true;
}();

TEST(Locale, FinnishEnvironmentKeepsTheDecimalPoint)
{
    if (!FinnishLocaleAvailable())
        GTEST_SKIP() << "fi_FI.UTF-8 is not installed";
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", "fi_FI.UTF-8");
    env.insert("ZOLT_LOCALE_CHILD", "1");
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=Locale.NumbersUseAPointInTheProgramsOwnSetUp"});
    ASSERT_TRUE(child.waitForFinished(30000));
    const QByteArray out = child.readAllStandardOutput();
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
}

TEST(Locale, UseCNumericLocaleLeavesTheOtherCategories)
{
    if (!FinnishLocaleAvailable())
        GTEST_SKIP() << "fi_FI.UTF-8 is not installed";
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "fi_FI.UTF-8");
    EXPECT_EQ(Format(1.5), "1,500");  // proves the Finnish locale is active
    platform::UseCNumericLocale();
    EXPECT_EQ(Format(1.5), "1.500");
    EXPECT_STREQ(std::setlocale(LC_TIME, nullptr), "fi_FI.UTF-8");
    std::setlocale(LC_ALL, saved.c_str());
}
