/*
 * Chains open, write and commit, so a short write never reaches the commit step.
 */
#include "app/document/WholeFile.h"

#include <QSaveFile>

bool WriteWholeFile(const QString& path, std::string_view bytes)
{
    QSaveFile file(path);
    const auto size = static_cast<qint64>(bytes.size());
    return file.open(QIODevice::WriteOnly) && file.write(bytes.data(), size) == size && file.commit();
}
