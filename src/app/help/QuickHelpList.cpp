/*
 * Finds the help text among the program's data, reads it whole and cuts it into lines. Load drops
 * the old lines first and stores new ones only after an error-free read.
 */
#include "app/help/QuickHelpList.h"

#include "platform/ProgramFiles.h"

#include <QFile>

QStringList CQuickHelpList::SplitLines(std::string_view bytes)
{
    QStringList lines;
    QString line;
    // "A\r\nB\rC" gives "A" and "B"; the unfinished "C" is dropped.
    for (const char c : bytes) {
        if (c == '\r') {
            lines.append(line);
            line.clear();
        } else if (c != '\n') {
            line += QChar(static_cast<unsigned char>(c));
        }
    }
    return lines;
}

bool CQuickHelpList::Load()
{
    m_lines.clear();
    const auto path = platform::CProgramFiles::FindData(QString::fromLatin1(kFileName));
    if (!path)
        return false;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    // readAll returns what it got even after an error, so only this check reveals a partial read.
    if (file.error() != QFileDevice::NoError)
        return false;
    m_lines = SplitLines(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    return true;
}

QString CQuickHelpList::FileError()
{
    return QStringLiteral("%1 was not found or could not be read.").arg(QString::fromLatin1(kFileName));
}
