#pragma once
// "Generate Telrun-file From Selected Groups": the settings of the groups selected in the group
// list as a script for the serial script runner, which replays them on a device later. The
// script: a header line, the commented identification, a password line for the user to edit,
// the groups' set statements, and the closing line.

#include <QString>

#include <string>

class CDevice;
class CProgressLogDlg;
class IFileChooser;
namespace platform {
class CProfile;
}

class CSerialScriptGenerator {
public:
    enum class Outcome {
        NotCreated,  // no document, or the file dialog was cancelled
        Generated,
        Cancelled,   // stopped in the progress window: the file holds the groups written so far
        WriteFailed, // the file could not be written; an older file of that name is kept
    };

    // `device` is null when there is no document or it is empty. `profile` may be null.
    CSerialScriptGenerator(CDevice* device, QString documentPath, IFileChooser& chooser, CProgressLogDlg& progress,
                           platform::CProfile* profile, int language);

    // Writes the script of the selected groups; `mode` 1 writes every writable setting of them,
    // 0 only the changed ones. The window stays open for the caller to close.
    Outcome GenerateSerialScript(int mode);
    // The chosen file's path, once one was chosen.
    const QString& ScriptPath() const { return m_path; }

    // The status bar's text for an outcome.
    static std::string StatusText(Outcome outcome);
    // The lines before the groups' and after them.
    std::string ScriptHead() const;
    static constexpr const char* kScriptEnd = "\r\n# END OF FILE";

private:
    // The groups' lines, stepping the window; false when the user cancelled.
    bool WriteGroups(std::string& out, bool all);

    CDevice* m_device;
    QString m_documentPath;
    IFileChooser& m_chooser;
    CProgressLogDlg& m_progress;
    platform::CProfile* m_profile;
    int m_language;
    QString m_path;
};
