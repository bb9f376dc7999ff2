#pragma once
// A shell launcher for tests: it records what would have been opened or started.

#include "app/help/ShellLauncher.h"

class RecordingLauncher : public IShellLauncher {
public:
    bool OpenUrl(const QUrl& url) override
    {
        urls.push_back(url);
        return true;
    }
    bool StartProgram(const QString& program, const QStringList& arguments) override
    {
        programs.push_back(QStringList{program} + arguments);
        return true;
    }
    bool Nothing() const { return urls.empty() && programs.empty(); }

    std::vector<QUrl> urls;
    std::vector<QStringList> programs;
};
