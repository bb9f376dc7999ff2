// The script file dialog: its proposed name, filter and the remembered path.

#include "app/service/ScriptFileDialog.h"

#include "common/FileChooser.h"
#include "common/StringTools.h"
#include "common/Utf8.h"
#include "model/Device.h"
#include "platform/Profile.h"

namespace {

const QString kSection = QStringLiteral("Settings");
const QString kPathKey = QStringLiteral("TelrunPathName");

// Up to and including the last separator; the name part of a path is the file's own.
QString FolderPart(const QString& path)
{
    const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return cut < 0 ? QString() : path.left(cut + 1);
}

// The device's texts come from the relay: they make one file name and never a path.
void RemoveSeparators(std::string& name)
{
    std::erase_if(name, [](char c) { return c == '/' || c == '\\' || c == '\r' || c == '\n' || c == '\0'; });
}

} // namespace

QString CScriptFileDialog::ProposedName(const QString& documentPath, const CDevice& device)
{
    std::string name = Utf16ToUtf8(device.GetDeviceType()) + "-" + Utf16ToUtf8(device.GetSerialNumber().GetText()) +
                       ".run";
    RemoveBlanks(name);
    RemoveSeparators(name);
    return FolderPart(documentPath) + QString::fromStdString(name);
}

std::optional<QString> CScriptFileDialog::Choose(IFileChooser& chooser, Mode mode, const QString& documentPath,
                                                 const CDevice& device, platform::CProfile* profile)
{
    const QString remembered = profile != nullptr ? profile->GetString(kSection, kPathKey) : QString();
    FileDialogRequest request;
    request.kind = mode == kSave ? FileDialogRequest::Kind::Save : FileDialogRequest::Kind::Open;
    request.initialName = mode == kOpen && !remembered.isEmpty() ? remembered : ProposedName(documentPath, device);
    request.defaultExtension = QStringLiteral("run");
    request.filters = {{QStringLiteral("Telrun Files (*.run)"), QStringLiteral("*.run")},
                       {QStringLiteral("All Files (*.*)"), QStringLiteral("*.*")}};
    request.overwritePrompt = true;
    std::optional<QString> chosen = chooser.ChooseFile(request);
    if (chosen && profile != nullptr)
        profile->WriteString(kSection, kPathKey, *chosen);
    return chosen;
}
