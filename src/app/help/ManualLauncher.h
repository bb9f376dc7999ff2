#pragma once
// "Browse Device Manual": the manual of the current group, found in the program's "Manuals"
// folder by the device type and the group's name. A ".pdf" opens at page 1; a small ".txt"
// points into a PDF of that folder by page, search word or named destination. Windows shortcut
// files (".lnk") are not followed: what they would start is not ours to run.
//
// A PDF opens with the viewer program of the settings ("Settings"/"PdfViewer") when one is set,
// given "/A", the open parameters and the file as three arguments; else the desktop opens it with
// the open parameters as the address's fragment.

#include <QByteArray>
#include <QString>

#include <optional>
#include <string_view>
#include <vector>

class CDevice;
class CParamGroup;
class IShellLauncher;
namespace platform {
class CProfile;
}

class CManualLauncher {
public:
    // A ".txt" this long or longer points nowhere.
    static constexpr qsizetype kLargestPointer = 494;

    // Where a manual text file points.
    struct Pointer {
        QString name; // the PDF's name without ".pdf"
        int page = 1;
        QString search;
        std::optional<QString> namedDestination;
    };

    // `manualsFolder` empty: the program's "Manuals" folder (none when it is missing).
    CManualLauncher(IShellLauncher& launcher, QString manualsFolder, QString viewer);
    // The viewer program of the settings; empty for the desktop's default.
    static QString ViewerSetting(const platform::CProfile* profile);
    static QString DefaultManualsFolder();

    // The names tried, in order: type and group, for a type "ZOLT <rest>" also "ZOLT<rest>" and
    // group, then the group alone.
    static std::vector<QString> BaseNames(std::u16string_view deviceType, std::string_view groupName);
    // The first manual of those names: for each name its ".pdf", then its ".txt".
    std::optional<QString> Find(const std::vector<QString>& baseNames) const;
    // Whether the group has a manual, asked once and kept in the group.
    bool HasManual(const CDevice& device, CParamGroup& group) const;
    // Opens the group's manual; false when there is none or it could not be opened.
    bool Browse(const CDevice& device, const CParamGroup& group) const;

    static Pointer ReadPointer(const QByteArray& text);
    // The viewer's open parameters: "nameddest=<d>", else "page=<n>&search=<s>", else "page=<n>".
    static QString OpenParameters(const Pointer& pointer);
    bool OpenPdf(const QString& path, const QString& parameters) const;

private:
    bool Launch(const QString& manual) const;

    IShellLauncher& m_launcher;
    QString m_folder;
    QString m_viewer;
};
