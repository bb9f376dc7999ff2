/*
 * Runs the device maintenance commands, from a frame command's id to the closed or kept progress
 * window. RegisterMaintenanceCommands binds each row of the command table to RunCommand, which
 * passes the row to RunFramed; database restore, language update and firmware update get handlers
 * of their own. A local CMaintenanceRun holds loader, port and lock for one command, and its
 * destructor gives them up on each way out. Loader calls report success as 1, which EndProgress
 * turns into a closed or a kept window. That window comes from the frame and is shared by the
 * commands, so ShowProgress resets it before each use.
 */
#include "app/maintenance/MaintenanceCommands.h"

#include "app/connection/DeviceConnection.h"
#include "app/frame/FrameCommands.h"
#include "app/frame/MainFrame.h"
#include "app/maintenance/MaintenanceRun.h"
#include "comm/ComPort.h"
#include "common/Host.h"
#include "common/MessageCatalog.h"
#include "common/ProgramContext.h"
#include "common/ProgressLogDlg.h"
#include "loader/FirmwareLoader.h"
#include "loader/LoaderProtocol.h"
#include "shell/ProgramCommandLine.h"

#include <QDir>

using namespace Maintenance;

namespace {

// Progress operation numbers for two commands that run outside the table; the table's rows carry
// theirs in the `operation` field.
constexpr int kRestoringDatabase = 23;
constexpr int kSendingLanguage = 25;
constexpr int kModeTries = 3;
constexpr std::size_t kItemReplySize = 252;

bool Production() { return IProgramCommandLine::Current().IsProductionMode(); }

// One component of a file name from the relay's texts: separators and control characters become
// '_', so that the name stays in the work folder.
std::string SafeNamePart(std::string text)
{
    // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would otherwise be
    // negative, count as below 0x20 and be replaced.
    for (char& c : text) {
        if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20)
            c = '_';
    }
    // Empty text and text made only of dots, such as "..", both end as "_", so the part is never
    // empty or a folder reference.
    if (text.find_first_not_of('.') == std::string::npos)
        text.assign(1, '_');
    return text;
}

} // namespace

// Only references are kept, so the frame and its progress window must outlive this object.
CMaintenanceCommands::CMaintenanceCommands(CMainFrame& frame) : m_frame(frame), m_progress(frame.Progress()) {}

int CMaintenanceCommands::AskYes(int code) const
{
    return IHost::Current().AskMessage(code, 0, {}) == kResultYes;
}

// A frame without a chooser gives the same empty result as a cancelled dialog, so callers end the
// command in both cases.
std::optional<QString> CMaintenanceCommands::ChooseFile(FileKind kind, const QString& initial)
{
    IFileChooser* chooser = m_frame.FileChooser();
    return chooser != nullptr ? chooser->ChooseFile(FileRequest(kind, initial)) : std::nullopt;
}

void CMaintenanceCommands::ShowProgress(int operation, CComPort& port)
{
    // A window kept open by an earlier command, for instance under EndRule::Keep, may still be
    // there; it goes first, so that the new operation starts with one window and an empty log.
    if (m_progress.IsCreated())
        m_progress.DestroyWindow();
    m_progress.Create();
    m_progress.SetLanguage(m_frame.Language());
    m_progress.EnableStop(true);
    m_progress.ClearLog();
    std::string name;
    port.GetPortName(name);
    m_progress.SetOperation(operation, name);
}

void CMaintenanceCommands::EndProgress(const Command& command, bool succeeded)
{
    // The window goes before the message is asked; a message code of 0 closes without one.
    const auto close = [&] {
        m_progress.DestroyWindow();
        if (command.successMessage != 0)
            IHost::Current().AskMessage(command.successMessage, 0, {});
    };
    switch (command.end) {
    // This rule shows no message even on success; the rows that use it have successMessage 0.
    case EndRule::Close:
        m_progress.DestroyWindow();
        break;
    case EndRule::CloseOrKeep:
        if (succeeded)
            close();
        else
            m_progress.EnableClose(true);
        break;
    case EndRule::Keep:
        m_progress.EnableClose(true);
        break;
    case EndRule::KeepThenClose:
        m_progress.EnableClose(true);
        if (succeeded)
            close();
        break;
    }
}

