// CFirmwareLoader: a database text written back into the firmware line by line, and the first
// generation's database area saved as a firmware-format file.

#include "loader/FirmwareLoader.h"

#include "comm/ComPort.h"
#include "comm/ReplyScanner.h"
#include "comm/TransactionResult.h"
#include "common/FileChooser.h"
#include "common/FormatText.h"
#include "common/PumpedWait.h"
#include "loader/Crc16.h"
#include "loader/LoaderLog.h"
#include "platform/Profile.h"

#include <QFile>

#include <algorithm>
#include <vector>

using loader_log::Cancelled;
using loader_log::Log;
using loader_log::LogError;
using loader_log::Status;

namespace {

// Moves the relay's database between PC and device in two forms: text lines replayed as commands
// to the running firmware, and a raw memory area read or written through the loader. The text path
// opens the calibration password, raises the bit rate, passes its lines to SendDbLines and closes
// with FinishRestore. The image paths enter the loader first, read the boot header, transfer the
// data and then boot the device. The int methods return 1 for success and 0 for failure, except
// SendDbLines, which counts refusals.
constexpr size_t kFewestLines = 51;
constexpr size_t kLinesBelow = 15000;
constexpr size_t kShortestWrite = 8;
// Seven characters are "s " plus the five-character tail, so a line of this length carries no
// setting.
constexpr size_t kShortestSetting = 7;
constexpr size_t kSettingTail = 5;  // the character before the CRC and the CRC
constexpr uint32_t kDbArea = 0x8000;
constexpr uint32_t kDbAreaSize = 0x8000;
constexpr uint32_t kDbUsedPart = 8192;
constexpr uint32_t kBootSettleMs = 4000;
constexpr uint32_t kRestoreBootMs = 9000;
// A memory line's reply ends with CR LF and '>'.
constexpr std::string_view kCommandPrompt = "\r\n>";

// Cuts at LF and drops one CR before it, so CR LF and plain LF files give the same lines. A final
// LF adds no empty line, but blank lines inside the text are kept.
std::vector<std::string> SplitLines(std::string_view text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string line(text.substr(start, end - start));
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

bool EndsText(const std::string& line)
{
    return line.starts_with("EN");
}

} // namespace

// A value held by the object wins and is returned as it is; the digit test applies to the profile
// text. Without a profile that text is empty, fails the length test, and the caller gets no value.
std::optional<std::string> CFirmwareLoader::ForcedE2promGuard() const
{
    if (m_forcedE2promGuard)
        return m_forcedE2promGuard;
    const platform::CProfile* profile = platform::CProfile::Current();
    const QString value =
        profile != nullptr ? profile->GetString(QStringLiteral("Loader"), QStringLiteral("ForcedE2promInitGuard")) : QString();
    // Only a whole five-digit number goes into the command line.
    if (value.size() != 5 || !std::all_of(value.begin(), value.end(), [](QChar c) { return c.isDigit(); }))
        return std::nullopt;
    return value.toStdString();
}

// The result depends on clearing FirstStart alone. A ZoltType that is not accepted does not change
// it, and a missing or refused ForcedE2promInit is just logged.
int CFirmwareLoader::FinishRestore(CComPort& port, CProgressLogDlg* progress)
{
    if (!m_identity.firmwareMode.empty())
        port.SetItem("ZoltType", m_identity.firmwareMode, progress);
    const int result = port.SetItem("FirstStart", "0", progress) != 0 ? 1 : 0;
    const std::optional<std::string> guard = ForcedE2promGuard();
    if (!guard) {
        Log(progress, "ForcedE2promInit NOT SENT: NO GUARD VALUE IS SET");
        return result;
    }
    std::string reply;
    const int sent = port.Transact("s ForcedE2promInit=" + *guard, &reply, kStandardPrompt, true, progress);
    if (!TransactionSucceeded(sent))
        LogError(progress, "ERROR: ForcedE2promInit !");
    return result;
}

// Every line is checked before it is sent; a refused or damaged line is reported and the rest is
// still written. -1 when the text ended early, else the count of refused lines.
int CFirmwareLoader::SendDbLines(CComPort& port, CProgressLogDlg* progress, const std::vector<std::string>& lines)
{
    int refused = 0;
    const auto refuse = [&](const std::string& line) {
        LogError(progress, FormatText("ERROR: %s !", line.c_str()));
        ++refused;
    };
    for (size_t i = 0; i < lines.size(); ++i) {
        if (Cancelled(progress))
            return -1;
        const std::string& line = lines[i];
        if (progress != nullptr)
            progress->StepIt();
        if (line.starts_with("w ") && line.size() >= kShortestWrite) {
            // The CRC is checked here before sending, and the line then goes out whole with its
            // CRC still attached, unlike a setting line.
            if (!CCrc16::CheckHexSuffix(line)) {
                refuse(line);
                continue;
            }
            std::u16string reply;
            if (!TransactionSucceeded(port.Command(line, &reply, kCommandPrompt, true, progress)))
                refuse(line);
        } else if (line.starts_with("s ")) {
            // A line too short to hold even the tail ends the whole restore instead of counting as
            // one refusal.
            if (line.size() < kShortestSetting)
                return -1;
            if (line.size() == kShortestSetting)
                continue;
            if (!CCrc16::CheckHexSuffix(line)) {
                refuse(line);
                continue;
            }
            std::string reply;
            // The tail has done its work in the check above and is cut off: of a 20-character line
            // the first 15 are sent.
            const std::string command = line.substr(0, line.size() - kSettingTail);
            if (!TransactionSucceeded(port.Transact(command, &reply, kStandardPrompt, true, progress)))
                refuse(line);
        } else if (EndsText(line) || (line.starts_with("LINES") && i + 1 == lines.size())) {
            // An EN line is accepted only as the last line; with anything after it the text counts
            // as broken. LINES closes the text in the last place and is passed over elsewhere.
            return i + 1 == lines.size() ? refused : -1;
        }
    }
    // The lines ran out without a closing line, so the text was cut off. What was sent before this
    // point stays written.
    return -1;
}

int CFirmwareLoader::RestoreDatabaseText(CComPort& port, const QString* path, CProgressLogDlg* progress,
                                         const std::string* text)
{
    port.Purge();
    if (port.SendCalibrationPassword(progress) == 0) {
        Log(progress, "ERROR: COULD NOT OPEN CALIB PASSWORD");
        return 0;
    }
    port.Purge();
    RaiseBitRate(port, progress, kModeFirmware);
    std::string contents;
    // Text handed in by the caller wins over a file. Without text the given path is used, and
    // without a path the device's own "ws" file, which needs a serial number.
    if (text != nullptr) {
        contents = *text;
    } else {
        std::optional<QString> file = path != nullptr ? std::optional<QString>(*path) : std::nullopt;
        if (!file && m_serialNumber != 0)
            file = MakeDeviceFileName("ws");
        QFile in(file.value_or(QString()));
        if (!file || !in.open(QIODevice::ReadOnly)) {
            Log(progress, "COULD NOT OPEN DB FILE!");
            return 0;
        }
        contents = in.readAll().toStdString();
    }
    std::vector<std::string> lines = SplitLines(contents);
    // Blank lines at the end would stand after the closing line, and SendDbLines would then report
    // a complete text as broken.
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    // Accepts 51 to 14999 lines. The test comes before the first line is sent, so a file of the
    // wrong size changes nothing in the database.
    if (lines.size() < kFewestLines || lines.size() >= kLinesBelow) {
        LogError(progress, FormatText("DB TEXT OF %d LINES NOT WRITTEN", static_cast<int>(lines.size())));
        return 0;
    }
    if (progress != nullptr) {
        progress->SetRange(0, static_cast<int>(lines.size()));
        progress->SetPos(0);
    }
    const int refused = SendDbLines(port, progress, lines);
    // FinishRestore is skipped after a cancelled or broken text, so FirstStart is not cleared on a
    // half-written database.
    if (refused < 0)
        return 0;
    const int reset = FinishRestore(port, progress);
    // A restore that lost lines is no success, whatever the final reset says.
    if (refused > 0) {
        LogError(progress, FormatText("DB RESTORE INCOMPLETE: %d LINES REFUSED", refused));
        return 0;
    }
    return reset;
}

// Returns 0 alike for an area that cannot be read, one that is blank and one that could not be
// saved; the log tells them apart.
int CFirmwareLoader::WriteDbBackupFile(CComPort& port, const QString* path, CProgressLogDlg* progress)
{
    std::vector<uint8_t> area(kDbAreaSize);
    if (ReadMemory(port, progress, area.data(), kDbAreaSize, kDbArea) == 0)
        return 0;
    // Blankness is judged on the first 8192 bytes, 0x8000 to 0x9FFF, while the saved file covers
    // 0x8000 to 0xFFFF.
    if (std::all_of(area.begin(), area.begin() + kDbUsedPart, [](uint8_t b) { return b == 0xFF; })) {
        Log(progress, "  DATABASE IS EMPTY");
        return 0;
    }
    // A backup that was never written is no backup.
    const std::optional<QString> fallback = m_serialNumber != 0 ? MakeDeviceFileName("sdb") : std::nullopt;
    // The fallback name is required even when the caller gave a path, because it is the second try
    // if saving there fails.
    if (!fallback) {
        LogError(progress, "  DB NOT SAVED: NO WORK FOLDER OR SERIAL NUMBER");
        return 0;
    }
    CreateFolderPath();
    QString written;
    if (path != nullptr && !path->isEmpty() && m_file.SaveImageFile(*path, "DATABASE BACKUP", kDbArea, area))
        written = *path;
    else if (m_file.SaveImageFile(*fallback, "DATABASE BACKUP", kDbArea, area))
        written = *fallback;
    if (written.isEmpty()) {
        LogError(progress, "  COULD NOT WRITE " + fallback->toStdString());
        return 0;
    }
    Log(progress, "  BACKUP CREATED (" + written.toStdString() + ")");
    return 1;
}

int CFirmwareLoader::BackupDatabase(CComPort& port, CProgressLogDlg* progress)
{
    if (!m_file.CodeSection() || !m_file.LoaderSection())
        return 0;
    int mode = 0;
    const int state = StartUpdate(port, progress, false, false, nullptr, &mode);
    // Nothing is left here, because the lambda that leaves the loader is for the ways out after a
    // successful start.
    if (state == 0)
        return 0;
    const auto leave = [&] {
        WaitDevice(port, progress);
        LeaveLoader(port, progress);
    };
    // With these two states no memory image is read and no file is asked for, yet the call counts
    // as done.
    if (state == kDbStorageFile || state == kDbStorageNone) {
        leave();
        return 1;
    }
    if (ReadBootHeader(port, progress, false) == 0) {
        leave();
        return 0;
    }
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Save;
    request.initialName = MakeDeviceFileName("sdb").value_or(QString());
    request.defaultExtension = QStringLiteral("sdb");
    request.filters = {{QStringLiteral("ZOLT Database File (*.sdb)"), QStringLiteral("*.sdb")}};
    request.overwritePrompt = true;
    // No chooser is treated like a cancelled dialog. The loader is already running by now, so both
    // cases must leave it.
    const std::optional<QString> chosen = m_chooser != nullptr ? m_chooser->ChooseFile(request) : std::nullopt;
    if (!chosen) {
        leave();
        return 0;
    }
    Log(progress, "/   READING DEVICE DB");
    if (WriteDbBackupFile(port, &*chosen, progress) == 0) {
        Log(progress, "  DB NOT SAVED !");
        leave();
        return 0;
    }
    WaitDevice(port, progress);
    Log(progress, "/   BOOTING DEVICE");
    LeaveLoader(port, progress);
    PumpedWait(kBootSettleMs, progress);
    Status(progress, ProgressStatus::kReady);
    return 1;
}

// Writes the flash part of the loaded file's code section, so that file must hold the database
// image, such as one saved by WriteDbBackupFile.
int CFirmwareLoader::RestoreDatabaseImage(CComPort& port, CProgressLogDlg* progress)
{
    const std::optional<ImageSection> code = m_file.CodeSection();
    if (!code)
        return 0;
    int mode = 0;
    if (EnterLoaderForTool(port, progress, false, mode) == 0)
        return 0;
    if (ReadBootHeader(port, progress, false) == 0 || Cancelled(progress)) {
        LeaveLoader(port, progress);
        return 0;
    }
    Log(progress, "TRANSMITTING DATABASE");
    if (WriteImage(port, progress, *code, 0, kImageClassFlash) == 0 || Cancelled(progress))
        return 0;
    WaitDevice(port, progress);
    Log(progress, "/   BOOTING DEVICE");
    if (LeaveLoader(port, progress) == 0)
        return 0;
    // The password and the item below are answered by the running firmware, not by the loader, so
    // the device gets time to boot first.
    PumpedWait(kRestoreBootMs, progress);
    port.LogPortAndRate(progress);
    port.WaitForRestart(progress, false);
    if (port.SendCalibrationPassword(progress) == 0) {
        Log(progress, "ERROR: COULD NOT OPEN CALIB PASSWORD");
        return 0;
    }
    const std::optional<std::string> guard = ForcedE2promGuard();
    // A missing guard value is a failure here, unlike in FinishRestore. It is found after the
    // image was written, so a 0 does not mean that the database is unchanged.
    if (!guard) {
        Log(progress, "ForcedE2promInit NOT SENT: NO GUARD VALUE IS SET");
        return 0;
    }
    if (port.SetItem("ForcedE2promInit", *guard, progress) == 0)
        return 0;
    Status(progress, ProgressStatus::kReady);
    return 1;
}
