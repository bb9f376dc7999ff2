#pragma once
// The device library on disk: a root folder, a folder per project and, under it, folders of the
// main and the sub location of each device, holding the devices' settings documents. The root is
// the program option deviceLibraryPath; the current project is kept in the profile.
//
// Every name that becomes a folder or a file stays inside the library: locations, device types
// and serial numbers have the characters that could not stand in a name (or lead out of the
// folder) replaced by '_', and a project name the user types is taken only when it is one plain
// folder name.

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class CMorvex3Doc;

class CDeviceLibrary {
public:
    static constexpr const char* kProjectSection = "Project";
    static constexpr const char* kCurrentProjectKey = "CurrentProject";
    static constexpr const char* kNoProject = "No name";
    static constexpr int kLongestProjectName = 30;
    // The characters a location may not hold, as the dialogs' hint lists them (the full stop is
    // replaced too).
    static constexpr const char* kReplacedCharacters = "\\ / : * ? \" < > |";

    // A main location with its sub locations, as folders of a project.
    struct MainLocation {
        QString name;
        QStringList subLocations;
    };
    // A settings document found in the library.
    struct StoredDocument {
        QString path;
        QString customName;
        QString deviceType;
        QString serialNumber;
    };

    // The root from the program options (a trailing separator removed), made when missing, and
    // the current project from the profile.
    CDeviceLibrary();

    const QString& Root() const { return m_root; }
    const QString& CurrentProject() const { return m_project; }
    // Makes `project` the current one, in the profile too.
    void SetCurrentProject(const QString& project);

    // A location as a folder name: each of \ / : * ? " < > | and '.' becomes '_'.
    static QString CleanName(const QString& name);
    // The name typed for a new project when it is one folder name inside the root: not empty,
    // not "." or "..", no separator, no character a folder name cannot hold, at most 30
    // characters. None otherwise.
    static std::optional<QString> SafeProjectName(const QString& name);

    // The root's subfolders.
    QStringList Projects() const;
    // The main locations of `project`, each with its sub locations.
    std::vector<MainLocation> Locations(const QString& project) const;
    QStringList SubFolders(const QString& relativePath) const;
    // Every settings document under root/`relativePath` and its subfolders (files whose name holds
    // ".zf2" that read as settings documents), with their device record's names. Empty when the
    // project's folder is missing.
    std::vector<StoredDocument> FindDocuments(const QString& project, const QString& relativePath) const;

    // Makes root/`name` and makes it the current project; false for a name that is not safe or a
    // folder that could not be made.
    bool CreateProject(const QString& name);
    // The folder root/project/main/sub, made as needed (existing ones kept); none when a name is
    // not safe.
    std::optional<QString> MakeDeviceFolder(const QString& project, const QString& main, const QString& sub) const;
    // The first free name in `folder` for the device: "<type>-<serial>.zf2", then with "-0", "-1"...
    static QString FreeFileName(const QString& folder, const QString& deviceType, const QString& serialNumber);
    // Files the document under the project and its locations; the path written, none when the
    // folders could not be made or the save failed (which the document reports).
    std::optional<QString> AddDevice(CMorvex3Doc& document, const QString& project, const QString& main,
                                     const QString& sub);

private:
    QString m_root;
    QString m_project;
};