// Maps a command id to its loader call. An id without a case yields 0, which RunFramed takes as
// failure, so a new table row needs a case here as well. An operation set through SetOperation
// replaces the whole switch, including the SaveLog step.
int CMaintenanceCommands::RunOperation(uint32_t id, CFirmwareLoader& loader, CComPort& port,
                                       CProgressLogDlg& progress, const QString& file) const
{
    if (m_operation)
        return m_operation(id, loader, port, progress, file);
    switch (id) {
    case FrameCmd::kBackupDb:
        return loader.BackupDatabase(port, &progress);
    case FrameCmd::kEditBootHeader:
        return loader.EditBootHeader(port, true, -1, {}, {}, Production(), &progress);
    case FrameCmd::kUpdateDefaults:
        return loader.StoreDefaults(port, &progress);
    case FrameCmd::kFlashDump:
        return loader.DumpMemory(port, &progress);
    case FrameCmd::kEraseExternalFlash:
    case FrameCmd::kEraseInternalFlash:
        return loader.EraseWholeFlash(port, &progress, id == FrameCmd::kEraseExternalFlash);
    case FrameCmd::kUpdateBootCode:
    case FrameCmd::kFlashInfo: {
        const int result = id == FrameCmd::kUpdateBootCode ? loader.UpdateBootCode(&port, &progress)
                                                           : loader.ReportFlashInfo(&port, &progress);
        // SaveLog runs whatever the result, and its own outcome doesn't change what is returned.
        loader.SaveLog(&progress, false);
        return result;
    }
    case FrameCmd::kSendFont:
    case FrameCmd::kSendFile:
        return loader.SendFlashFile(port, &progress, id == FrameCmd::kSendFile, file);
    case FrameCmd::kGetFiles:
        return loader.GetFlashFiles(port, &progress);
    case FrameCmd::kRemoveLanguagePackets:
        return loader.RemoveFlashObjects(port, &progress);
    default:
        return 0;
    }
}

// An id with no row, such as kRestoreDb, gives false just as a command that ended early does.
bool CMaintenanceCommands::RunCommand(uint32_t id)
{
    const Command* command = FindCommand(id);
    return command != nullptr && RunFramed(*command);
}

// Runs one table row. False means that the question, the file dialog or the port ended it; true
// means only that it got past these, even if the load, the lock or the operation then failed. The
// lambdas are the steps, and the row's StepOrder decides their sequence. Each return destroys
// `run`, so a port opened before a declined question is closed again.
bool CMaintenanceCommands::RunFramed(const Command& command)
{
    // Among the table's commands, kUpdateDefaults alone gets a loader without a work folder set.
    CMaintenanceRun run(m_frame, command.id != FrameCmd::kUpdateDefaults);
    std::optional<QString> chosen;
    const auto ask = [&] { return command.confirm == 0 || AskYes(command.confirm); };
    const auto choose = [&] {
        if (command.file == FileKind::None)
            return true;
        chosen = ChooseFile(command.file, InitialFile(command.file));
        return chosen.has_value();
    };
    const auto open = [&] { return run.OpenPort(command.port); };
    const auto load = [&] {
        if (command.loaderFile == LoaderFile::None)
            return true;
        // The result is ignored, so a missing or unloadable Loader.zef doesn't stop kSendFont or
        // kSendFile.
        if (command.loaderFile == LoaderFile::LoaderWhenFound) {
            run.LoadLoaderFile();
            return true;
        }
        const bool loaded = command.loaderFile == LoaderFile::Loader ? run.LoadLoaderFile() : run.LoadFile(*chosen);
        // Stored as soon as the file loads, so a busy port or a failed transfer afterwards still
        // leaves the next dialog starting at this file. Of the table's rows only kUpdateBootCode
        // stores here, as it alone loads the chosen file.
        if (loaded && command.loaderFile == LoaderFile::Chosen && RemembersOnLoad(command.file) &&
            PathValueName(command.file) != nullptr)
            SetLastFolder(*chosen, PathValueName(command.file));
        return loaded;
    };
    const auto lock = [&] { return run.Lock(command.lockMs); };
    bool ready = false;
    switch (command.order) {
    case StepOrder::AskFirst:
        if (!ask() || !choose() || !open())
            return false;
        ready = load() && lock();
        break;
    case StepOrder::PortFirst:
        if (!open() || !ask() || !choose())
            return false;
        ready = load() && lock();
        break;
    case StepOrder::LockBeforeFile:
        if (!ask() || !open())
            return false;
        // The lock comes first, so a busy port costs no file load. `choose` isn't called in this
        // order, so a row using it must not have LoaderFile::Chosen, whose load step dereferences
        // `chosen`.
        ready = lock() && load();
        break;
    }
    if (ready) {
        ShowProgress(command.operation, *run.Port());
        const bool succeeded =
            RunOperation(command.id, run.Loader(), *run.Port(), m_progress, chosen.value_or(QString())) == 1;
        // The other half of the remembering rule: kSendFile's path is stored only after the
        // transfer returned 1. The value name isn't tested for null here, so a kind for which
        // RemembersOnLoad is false must have one.
        if (succeeded && chosen && !RemembersOnLoad(command.file))
            SetLastFolder(*chosen, PathValueName(command.file));
        EndProgress(command, succeeded);
    }
    return true;
}

