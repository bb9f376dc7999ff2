/*
 * Runs each menu command from the file dialog to the closing message box. The file is chosen first
 * and the options second, and a cancel at either step returns before anything is converted or
 * reported. A converter lives for one command only. Import builds it after both dialogs, while
 * export needs it earlier, because the option dialog has to know what the device offers.
 */
#include "xrio/XRioCommands.h"

#include "common/FileChooser.h"
#include "common/Host.h"
#include "common/ProgramContext.h"
#include "xrio/XRioConverter.h"
#include "xrio/XRioExportDlg.h"
#include "xrio/XRioImportDlg.h"

#include <optional>

namespace {

FileDialogRequest XRioFileRequest(FileDialogRequest::Kind kind)
{
    FileDialogRequest request;
    request.kind = kind;
    request.defaultExtension = QStringLiteral("xrio");
    request.filters = {{QStringLiteral("XRio Files (*.xrio)"), QStringLiteral("*.xrio")}};
    // An existing file is replaced without a question.
    request.overwritePrompt = false;
    return request;
}

XRioCommandOutcome Report(bool ok, const std::string& success, const char* failure)
{
    std::string caption = ProgramContext::Current().programName;
    if (caption.empty())
        caption = "Zoltcfg";
    if (ok)
        IHost::Current().ShowSystemMessage(success, caption, SystemIcon::Information);
    else
        IHost::Current().ShowSystemMessage(failure, caption, SystemIcon::None);
    return ok ? XRioCommandOutcome::Succeeded : XRioCommandOutcome::Failed;
}

} // namespace

std::string XRioImportSuccessText(const std::vector<std::string>& clamped)
{
    // With "Io_min_Z1e" as the only clamped name, the text is the success line, a blank line, the
    // heading and then that name on its own line.
    std::string text = kXRioImportSucceeded;
    if (clamped.empty())
        return text;
    text += "\n\nSet to the nearest limit of their range:";
    for (const std::string& name : clamped)
        text += "\n" + name;
    return text;
}

XRioCommandOutcome RunXRioImport(IFileChooser& chooser, CXRioImportDlg& dialog)
{
    const std::optional<QString> path = chooser.ChooseFile(XRioFileRequest(FileDialogRequest::Kind::Open));
    if (!path)
        return XRioCommandOutcome::Cancelled;
    if (dialog.DoModal() != CDialogModel::kIdOk)
        return XRioCommandOutcome::Cancelled;
    CXRioConverter converter;
    // Stays a statement of its own: the import fills the clamped list that the next line reads,
    // and the arguments of one call have no fixed order of evaluation.
    const bool ok = converter.ImportFile(path->toStdString(), dialog.IoMin(), dialog.Primary());
    return Report(ok, XRioImportSuccessText(converter.ClampedParams()), kXRioImportFailed);
}

XRioCommandOutcome RunXRioExport(IFileChooser& chooser, CXRioExportDlg& dialog)
{
    const std::optional<QString> path = chooser.ChooseFile(XRioFileRequest(FileDialogRequest::Kind::Save));
    if (!path)
        return XRioCommandOutcome::Cancelled;
    CXRioConverter converter;
    // Has to come before DoModal, so that the dialog opens with the groups already matched to the
    // device.
    dialog.EnableDifferentialGroup(converter.HasDifferential());
    dialog.EnableDistanceGroup(converter.HasDistance());
    if (dialog.DoModal() != CDialogModel::kIdOk)
        return XRioCommandOutcome::Cancelled;
    const bool ok = converter.ExportFile(path->toStdString(), dialog.DistanceOptions(), dialog.DifferentialOptions());
    return Report(ok, kXRioExportSucceeded, kXRioExportFailed);
}
