/*
 * Builds the Open dialog's request and decides by file kind whether an opened file's path becomes
 * the document's own.
 */
#include "app/document/FileOpenCommand.h"

#include "common/FileChooser.h"
#include "app/document/FileKind.h"

FileDialogRequest CFileOpenCommand::OpenRequest()
{
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Open;
    request.overwritePrompt = true;
    // The first filter leaves out run, zef and zlf, the kinds that IsDeviceJob names; they appear
    // only under the last one.
    request.filters = {
        {QStringLiteral("All Relay Files"), QStringLiteral("*.zf2;*.mxs;*.log;*.cfg;*.zrc;*.dri")},
        {QStringLiteral("Document Files (*.zf2)"), QStringLiteral("*.zf2")},
        {QStringLiteral("Old Document Files (*.mxs)"), QStringLiteral("*.mxs")},
        {QStringLiteral("Log Files (*.log)"), QStringLiteral("*.log")},
        {QStringLiteral("COMTRADE Files (*.cfg)"), QStringLiteral("*.cfg")},
        {QStringLiteral("Record Files (*.zrc)"), QStringLiteral("*.zrc")},
        {QStringLiteral("Raw Record Files (*.dri)"), QStringLiteral("*.dri")},
        {QStringLiteral("All Files (*.*)"), QStringLiteral("*.*")},
    };
    return request;
}

bool CFileOpenCommand::TakesDocumentPath(const QString& path, bool opened)
{
    const FileKind kind = FileKindOf(path);
    // An opened "a.mxs" is of kind Other and is taken; "a.log" is refused even when opened is
    // true.
    return opened && (kind == FileKind::SettingsDocument || kind == FileKind::Other);
}
