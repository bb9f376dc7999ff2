#pragma once
// The desktop's handlers and detached programs, for the help and manual commands.

#include "app/help/ShellLauncher.h"

class CDesktopLauncher : public IShellLauncher {
public:
    bool OpenUrl(const QUrl& url) override;
    bool StartProgram(const QString& program, const QStringList& arguments) override;
};
