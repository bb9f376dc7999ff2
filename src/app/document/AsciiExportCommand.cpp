// The ASCII export's file dialog and the writing of the report.

#include "app/document/AsciiExportCommand.h"

#include "common/FileChooser.h"
#include "app/document/WholeFile.h"
#include "model/Device.h"


#include <string>

CAsciiExportCommand::Outcome CAsciiExportCommand::Run(IFileChooser& chooser, CDevice& device)
{
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Save;
    request.defaultExtension = QStringLiteral("txt");
    request.filters = {{QStringLiteral("TEXT FILE (*.txt)"), QStringLiteral("*.txt")}};
    request.overwritePrompt = true;
    const std::optional<QString> path = chooser.ChooseFile(request);
    // A path of one character or none counts as not chosen, just like a cancelled dialog.
    if (!path || path->size() <= 1)
        return Outcome::NotChosen;
    // The report is built whole in memory first, so the chosen file is not touched until its full
    // text exists.
    std::string report;
    device.ExportAscii(report);
    if (!WriteWholeFile(*path, report))
        return Outcome::WriteFailed;
    return Outcome::Written;
}
