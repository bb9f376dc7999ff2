// The main of every test program: a Qt application on the offscreen platform, set up as the
// program sets itself up (numbers with a decimal point whatever the locale). The layers' tests
// get a QGuiApplication (fonts and images, no widgets), the ui/ tests a QApplication.

#include "platform/Locale.h"

#ifdef ZOLT_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#endif
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    TestApplication app(argc, argv);
    platform::UseCNumericLocale();
    return RUN_ALL_TESTS();
}
