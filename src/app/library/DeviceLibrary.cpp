/*
 * Maps projects, main locations and sub locations to nested folders under one root, and finds or
 * files settings documents there. Names pass through one of two gates before becoming a new
 * folder: SafeProjectName refuses a bad project name, while CleanName repairs a location, device
 * type or serial number. AddDevice joins the steps: it makes the folder, selects the project,
 * picks a free file name and saves. The folders are read afresh on each query; only the root and
 * current project are held in memory.
 */
#include "app/library/DeviceLibrary.h"

#include "app/document/Morvex3Doc.h"
#include "platform/Profile.h"
#include "shell/ProgramOptions.h"
#include "shell/SettingsTextFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

namespace {

constexpr QChar kReplacement = u'_';

bool IsReplaced(QChar c)
{
    return QStringView(u"\\/:*?\"<>|.").contains(c);
}

// A name that cannot become a file or folder name as it stands.
bool HoldsUnsafeCharacter(const QString& name)
{
    for (QChar c : name) {
        // The full stop is let through here, unlike in CleanName, so a project may be called
        // "Plant 2.1". SafeProjectName refuses "." and ".." by themselves.
        if (c.unicode() < 0x20 || (IsReplaced(c) && c != u'.'))
            return true;
    }
    return false;
}

QString JoinPath(const QString& folder, const QString& name)
{
    return folder + u'/' + name;
}

QStringList SubFoldersOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

// The device record's names of a settings document; none for a file that is not one.
std::optional<CDeviceLibrary::StoredDocument> ReadStoredDocument(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    CSettingsTextFile text(file);
    // The content decides, not the file name: a file that opens but is no settings document is
    // left out like one that cannot be opened.
    if (!text.IsSettingsDocument())
        return std::nullopt;
    return CDeviceLibrary::StoredDocument{path, QString::fromStdU16String(text.GetValue(kDocCustomName)),
                                          QString::fromStdU16String(text.GetValue(kDocDeviceType)),
                                          QString::fromStdU16String(text.GetValue(kDocSerNo))};
}

} // namespace

CDeviceLibrary::CDeviceLibrary()
{
    m_root = ProgramOptions::Current().deviceLibraryPath;
    // Stops at one character so that a root of "/" survives; "/lib//" becomes "/lib".
    while (m_root.size() > 1 && (m_root.endsWith(u'\\') || m_root.endsWith(u'/')))
        m_root.chop(1);
    // A failure shows later as an empty library.
    QDir().mkpath(m_root);
    // Without a profile the project falls back to the same default as a missing key.
    const platform::CProfile* profile = platform::CProfile::Current();
    m_project = profile != nullptr ? profile->GetString(kProjectSection, kCurrentProjectKey, kNoProject)
                                   : QString(kNoProject);
}

void CDeviceLibrary::SetCurrentProject(const QString& project)
{
    // The member is set even without a profile, so the choice then lasts as long as this object.
    m_project = project;
    if (platform::CProfile* profile = platform::CProfile::Current())
        profile->WriteString(kProjectSection, kCurrentProjectKey, project);
}

QString CDeviceLibrary::CleanName(const QString& name)
{
    QString cleaned = name;
    // Replaces character by character, so the length stays the same and different names can become
    // equal: "A/B" and "A:B" both give "A_B".
    for (QChar& c : cleaned) {
        if (IsReplaced(c) || c.unicode() < 0x20)
            c = kReplacement;
    }
    return cleaned;
}

std::optional<QString> CDeviceLibrary::SafeProjectName(const QString& name)
{
    // A name of blanks only is refused, but an accepted one is returned untrimmed. The limit is
    // inclusive: 30 characters pass, 31 do not.
    if (name.isEmpty() || name.size() > kLongestProjectName || name == u"." || name == u".." ||
        HoldsUnsafeCharacter(name) || name.trimmed().isEmpty())
        return std::nullopt;
    return name;
}

QStringList CDeviceLibrary::Projects() const
{
    return SubFoldersOf(m_root);
}

QStringList CDeviceLibrary::SubFolders(const QString& relativePath) const
{
    return SubFoldersOf(JoinPath(m_root, relativePath));
}