// Called with the port open and locked, since it queries the relay. The mode check and both item
// reads must succeed in turn; otherwise the wildcard name stays. For type "AB 1" and serial "42"
// the text grows to "AB 1-000042.ws" and ends as "AB_1-000042.ws" in the work folder.
QString CMaintenanceCommands::RestoreFileName(CFirmwareLoader& loader, CComPort& port)
{
    QString name = QStringLiteral("*.ws");
    std::string type;
    std::string serial;
    if (loader.QueryRunningMode(port, nullptr, nullptr, kModeTries) == kModeFirmware &&
        port.GetItem("DeviceType", type, kItemReplySize, nullptr) != 0 &&
        port.GetItem("SerNo", serial, kItemReplySize, nullptr) != 0) {
        // strtol gives 0 for text that doesn't start with a number, so such a serial also falls
        // back to "*.ws".
        const long number = std::strtol(serial.c_str(), nullptr, 10);
        // A relay without a serial number gets no name that another such relay would share.
        if (number > 0) {
            // %06ld pads to six digits but doesn't cut longer numbers; 24 bytes hold the 19 digits
            // of the largest 64-bit long and the terminator.
            char digits[24];
            std::snprintf(digits, sizeof digits, "%06ld", number);
            std::string text = SafeNamePart(type);
            text.push_back('-');
            text.append(digits);
            text.append(".ws");
            const std::size_t blank = text.find(' ');
            if (blank != std::string::npos)
                text[blank] = '_';
            name = QString::fromStdString(text);
        }
    }
    return QDir(GetTempPathSetting()).filePath(name);
}

