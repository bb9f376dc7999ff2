/*
 * Turns a request into a modal QFileDialog and returns the chosen path, or nothing when the user
 * cancels.
 */
#include "common/ui/QtFileChooser.h"

#include <QFileDialog>

QStringList CQtFileChooser::NameFilters(const FileDialogRequest& request)
{
    QStringList filters;
    for (const auto& [text, patterns] : request.filters) {
        QString spaced = patterns;
        spaced.replace(u';', u' ');
        // Qt reads the patterns from the parentheses, separated by spaces: "Logs" with
        // "*.log;*.txt" becomes "Logs (*.log *.txt)". A text that already ends in ")" is kept, so
        // its own parentheses have to hold the patterns.
        filters << (text.endsWith(u')') ? text : text + QStringLiteral(" (") + spaced + u')');
    }
    return filters;
}

std::optional<QString> CQtFileChooser::ChooseFile(const FileDialogRequest& request)
{
    QFileDialog dialog(m_parent);
    const bool save = request.kind == FileDialogRequest::Kind::Save;
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving may name a file that does not exist yet; opening may not.
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.overwritePrompt);
    dialog.setDefaultSuffix(request.defaultExtension);
    if (!request.title.isEmpty())
        dialog.setWindowTitle(request.title);
    dialog.setNameFilters(NameFilters(request));
    if (!request.initialName.isEmpty())
        dialog.selectFile(request.initialName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().front();
}