std::vector<CDeviceLibrary::MainLocation> CDeviceLibrary::Locations(const QString& project) const
{
    std::vector<MainLocation> locations;
    // Checked before any path is built, so a name like ".." cannot list folders outside the root.
    if (!SafeProjectName(project))
        return locations;
    for (const QString& main : SubFolders(project))
        locations.push_back({main, SubFolders(JoinPath(project, main))});
    return locations;
}

std::vector<CDeviceLibrary::StoredDocument> CDeviceLibrary::FindDocuments(const QString& project,
                                                                          const QString& relativePath) const
{
    std::vector<StoredDocument> found;
    if (!SafeProjectName(project) || !QDir(JoinPath(m_root, project)).exists())
        return found;
    // The path is made of the tree's folder names, each inside the one before.
    if (relativePath.split(u'/').contains(QStringLiteral("..")))
        return found;
    // Descends into subfolders, so the path of a project alone finds the devices of all its
    // locations.
    QDirIterator files(JoinPath(m_root, relativePath), QDir::Files, QDirIterator::Subdirectories);
    QStringList paths;
    while (files.hasNext()) {
        const QString path = files.next();
        // The ending may stand anywhere in the name, so "x.zf2.bak" is a candidate too; reading it
        // decides.
        if (files.fileName().contains(QStringLiteral(".zf2")))
            paths << path;
    }
    // The iterator promises no order; sorting by path keeps the result steady between calls.
    paths.sort();
    for (const QString& path : paths) {
        if (std::optional<StoredDocument> document = ReadStoredDocument(path))
            found.push_back(std::move(*document));
    }
    return found;
}

bool CDeviceLibrary::CreateProject(const QString& name)
{
    const std::optional<QString> safe = SafeProjectName(name);
    // mkpath also succeeds for a folder that exists, so naming an existing project simply selects
    // it. The current project changes only after the folder is there.
    if (!safe || !QDir().mkpath(JoinPath(m_root, *safe)))
        return false;
    SetCurrentProject(*safe);
    return true;
}

std::optional<QString> CDeviceLibrary::MakeDeviceFolder(const QString& project, const QString& main,
                                                        const QString& sub) const
{
    const std::optional<QString> safe = SafeProjectName(project);
    if (!safe)
        return std::nullopt;
    QString folder = m_root;
    // Goes from the outside in, because mkdir makes one level and needs its parent to exist.
    for (const QString& name : {*safe, CleanName(main), CleanName(sub)}) {
        folder = JoinPath(folder, name);
        // Existing folders are kept; one that cannot be made shows when the document is saved.
        QDir().mkdir(folder);
    }
    return folder;
}

QString CDeviceLibrary::FreeFileName(const QString& folder, const QString& deviceType, const QString& serialNumber)
{
    // Cleaning covers the full stop too: type "R1/A" with serial "12.3" gives "R1_A-12_3".
    const QString base = CleanName(deviceType) + u'-' + CleanName(serialNumber);
    QString name = base + QStringLiteral(".zf2");
    // The plain name is tried first. If it is taken, n starts at 0, so the second file for a
    // device ends in "-0.zf2" and the third in "-1.zf2".
    for (int n = 0; QFile::exists(JoinPath(folder, name)); ++n)
        name = QStringLiteral("%1-%2.zf2").arg(base).arg(n);
    return JoinPath(folder, name);
}

std::optional<QString> CDeviceLibrary::AddDevice(CMorvex3Doc& document, const QString& project, const QString& main,
                                                 const QString& sub)
{
    const std::optional<QString> folder = MakeDeviceFolder(project, main, sub);
    if (!folder)
        return std::nullopt;
    // Reached only once the project name was accepted, but before the save, so the project stays
    // current even if saving fails.
    SetCurrentProject(project);
    const CDevice& device = document.Device();
    const QString path = FreeFileName(*folder, QString::fromStdU16String(device.GetDeviceType()),
                                      QString::fromStdU16String(device.GetSerialNumber().GetText()));
    if (!document.SaveToPath(path))
        return std::nullopt;
    return path;
}
