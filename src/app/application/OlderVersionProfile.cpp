/*
 * Deletes one fixed settings file and then the ".ini" files of one fixed folder, collecting in a
 * single flag whether anything was deleted.
 */
#include "app/application/OlderVersionProfile.h"

#include <QDir>
#include <QFile>

bool DeleteOlderVersionProfile(const QString& configFolder)
{
    if (configFolder.isEmpty())
        return false;
    const QDir root(configFolder);
    bool removed = QFile::remove(root.filePath("Morvex7.ini"));
    QDir tree(root.filePath("Morvex7"));
    if (tree.exists()) {
        // The removal stands left of || so that an earlier success cannot short-circuit it away.
        for (const QString& name : tree.entryList({"*.ini"}, QDir::Files | QDir::Hidden))
            removed = tree.remove(name) || removed;
        // rmdir refuses a folder that still holds something, so files of other kinds survive along
        // with it.
        root.rmdir("Morvex7");
    }
    return removed;
}
