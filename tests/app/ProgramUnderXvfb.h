#pragma once
// The built program started under a virtual X server, with its home, settings and data folders
// in a temporary folder. The server is started once per suite; without Xvfb there is no display
// and the tests say so.

#include "TempFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <map>
#include <memory>

class ProgramUnderXvfb : public ::testing::Test {
protected:
    static constexpr int kRunMs = 60000;

    static void SetUpTestSuite()
    {
        const QString xvfb = QStandardPaths::findExecutable("Xvfb");
        if (xvfb.isEmpty())
            return;
        s_server = std::make_unique<QProcess>();
        s_server->setStandardErrorFile(QProcess::nullDevice());
        // The server picks a free display itself and tells its number on the output.
        s_server->start(xvfb, {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x1024x24"});
        if (s_server->waitForReadyRead(20000))
            s_display = ":" + QString::fromLatin1(s_server->readLine()).trimmed();
    }
    static void TearDownTestSuite()
    {
        if (s_server != nullptr) {
            s_server->kill();
            s_server->waitForFinished(5000);
            s_server.reset();
        }
        s_display.clear();
    }

    struct Run {
        int exitCode = -1;
        QString errors;
    };

    // Starts the program with the folders of the temporary home (`dataHome` in place of its data
    // folder when given), the start-up hooks it closes itself by, `more` in its environment and
    // `arguments` on its command line, and waits for its end.
    Run Start(const QString& dataHome = {}, const std::map<QString, QString>& more = {},
              const QStringList& arguments = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // No keyring reachable, and no session bus started on the display's behalf either.
        env.insert("DBUS_SESSION_BUS_ADDRESS", "disabled:");
        env.insert("HOME", home.Path());
        env.insert("XDG_CONFIG_HOME", home.File("config"));
        env.insert("XDG_DATA_HOME", dataHome.isEmpty() ? home.File("data") : dataHome);
        env.insert("XDG_RUNTIME_DIR", runtime.Path());
        env.insert("DISPLAY", s_display);
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("ZOLT_CLOSE_AFTER_START", "1");
        env.insert("ASAN_OPTIONS", "detect_leaks=0");
        for (const auto& [name, value] : more)
            env.insert(name, value);
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(ZOLT_PROGRAM, arguments);
        Run run;
        if (!program.waitForFinished(kRunMs)) {
            program.kill();
            program.waitForFinished();
            run.errors = "did not end: " + QString::fromLocal8Bit(program.readAllStandardError());
            return run;
        }
        run.exitCode = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -2;
        run.errors = QString::fromLocal8Bit(program.readAllStandardError());
        return run;
    }
    QString Profile() const { return home.File("config/ZOLT/Zoltcfg.ini"); }
    // A picture kept beside the test programs, for a look at what the window showed.
    static QString ScreenshotPath(const QString& name)
    {
        QDir().mkpath("screenshots");
        const QString shot = QDir::current().absoluteFilePath("screenshots/" + name);
        QFile::remove(shot);
        return shot;
    }

    TempFolder home;
    TempFolder runtime;
    static inline std::unique_ptr<QProcess> s_server;
    static inline QString s_display;
};

inline bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
