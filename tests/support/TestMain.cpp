// The main of every test program: a QApplication on the offscreen platform, set up as the program
// sets itself up (numbers with a decimal point whatever the locale).

#include "platform/Locale.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    platform::UseCNumericLocale();
    return RUN_ALL_TESTS();
}
