// The desktop launcher: QDesktopServices for documents and links, QProcess with an argument list
// for programs.

#include "app/help/DesktopLauncher.h"

#include <QDesktopServices>
#include <QProcess>

bool CDesktopLauncher::OpenUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

bool CDesktopLauncher::StartProgram(const QString& program, const QStringList& arguments)
{
    return QProcess::startDetached(program, arguments);
}
