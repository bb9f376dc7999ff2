#pragma once
// What the help and manual commands start outside the program: a document or link opened by the
// desktop, or a program started with its arguments, each argument passed as it is (never through
// a shell line). The real launcher is CDesktopLauncher; tests record the calls.

#include <QString>
#include <QStringList>
#include <QUrl>

class IShellLauncher {
public:
    virtual ~IShellLauncher() = default;
    // Opens a file or link with the desktop's default handler; false when none took it.
    virtual bool OpenUrl(const QUrl& url) = 0;
    // Starts `program` detached; false when it could not be started.
    virtual bool StartProgram(const QString& program, const QStringList& arguments) = 0;
};
