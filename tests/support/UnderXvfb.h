#pragma once
// Widget tests that must run on a real X server: the test runs its own program once more under
// xvfb-run on the xcb platform with only itself selected, and there does its work.

#include "TempFolder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

// Set in the run under xvfb.
inline bool IsUnderXvfb()
{
    return qEnvironmentVariableIsSet("ZOLT_UNDER_XVFB");
}

// True once the window is mapped and exposed, within 10 s.
inline bool WaitExposed(QWidget& window)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 10000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        if (window.isVisible() && window.windowHandle() != nullptr && window.windowHandle()->isExposed())
            return true;
    }
    return false;
}

// Runs the test `filter` (one test's full name) of this program under xvfb-run; it must pass.
inline void RunThisTestUnderXvfb(const QString& filter)
{
    const QString xvfb = QStandardPaths::findExecutable("xvfb-run");
    ASSERT_FALSE(xvfb.isEmpty()) << "xvfb-run is needed (package xvfb)";
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("ZOLT_UNDER_XVFB", "1");
    environment.insert("QT_QPA_PLATFORM", "xcb");
    // Under LeakSanitizer: the X platform's session bus library keeps a buffer to the end.
    TempFolder temp;
    QFile supp(temp.File("lsan.supp"));
    ASSERT_TRUE(supp.open(QIODevice::WriteOnly));
    supp.write("leak:libdbus-1.so\n");
    supp.close();
    environment.insert("LSAN_OPTIONS", "suppressions=" + temp.File("lsan.supp"));
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(xvfb, {"-a", "-s", "-screen 0 1280x1024x24", QCoreApplication::applicationFilePath(),
                     "--gtest_filter=" + filter});
    ASSERT_TRUE(run.waitForFinished(90000));
    const QString output = QString::fromLocal8Bit(run.readAll());
    EXPECT_EQ(run.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}
