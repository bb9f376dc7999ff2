#pragma once
// Where the program's files are. Read-only data (the folders "Language", "Fonts", "ICD",
// "configs", "Plugins", "Manuals" and the file "Loader.zef") is looked for beside the executable,
// then in the installed share folder; names match whatever their case, since users' files arrive
// from Windows machines. What the program writes goes to the user's data folder.

#include <QString>

#include <optional>

namespace platform {

class CProgramFiles {
public:
    // Set once at start-up (tests may point them anywhere).
    static void SetProgramFolder(const QString& folder);
    static QString ProgramFolder();
    static void SetShareFolder(const QString& folder);
    static QString ShareFolder();
    static void SetUserDataFolder(const QString& folder);
    // The user's data folder, created when missing.
    static QString UserDataFolder();

    // A read-only data folder or file ("Language", "configs/options.xml", "Loader.zef").
    static std::optional<QString> FindData(const QString& relativePath);
    // A file of `folder` whose name equals `name` regardless of case (the exact name first).
    static std::optional<QString> FindInFolder(const QString& folder, const QString& name);
    // A path for a file the program writes, inside the user's data folder; nothing for a name
    // that would leave it.
    static std::optional<QString> UserDataPath(const QString& name);
};

// `folder` joined with one name taken from a file or a relay. Nothing when the name is empty,
// "." or "..", or holds a separator or a NUL, so that it can never point outside the folder.
std::optional<QString> SafeJoin(const QString& folder, const QString& name);

} // namespace platform
