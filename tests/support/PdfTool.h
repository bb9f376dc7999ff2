#pragma once
// The PDF tools (Debian package poppler-utils) for the printing tests: a tool run on a file.

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

// The tool's output; a note in brackets when it is missing or does not end.
inline QString RunPdfTool(const QString& tool, const QStringList& arguments)
{
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty())
        return "(" + tool + " is missing: install the Debian package poppler-utils)";
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000))
        return "(" + tool + " did not end)";
    return QString::fromUtf8(process.readAllStandardOutput());
}
