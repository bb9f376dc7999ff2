#pragma once
// The file dialog for script files, shared by the script generation (save) and "Run script-file"
// (open). The chosen path is remembered in the profile as "Settings"/"TelrunPathName".

#include <QString>

#include <optional>

class CDevice;
class IFileChooser;
namespace platform {
class CProfile;
}

class CScriptFileDialog {
public:
    enum Mode { kSave = 0, kOpen = 1 };

    // The name the save dialog proposes: the document's folder (nothing for an untitled
    // document), then "<device type>-<serial number>.run" without blanks, tabs or separators.
    static QString ProposedName(const QString& documentPath, const CDevice& device);
    // Runs the dialog; the confirmed path, none when cancelled. The open dialog starts with the
    // remembered path when there is one. `profile` may be null (nothing remembered).
    static std::optional<QString> Choose(IFileChooser& chooser, Mode mode, const QString& documentPath,
                                         const CDevice& device, platform::CProfile* profile);
};
