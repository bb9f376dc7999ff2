/*
 * Describes the maintenance commands as data and supplies what their file dialogs need. A caller
 * finds a row by id and reads from it the file kind, lock time, step order and end rule. For a
 * file kind, InitialFile gives the dialog's starting point, FileRequest its filters, and
 * SetLastFolder stores the choice for the next time. PathValueName links these, since a kind
 * without a value name has no stored path.
 */
#include "app/maintenance/MaintenanceTable.h"

#include "app/frame/FrameCommands.h"
#include "common/MessageCatalog.h"
#include "common/ProgramContext.h"
#include "platform/Profile.h"
#include "platform/ProgramFiles.h"

#include <QDir>

#include <algorithm>
#include <array>

namespace Maintenance {

namespace {

using FrameCmd::kBackupDb;
using FrameCmd::kEditBootHeader;
using FrameCmd::kEraseExternalFlash;
using FrameCmd::kEraseInternalFlash;
using FrameCmd::kFlashDump;
using FrameCmd::kFlashInfo;
using FrameCmd::kGetFiles;
using FrameCmd::kRemoveLanguagePackets;
using FrameCmd::kSendFile;
using FrameCmd::kSendFont;
using FrameCmd::kUpdateBootCode;
using FrameCmd::kUpdateDefaults;

// Restore Device DB, Update Language and Update Firmware run steps of their own around the same
// parts; the rest are rows.
constexpr std::array kCommands{
    Command{kBackupDb, kMsgDeviceReboot, PortWay::Service2, LoaderFile::Loader, FileKind::None, kLongLockMs, 24,
            EndRule::CloseOrKeep, kMsgDatabaseBackedUp, StepOrder::PortFirst},
    Command{kEditBootHeader, kMsgDeviceReboot, PortWay::Service1, LoaderFile::Loader, FileKind::None, kLongLockMs,
            44, EndRule::CloseOrKeep, kMsgBootCodeUpdated, StepOrder::PortFirst},
    Command{kUpdateDefaults, kMsgDeviceReboot, PortWay::Service2, LoaderFile::Loader, FileKind::None, kLongLockMs,
            29, EndRule::CloseOrKeep, 0, StepOrder::PortFirst},
    Command{kFlashDump, kMsgFirmwareUpdateWarning, PortWay::Raw, LoaderFile::Loader, FileKind::None, kShortLockMs,
            36, EndRule::Close, 0, StepOrder::AskFirst},
    Command{kEraseExternalFlash, kMsgFlashErase, PortWay::Raw, LoaderFile::Loader, FileKind::None, kShortLockMs, 37,
            EndRule::Close, 0, StepOrder::AskFirst},
    Command{kEraseInternalFlash, kMsgFlashErase, PortWay::Raw, LoaderFile::Loader, FileKind::None, kShortLockMs, 37,
            EndRule::Close, 0, StepOrder::AskFirst},
    Command{kUpdateBootCode, kMsgDeviceReboot, PortWay::Service1, LoaderFile::Chosen, FileKind::BootCode, kLongLockMs,
            26, EndRule::CloseOrKeep, kMsgBootCodeUpdated, StepOrder::PortFirst},
    Command{kFlashInfo, 0, PortWay::Raw, LoaderFile::Loader, FileKind::None, kShortLockMs, 43, EndRule::Keep, 0,
            StepOrder::AskFirst},
    Command{kSendFont, kMsgFirmwareUpdateWarning, PortWay::Raw, LoaderFile::LoaderWhenFound, FileKind::Font, kShortLockMs, 38,
            EndRule::CloseOrKeep, 0, StepOrder::AskFirst},
    Command{kSendFile, kMsgFirmwareUpdateWarning, PortWay::Raw, LoaderFile::LoaderWhenFound, FileKind::BinaryFile, kShortLockMs,
            40, EndRule::CloseOrKeep, 0, StepOrder::AskFirst},
    Command{kGetFiles, kMsgFirmwareUpdateWarning, PortWay::Raw, LoaderFile::Loader, FileKind::None, kShortLockMs, 41,
            EndRule::CloseOrKeep, 0, StepOrder::LockBeforeFile},
    Command{kRemoveLanguagePackets, kMsgFirmwareUpdateWarning, PortWay::Raw, LoaderFile::Loader, FileKind::None,
            kShortLockMs, 39, EndRule::Close, 0, StepOrder::AskFirst},
};

// Reading and writing share this section name, so a path written by SetLastFolder is the one
// GetLastFolder finds.
const QString kSection = QStringLiteral("Path");

std::pair<QString, QString> Filter(const char* text, const char* pattern)
{
    return {QString::fromLatin1(text), QString::fromLatin1(pattern)};
}

} // namespace

// The span views a constant with static storage, so it and FindCommand's pointers stay valid for
// the whole run.
std::span<const Command> CommandTable() { return kCommands; }

// Linear search in which the first match wins, so a second row with the same id would never be
// found. Null means the id has no row, as for kRestoreDb.
const Command* FindCommand(uint32_t id)
{
    const auto it = std::find_if(kCommands.begin(), kCommands.end(), [id](const Command& c) { return c.id == id; });
    return it != kCommands.end() ? &*it : nullptr;
}

// Each kind but None adds filters and a default extension to the starting name. Boot code and
// firmware offer only *.zef, while language, font and binary files can also be picked from all
// files.
FileDialogRequest FileRequest(FileKind kind, const QString& initialName)
{
    FileDialogRequest request;
    request.initialName = initialName;
    const auto all = Filter("All Files (*.*)", "*.*");
    switch (kind) {
    case FileKind::BootCode:
        request.filters = {Filter("ZOLT Boot Code File (*.zef)", "*.zef")};
        request.defaultExtension = QStringLiteral("zef");
        break;
    case FileKind::Language:
        request.filters = {Filter("ZOLT Language File (*.zlf)", "*.zlf"), all};
        request.defaultExtension = QStringLiteral("zlf");
        break;
    case FileKind::Font:
        request.filters = {Filter("Font Bitmap File (*.zff)", "*.zff"), all};
        request.defaultExtension = QStringLiteral("zff");
        break;
    case FileKind::BinaryFile:
        request.filters = {all};
        request.defaultExtension = QStringLiteral("*.*");
        break;
    case FileKind::Firmware:
        request.filters = {Filter("ZOLT Firmware File (*.zef)", "*.zef")};
        request.defaultExtension = QStringLiteral("zef");
        break;
    case FileKind::None:
        break;
    }
    return request;
}

// Null for Font and None, so test the result before using it as a value name. Font choices are
// therefore not stored.
const char* PathValueName(FileKind kind)
{
    switch (kind) {
    case FileKind::BootCode:
        return "BootCode";
    case FileKind::Language:
        return "Language";
    case FileKind::BinaryFile:
        return "BinaryFile";
    case FileKind::Firmware:
        return "Firmware";
    case FileKind::Font:
    case FileKind::None:
        break;
    }
    return nullptr;
}

QString InitialFile(FileKind kind)
{
    // Handled before the value lookup, since fonts have no stored path. filePath adds no trailing
    // separator, so '/' is appended to make the result read as a folder instead of a file called
    // "Fonts".
    if (kind == FileKind::Font)
        return QDir(platform::CProgramFiles::ProgramFolder()).filePath(QStringLiteral("Fonts")) + QLatin1Char('/');
    const char* value = PathValueName(kind);
    // BootCode, for example, gets its stored path or, without one, the work folder through
    // GetLastFolder; the last branch serves None.
    return value != nullptr ? GetLastFolder(value) : GetTempPathSetting();
}

// The load step of kSendFile loads at most Loader.zef, so its success proves nothing about the
// chosen binary file, whose path waits until the command succeeds. Fonts answer true, yet nothing
// is stored for them because they have no value name.
bool RemembersOnLoad(FileKind kind) { return kind != FileKind::BinaryFile; }

// Despite the name, the value is a whole file path when RunFramed or SendLanguageFile stored it,
// so the dialog starts at the last file itself.
QString GetLastFolder(const char* valueName)
{
    const QString fallback = GetTempPathSetting();
    const platform::CProfile* profile = platform::CProfile::Current();
    return profile != nullptr ? profile->GetString(kSection, QString::fromLatin1(valueName), fallback) : fallback;
}

// Without a current profile the path is silently dropped, and GetLastFolder goes on giving the
// work folder.
void SetLastFolder(const QString& path, const char* valueName)
{
    if (platform::CProfile* profile = platform::CProfile::Current())
        profile->WriteString(kSection, QString::fromLatin1(valueName), path);
}

} // namespace Maintenance
