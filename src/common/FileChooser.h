#pragma once
// The platform's file dialogs as the headless commands ask for them: the windowed program
// installs a chooser that shows the dialog, tests install one that answers from a script.

#include <QString>

#include <optional>
#include <utility>
#include <vector>

struct FileDialogRequest {
    enum class Kind { Open, Save };
    Kind kind = Kind::Open;
    // The name or path the dialog starts with; a bare name starts in the dialog's current folder.
    QString initialName;
    // Added to a typed name without one; empty for none.
    QString defaultExtension;
    // Pairs of the text shown and its patterns ("Telrun Files (*.run)", "*.run").
    std::vector<std::pair<QString, QString>> filters;
    // Asks before an existing file is replaced.
    bool overwritePrompt = false;
    // The dialog's title; empty for the platform's own.
    QString title;
};

class IFileChooser {
public:
    virtual ~IFileChooser() = default;
    // The path the user confirmed, absolute; none when the dialog was cancelled.
    virtual std::optional<QString> ChooseFile(const FileDialogRequest& request) = 0;
};
