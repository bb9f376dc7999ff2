#pragma once
// Starts a plugin program: the program and its arguments go to the system as they are, never
// through a shell, and the launch's token reaches the program in its environment.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

class IPluginLauncher {
public:
    // The environment variable that carries the token.
    static constexpr const char* kTokenVariable = "ZOLTCFG_PLUGIN_TOKEN";

    virtual ~IPluginLauncher() = default;
    // The started process's id; none when it could not be started.
    virtual std::optional<int64_t> Start(const QString& program, const QStringList& arguments,
                                         const QString& token) = 0;
};

// Starts the program as a process of its own that outlives the host, like a program opened by
// the shell.
class CProcessLauncher : public IPluginLauncher {
public:
    std::optional<int64_t> Start(const QString& program, const QStringList& arguments,
                                 const QString& token) override;
};
