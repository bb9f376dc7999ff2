/*
 * Carries out the language file commands and binds them to the frame. Dumping the database texts
 * needs a port, opened for the purpose if necessary, and holds its lock from the name proposal to
 * the last write. The two packet commands use no port here: they collect file paths from dialogs,
 * pass them to CLanguagePacketTool and show the text it returns. Cancelling a dialog ends a
 * command without output.
 */
#include "app/service/LanguageCommands.h"

#include "app/connection/DeviceConnection.h"
#include "app/document/Morvex3Doc.h"
#include "app/frame/FrameCommands.h"
#include "app/frame/MainFrame.h"
#include "comm/ComPort.h"
#include "common/FileChooser.h"
#include "common/Host.h"
#include "common/MessageCatalog.h"
#include "common/ProgramContext.h"
#include "common/ProgressLogDlg.h"
#include "loader/DbTextDump.h"
#include "loader/LanguagePacketDlg.h"
#include "loader/LanguagePacketTool.h"
#include "platform/SingleLock.h"

#include <QFile>

namespace {

constexpr uint32_t kDumpLockWaitMs = 15000;
constexpr std::size_t kItemReadSize = 252;

void ShowPlainMessage(const std::string& text)
{
    IHost::Current().ShowSystemMessage(text, ProgramContext::Current().programName, SystemIcon::None);
}

// Without a chooser the result is the same as a cancelled dialog, so callers have one case to
// handle.
std::optional<QString> Choose(IFileChooser* chooser, FileDialogRequest request)
{
    return chooser != nullptr ? chooser->ChooseFile(request) : std::nullopt;
}

const std::pair<QString, QString> kZlfFilter{QStringLiteral("ZOLT Language File (*.zlf)"), QStringLiteral("*.zlf")};
const std::pair<QString, QString> kAllFilter{QStringLiteral("All Files (*.*)"), QStringLiteral("*.*")};

} // namespace

// The document and progress window are kept as references taken from the frame, so the frame must
// outlive this object.
CLanguageCommands::CLanguageCommands(CMainFrame& frame)
    : m_frame(frame), m_document(frame.Document()), m_progress(frame.Progress())
{
}

void CLanguageCommands::ReadDbTextsToFile(bool englishOnly)
{
    bool openedHere = false;
    CComPort* port = m_frame.Connection().OpenPortForService(openedHere, kServicePortMode);
    if (port == nullptr)
        return;
    {
        // The inner block releases the port lock before the disconnection below.
        platform::CSingleLock lock(&port->PortLock());
        if (!m_frame.Connection().WaitForPortLock(*port, lock, openedHere, kDumpLockWaitMs))
            return;
        std::string version;
        std::string language;
        FileDialogRequest request;
        request.kind = FileDialogRequest::Kind::Save;
        request.defaultExtension = QStringLiteral("txt");
        request.filters = {{QStringLiteral("Raw Language Files (*.txt)"), QStringLiteral("*.txt")}};
        request.overwritePrompt = true;
        // Both reads must succeed for a name to be proposed; otherwise, or when none can be
        // formed, the dialog opens with an empty name.
        if (port->GetItem("PrgVersion", version, kItemReadSize, nullptr) != 0 &&
            port->GetItem("ExtLan", language, kItemReadSize, nullptr) != 0)
            request.initialName = CDbTextDump::InitialFileName(GetTempPathSetting(), language, version).value_or(QString());
        const std::optional<QString> path = Choose(m_frame.FileChooser(), request);
        QFile file(path.value_or(QString()));
        // The path is tested first: after a cancelled dialog the file has an empty name and must
        // not be opened. An existing file is emptied, which the overwrite prompt has asked about.
        if (path && file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            m_progress.Create();
            m_progress.ClearLog();
            std::string name;
            port->GetPortName(name);
            m_progress.SetOperation(kReadingDbTextsOperation, name);
            CDbTextDump::Run(*port, &m_progress, file, englishOnly);
            file.close();
        }
    }
    if (openedHere)
        m_frame.Connection().DisconnectDevice();
}

void CLanguageCommands::OnConvertAsciiToLanguagePacket()
{
    CLanguagePacketDlg dialog(m_frame.FileChooser());
    if (dialog.DoModal() != CDialogModel::kIdOk)
        return;
    // The order is the temporary path, the firmware file and the packet file, as in
    // OnGenerateLanguagePacket. The dialog hands over its entries through static getters, so they
    // are read only after OK.
    const CLanguagePacketTool::Files files{GetTempPathSetting(), CLanguagePacketDlg::GetLastZefFile(),
                                           CLanguagePacketDlg::GetLastZlfFile()};
    ShowPlainMessage(CLanguagePacketTool::ConvertTextFile(files, CLanguagePacketDlg::GetLastTxtFile(),
                                                          CLanguagePacketDlg::GetZlfFileVersion(),
                                                          CLanguagePacketDlg::GetZlfFileLanguage()));
}

// Takes the texts from the device model in the document, so it does nothing when there is none.
void CLanguageCommands::OnGenerateLanguagePacket()
{
    const CDevice* device = m_document.GetDevice();
    if (device == nullptr)
        return;
    // The answer is not used: the message informs, and the command goes on to the file dialogs
    // either way.
    IHost::Current().AskMessage(kMsgBootLoaderNeeded, 0, {});
    FileDialogRequest firmware;
    firmware.defaultExtension = QStringLiteral("zef");
    // A language file can be picked as the source as well as a firmware file.
    firmware.filters = {{QStringLiteral("ZOLT Firmware File (*.zef)"), QStringLiteral("*.zef")}, kZlfFilter, kAllFilter};
    const std::optional<QString> firmwarePath = Choose(m_frame.FileChooser(), firmware);
    if (!firmwarePath)
        return;
    FileDialogRequest packet;
    packet.kind = FileDialogRequest::Kind::Save;
    packet.defaultExtension = QStringLiteral("zlf");
    packet.filters = {kZlfFilter, kAllFilter};
    packet.overwritePrompt = true;
    // Both paths are chosen before the tool runs, so cancelling this second dialog leaves nothing
    // half written.
    const std::optional<QString> packetPath = Choose(m_frame.FileChooser(), packet);
    if (!packetPath)
        return;
    ShowPlainMessage(CLanguagePacketTool::GenerateFromDevice({GetTempPathSetting(), *firmwarePath, *packetPath}, *device));
}

void RegisterLanguageCommands(CFrameCommandHandlers& handlers, CLanguageCommands& commands)
{
    using namespace FrameCmd;
    // The handlers capture this pointer by value, so the commands object must live as long as they
    // can be called.
    CLanguageCommands* c = &commands;
    handlers.Register(kReadAllDbTexts, [c] { c->OnReadAllDbTexts(); });
    handlers.Register(kReadEnglishDbTexts, [c] { c->OnReadEnglishDbTexts(); });
    handlers.Register(kConvertLanguagePacket, [c] { c->OnConvertAsciiToLanguagePacket(); });
    handlers.Register(kGenerateLanguagePacket, [c] { c->OnGenerateLanguagePacket(); });
}