// Follows RunFramed's return rule: false when the port, the question or the file dialog ended it,
// true for a failed lock or load. The suggested file name comes from the relay, so the port must
// be open and locked before the dialog appears.
bool CMaintenanceCommands::RestoreDeviceDb()
{
    CMaintenanceRun run(m_frame, true);
    if (!run.OpenPort(PortWay::Service1))
        return false;
    if (!run.Lock(kLongLockMs))
        return true;
    const QString initial = RestoreFileName(run.Loader(), *run.Port());
    if (!AskYes(kMsgDeviceReboot))
        return false;
    FileDialogRequest request;
    request.initialName = initial;
    request.defaultExtension = QStringLiteral("zef");
    request.filters = {{QStringLiteral("ZOLT Database File new (*.ws)"), QStringLiteral("*.ws")},
                       {QStringLiteral("ZOLT Database File old (*.sdb)"), QStringLiteral("*.sdb")}};
    IFileChooser* chooser = m_frame.FileChooser();
    const std::optional<QString> path = chooser != nullptr ? chooser->ChooseFile(request) : std::nullopt;
    if (!path)
        return false;
    // Built only for EndProgress, which reads `end` and `successMessage`; the other fields steer
    // nothing here.
    const Command restore{FrameCmd::kRestoreDb, kMsgDeviceReboot, PortWay::Service1, LoaderFile::Chosen,
                          FileKind::None, kLongLockMs, kRestoringDatabase, EndRule::CloseOrKeep,
                          kMsgDatabaseRestored, StepOrder::PortFirst};
    int result = 0;
    // The text form by its name's last two characters, as typed; anything else is an image.
    if (path->endsWith(QStringLiteral("ws"), Qt::CaseSensitive)) {
        ShowProgress(kRestoringDatabase, *run.Port());
        result = run.Loader().RestoreDatabaseText(*run.Port(), &*path, &m_progress, nullptr);
    } else {
        // Only the image form goes through LoadFile; the text form hands its path straight to the
        // restore call. "relay.WS" lands here too, as the suffix test is case-sensitive. A failed
        // load returns before a progress window exists.
        if (!run.LoadFile(*path))
            return true;
        ShowProgress(kRestoringDatabase, *run.Port());
        result = run.Loader().RestoreDatabaseImage(*run.Port(), &m_progress);
    }
    EndProgress(restore, result == 1);
    return true;
}

// True also covers a failed load, lock or transfer; only a declined question, a cancelled dialog
// or a port that could not be had gives false.
bool CMaintenanceCommands::UpdateLanguage(CComPort* port, const QString& path)
{
    return SendLanguageFile(port, path) != kLanguageEndedEarly;
}

// With a caller's port, `run` neither opens nor locks one, so its destructor leaves that port
// connected and locked.
int CMaintenanceCommands::SendLanguageFile(CComPort* port, const QString& path)
{
    QString file = path;
    if (path.isEmpty()) {
        if (!AskYes(kMsgFirmwareUpdateWarning))
            return kLanguageEndedEarly;
        const std::optional<QString> chosen = ChooseFile(FileKind::Language, InitialFile(FileKind::Language));
        if (!chosen)
            return kLanguageEndedEarly;
        file = *chosen;
    }
    CMaintenanceRun run(m_frame, true);
    if (port == nullptr && !run.OpenPort(PortWay::Raw))
        return kLanguageEndedEarly;
    if (!run.LoadFile(file))
        return 0;
    // Comes after the load and before the lock, so a file that loads is remembered even when the
    // port is busy.
    SetLastFolder(file, "Language");
    if (port == nullptr && !run.Lock(kShortLockMs))
        return 0;
    CComPort& target = port != nullptr ? *port : *run.Port();
    ShowProgress(kSendingLanguage, target);
    const int result = m_sendLanguage ? m_sendLanguage(run.Loader(), target, m_progress, Production())
                                      : run.Loader().SendLanguagePacket(target, &m_progress, Production());
    // Close is enabled whatever the result. Only a success with a file chosen in the dialog closes
    // the window here; when the path was passed in, it stays open.
    m_progress.EnableClose(true);
    if (result == 1 && path.isEmpty()) {
        m_progress.DestroyWindow();
        IHost::Current().AskMessage(kMsgLanguageUpdated, 0, {});
    }
    return result == 1 ? 1 : 0;
}

// The handlers keep a raw pointer to `commands`, which must therefore outlive them. The bool
// results are dropped.
void RegisterMaintenanceCommands(CFrameCommandHandlers& handlers, CMaintenanceCommands& commands)
{
    CMaintenanceCommands* c = &commands;
    for (const Command& command : CommandTable()) {
        const uint32_t id = command.id;
        handlers.Register(id, [c, id] { c->RunCommand(id); });
    }
    // These three have no table row, so RunCommand would return false for their ids.
    handlers.Register(FrameCmd::kRestoreDb, [c] { c->RestoreDeviceDb(); });
    handlers.Register(FrameCmd::kUpdateLanguage, [c] { c->UpdateLanguage(nullptr, {}); });
    handlers.Register(FrameCmd::kUpdateFirmware, [c] { c->OnUpdateFirmware(); });
}
