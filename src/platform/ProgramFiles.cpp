/*
 * Resolves names to paths from three configurable folders held in one mutex-guarded state.
 * FindData tries the program folder and then the share folder, descending one component at a time
 * through FindInFolder, while UserDataPath places written files in the user's folder. Both routes
 * end in SafeJoin, which admits a single plain name at a time. Getters return copies, so no caller
 * holds a reference into the shared state.
 */
#include "platform/ProgramFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <mutex>

#ifndef ZOLT_SHARE_DIR
#define ZOLT_SHARE_DIR "/usr/local/share/zoltcfg"
#endif

namespace platform {
namespace {

struct Folders {
    std::mutex mutex;
    QString program;
    QString share = QStringLiteral(ZOLT_SHARE_DIR);
    QString userData;
};

Folders& State()
{
    // A local static is built on first use, so the folders also work when called from another
    // file's static initialisation.
    static Folders folders;
    return folders;
}

QString Get(QString Folders::*member)
{
    Folders& f = State();
    std::lock_guard lock(f.mutex);
    return f.*member;
}

void Set(QString Folders::*member, const QString& value)
{
    Folders& f = State();
    std::lock_guard lock(f.mutex);
    f.*member = value;
}

// Walks a relative path one component at a time, each matched regardless of case.
std::optional<QString> FindBelow(const QString& root, const QString& relativePath)
{
    // With an empty root SafeJoin would return the bare name, and the search would run in the
    // working directory.
    if (root.isEmpty())
        return std::nullopt;
    QString current = root;
    // "configs\options.xml" becomes "configs" and "options.xml". Doubled or leading separators
    // vanish, and an empty path yields the root itself. A ".." part survives the split but is
    // refused by SafeJoin, which ends the search.
    const QStringList parts = QString(relativePath).replace('\\', '/').split('/', Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        const auto next = CProgramFiles::FindInFolder(current, part);
        if (!next)
            return std::nullopt;
        current = *next;
    }
    return current;
}

} // namespace

void CProgramFiles::SetProgramFolder(const QString& folder) { Set(&Folders::program, folder); }
QString CProgramFiles::ProgramFolder() { return Get(&Folders::program); }
void CProgramFiles::SetShareFolder(const QString& folder) { Set(&Folders::share, folder); }
QString CProgramFiles::ShareFolder() { return Get(&Folders::share); }
void CProgramFiles::SetUserDataFolder(const QString& folder) { Set(&Folders::userData, folder); }

QString CProgramFiles::UserDataFolder()
{
    QString folder = Get(&Folders::userData);
    // The folder that was set wins, then Qt's standard location, then a fixed path below the home
    // folder. The choice is made anew on each call and is not stored.
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty())
        folder = QDir::homePath() + "/.local/share/ZOLT";
    QDir().mkpath(folder);
    return folder;
}

std::optional<QString> CProgramFiles::FindData(const QString& relativePath)
{
    // The whole path must exist below the program folder; otherwise the search restarts from the
    // share folder. A folder present in both is therefore not merged when asked for by itself.
    if (auto found = FindBelow(ProgramFolder(), relativePath))
        return found;
    return FindBelow(ShareFolder(), relativePath);
}

std::optional<QString> CProgramFiles::FindInFolder(const QString& folder, const QString& name)
{
    const auto exact = SafeJoin(folder, name);
    if (!exact)
        return std::nullopt;
    // Trying the exact name first avoids listing the folder and settles which file is meant when
    // two names differ only in case.
    if (QFileInfo::exists(*exact))
        return exact;
    const QDir dir(folder);
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        // The entry's own spelling is returned, since a case-sensitive file system would not open
        // the requested one.
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    }
    return std::nullopt;
}

std::optional<QString> CProgramFiles::UserDataPath(const QString& name)
{
    return SafeJoin(UserDataFolder(), name);
}

std::optional<QString> SafeJoin(const QString& folder, const QString& name)
{
    // Both separators are refused on every platform, because names may come from Windows, where a
    // backslash divides folders.
    if (name.isEmpty() || name == "." || name == ".." || name.contains('/') || name.contains('\\') ||
        name.contains(QChar(0)))
        return std::nullopt;
    if (folder.isEmpty())
        return name;
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

} // namespace platform
