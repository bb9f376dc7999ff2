/*
 * Launches a plugin as a detached process whose environment is a copy of the host's own plus the
 * launch token, and hands back the id the system gave it.
 */
#include "app/plugins/PluginLauncher.h"

#include <QProcess>
#include <QProcessEnvironment>

std::optional<int64_t> CProcessLauncher::Start(const QString& program, const QStringList& arguments,
                                               const QString& token)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kTokenVariable), token);
    process.setProcessEnvironment(environment);
    qint64 pid = 0;
    // A start that yields no positive id counts as failed.
    if (!process.startDetached(&pid) || pid <= 0)
        return std::nullopt;
    return static_cast<int64_t>(pid);
}
