// CFirmwareLoader: the database text the firmware sends on its way into the loader — received
// whole, every line checked, kept in the ".ws" file and the update's buffer.

#include "loader/FirmwareLoader.h"

#include "comm/ComPort.h"
#include "common/FormatText.h"
#include "common/PumpedWait.h"
#include "loader/Crc16.h"
#include "loader/LoaderLog.h"
#include "platform/Clock.h"

#include <QFile>

#include <cctype>
#include <cstdio>
#include <cstdlib>

using loader_log::Cancelled;
using loader_log::Log;
using loader_log::LogError;

namespace {

constexpr size_t kDbLineSize = 2048;
constexpr size_t kCountLineSize = 248;
constexpr uint32_t kReplyWaitMs = 20000;
constexpr uint32_t kLineWaitMs = 5000;
// Together with kSettlePauseMs this makes 15 pauses of 500 ms, 7.5 s in all, split up so that a
// cancel is noticed between them.
constexpr int kSettlePauses = 15;
constexpr uint32_t kSettlePauseMs = 500;
constexpr int kProgressSpan = 15000;
constexpr long kPackLimit = 10000;
constexpr uint32_t kFreshSerial = 100;
constexpr uint32_t kNoSerial = 0xFFFFFFFF;
constexpr uint32_t kRetryWaitMs = 15000;

bool StartsWith(std::string_view text, std::string_view head)
{
    // substr clamps the length, so a text shorter than the head compares unequal instead of
    // throwing.
    return text.substr(0, head.size()) == head;
}

// Blank-separated tokens after the line's first two characters.
std::vector<std::string_view> Tokens(std::string_view text)
{
    std::vector<std::string_view> tokens;
    size_t at = 0;
    while (at < text.size()) {
        const size_t start = text.find_first_not_of(" \t\r\n", at);
        if (start == std::string_view::npos)
            break;
        const size_t end = text.find_first_of(" \t\r\n", start);
        // A token that runs to the end of the text has no end position; npos as the length then
        // takes all that is left.
        tokens.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        at = end == std::string_view::npos ? text.size() : end;
    }
    return tokens;
}

bool IsNetwork(const CComPort& port)
{
    return port.GetPortType() == kPortTypeNetwork;
}

bool WriteText(QFile* file, std::string_view text)
{
    // No file counts as success, so callers need no test of their own when the text goes only to
    // the buffer.
    return file == nullptr ||
           file->write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size());
}

} // namespace

// Returns 1 for a valid line and 0 for a bad one, and adds to the totals that are later compared
// with the sender's. The counts may rise before a line is refused; that does no harm, since one
// bad line fails the whole text before the totals are compared.
int CFirmwareLoader::ParseDbLine(std::string_view line, int& lines, int& items)
{
    if (StartsWith(line, "s ")) {
        m_dbFreeText = false;
        // "s %[^=]=%s %s": a name, '=' and a value without blanks, nothing after it.
        const std::string_view rest = line.substr(2);
        const size_t equals = rest.find('=');
        if (equals == 0 || equals == std::string_view::npos)
            return 0;
        const std::string_view name = rest.substr(0, equals);
        const std::vector<std::string_view> after = Tokens(rest.substr(equals + 1));
        if (after.size() != 1 || Tokens(name).empty())
            return 0;
        // An array counts as one item, at its element 0: "Name[0]" and "Name[1]" add two lines but
        // a single item.
        if (name.ends_with("[0]"))
            ++items;
        ++lines;
        return CCrc16::CheckHexSuffix(line) ? 1 : 0;
    }
    if (StartsWith(line, "w ")) {
        m_dbFreeText = false;
        const std::vector<std::string_view> tokens = Tokens(line.substr(2));
        // Two tokens open a new item, and the second must have an odd length. A single token adds
        // a line to the count but no item, and its length must be even.
        if (tokens.size() == 2) {
            ++items;
            ++lines;
            if (tokens[1].size() % 2 == 0)
                return 0;
        } else if (tokens.size() == 1) {
            ++lines;
            if (tokens[0].size() % 2 != 0)
                return 0;
        } else {
            return 0;
        }
        return CCrc16::CheckHexSuffix(line) ? 1 : 0;
    }
    if (line == "END" || StartsWith(line, "LINES") || line == "START") {
        m_dbFreeText = false;
        return 1;
    }
    if (line == "FORMAT") {
        // From here on, lines of no known kind are accepted, until one of the other recognised
        // kinds clears the flag again.
        m_dbFreeText = true;
        return 1;
    }
    if (StartsWith(line, "PACK")) {
        m_dbFreeText = false;
        int n = 0;
        if (std::sscanf(std::string(line).c_str(), "PACK %d", &n) != 1)
            return 0;
        // Accepts 1 to 9999.
        return n >= 1 && n < kPackLimit ? 1 : 0;
    }
    // Outside free text an unknown line, even an empty one, is an error.
    return m_dbFreeText ? 1 : 0;
}

// Reads one line of the form keyword, one blank or tab, digits, such as "ITEMS 42". On failure
// number keeps its old value.
int CFirmwareLoader::ReadKeywordNumber(CComPort& port, CProgressLogDlg* progress, std::string_view keyword,
                                       long& number)
{
    char line[kCountLineSize] = {};
    if (port.ReadLine(line, sizeof line, progress) <= 0)
        return 0;
    const std::string_view text(line);
    // The two extra characters are the gap and at least one digit, which makes the indexing below
    // valid.
    if (!StartsWith(text, keyword) || text.size() < keyword.size() + 2)
        return 0;
    const char gap = text[keyword.size()];
    if (gap != ' ' && gap != '\t')
        return 0;
    const std::string_view digits = text.substr(keyword.size() + 1);
    // strtol would skip further blanks and take a sign, so the first character must be a digit.
    if (digits.empty() || !std::isdigit(static_cast<unsigned char>(digits[0])))
        return 0;
    number = std::strtol(std::string(digits).c_str(), nullptr, 10);
    return 1;
}

// A missing or malformed line fails without a message; only a count that differs is logged with
// both numbers.
int CFirmwareLoader::ExpectCountLine(CComPort& port, CProgressLogDlg* progress, std::string_view keyword, long count)
{
    long number = 0;
    if (ReadKeywordNumber(port, progress, keyword, number) == 0)
        return 0;
    if (number != count) {
        LogError(progress, FormatText("%s %ld, COUNTED %ld", std::string(keyword).c_str(), number, count));
        return 0;
    }
    return 1;
}

// Returns the length, 0 for an empty line, or -1 on cancel, abort or timeout. It also gives -1
// when a read fails with text already in the buffer, and that text stays there for the caller.
int CFirmwareLoader::WaitForLine(CComPort& port, CProgressLogDlg* progress, char* buffer, size_t size)
{
    const uint32_t start = platform::TickCount();
    for (;;) {
        const int length = port.ReadLineRaw(buffer, size, progress);
        if (length > 0 || (length == 0 && !Cancelled(progress)))
            return length;
        if (length == 0 || buffer[0] != '\0' || port.IsAborted())
            return -1;
        // Nothing has arrived yet, so the port's error state is cleared and the read repeated
        // until kLineWaitMs has passed since entry.
        port.ResetErrorFlags();
        if (platform::TicksElapsed(start, kLineWaitMs))
            return -1;
    }
}

// Text in memory is enough; otherwise the device's "ws" file must exist. Only its existence is
// tested, not its content.
bool CFirmwareLoader::HasDbText(const DbTextBuffer* buffer) const
{
    if (buffer != nullptr && buffer->has_value())
        return true;
    const std::optional<QString> path = MakeDeviceFileName("ws");
    return path && QFile::exists(*path);
}

void CFirmwareLoader::FreeDbBuffer(DbTextBuffer* buffer)
{
    if (buffer != nullptr)
        buffer->reset();
}

void CFirmwareLoader::FindBootCode(CComPort& port, CProgressLogDlg* progress)
{
    m_loaderBitRate = DetectBootBitRate(port, progress, 0);
}

// The retry flag is cleared here and not in ReceiveDbText, because a retry enters ReceiveDbText
// again and would otherwise be allowed another one each time.
int CFirmwareLoader::ReceiveDatabase(CComPort& port, CProgressLogDlg* progress, DbTextBuffer* buffer, bool production)
{
    m_dbRetried = false;
    return ReceiveDbText(port, progress, buffer, production);
}

// Asks the firmware to enter the loader and collects the text it sends on the way. Returns
// kDbStorageFlash when the first answer shows no '!' at its fourth byte, kDbStorageFile when the
// transfer is done or there was no text, and 0 on failure or cancel.
int CFirmwareLoader::ReceiveDbText(CComPort& port, CProgressLogDlg* progress, DbTextBuffer* buffer, bool production)
{
    port.Purge();
    // Taken before the rate is raised, because the port must return to this rate once the device
    // is in its boot code.
    const int32_t bootRate = GetBootLoaderBitRate(port, progress);
    m_bootLoaderRate = bootRate;
    RaiseBitRate(port, progress, kModeFirmware);
    port.WriteCommand("!");
    for (int pause = 0; pause < kSettlePauses; ++pause) {
        if (!PumpedWait(kSettlePauseMs, progress))
            return 0;
    }
    uint8_t answer[11] = {};
    if (ReadReplyBytes(port, progress, answer, 5, kReplyWaitMs) < 5)
        return 0;
    if (answer[3] != '!')
        return kDbStorageFlash;
    // Drops what is left of the first answer, so that the 11 bytes read next belong to this
    // command.
    port.Purge();
    port.WriteCommand("!swload!");
    if (!port.WaitForData(kReplyWaitMs, progress) || ReadReplyBytes(port, progress, answer, 11, kReplyWaitMs) < 11 ||
        answer[10] == '!')
        return 0;

    std::vector<char> line(kDbLineSize);
    for (;;) {
        const int length = WaitForLine(port, progress, line.data(), line.size());
        const std::string_view text(line.data());
        if (Cancelled(progress) || port.IsAborted())
            return 0;
        // Tested before the length, because WaitForLine reports -1 for an unfinished line while
        // leaving its text in the buffer.
        if (StartsWith(text, "[@@")) {
            // Gone to the boot code with no text to send.
            if (m_map.generation == kGenerationQ47)
                return WaitUntilReady(port, progress) != 0 ? kDbStorageFile : AfterReadyFailed(port, progress);
            port.SetBaudRate(bootRate);
            FindBootCode(port, progress);
            return kDbStorageFile;
        }
        if (length < 0)
            return 0;
        // Lines before "PACK" are skipped. This one is kept and becomes the first line given to
        // ReceiveDbLines.
        if (StartsWith(text, "PACK"))
            break;
    }
    QFile file;
    const bool toFile = m_serialNumber != kFreshSerial && !production;
    if (toFile) {
        if (const std::optional<QString> path = MakeDeviceFileName("ws")) {
            file.setFileName(*path);
            // The folder may not exist yet, so a failed open is tried once more after creating it.
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                !(CreateFolderPath() && file.open(QIODevice::WriteOnly | QIODevice::Truncate)))
                file.setFileName(QString());
        }
    }
    if (buffer != nullptr && !buffer->has_value())
        buffer->emplace();
    const bool saved = file.isOpen();
    // With neither a file nor a buffer the text would be lost, so it is not read and the transfer
    // finishes as failed.
    bool errors = !saved && (buffer == nullptr);
    if (!errors) {
        const int received = ReceiveDbLines(port, progress, std::string(line.data()), saved ? &file : nullptr, buffer);
        if (received < 0) {
            file.close();
            return 0;
        }
        errors = received == 0;
    }
    // Must be closed before FinishDbTransfer, which may start a retry that opens and truncates the
    // same file.
    file.close();
    if (!errors)
        Log(progress, saved ? "DEVICE SETTINGS WRITTEN TO " + file.fileName().toStdString()
                            : std::string("DEVICE SETTINGS RECEIVED, BUT NOT SAVED TO FILE"));
    return FinishDbTransfer(port, progress, buffer, production, saved, errors);
}

// 1 when every line was valid, ended at END and agreed with the counts; 0 on errors; -1 cancelled.
int CFirmwareLoader::ReceiveDbLines(CComPort& port, CProgressLogDlg* progress, std::string text, QFile* file,
                                    DbTextBuffer* buffer)
{
    if (progress != nullptr) {
        progress->SetRange(0, kProgressSpan);
        progress->SetStep(1);
    }
    Log(progress, "RECEIVING DB");
    // Clears what an earlier transfer left in the parser, such as an open free-text section.
    ResetDbParser();
    int lines = 0;
    int items = 0;
    bool errors = false;
    bool ended = false;
    std::vector<char> next(kDbLineSize);
    for (;;) {
        if (ParseDbLine(text, lines, items) == 0) {
            errors = true;
            // The mark goes in front of the bad line in the file only; the buffer gets the line as
            // received.
            WriteText(file, "ERROR: ");
        }
        if (Cancelled(progress))
            return -1;
        WriteText(file, text);
        // The 2 in the size test below stands for the line end appended afterwards. Once the
        // buffer is reset, this condition fails for the remaining lines, which are still read up
        // to "END".
        if (buffer != nullptr && buffer->has_value()) {
            // The whole text or none: a cut database must never be written back.
            if ((*buffer)->size() + text.size() + 2 > kDbTextLimit) {
                LogError(progress, "DB TEXT TOO LONG");
                buffer->reset();
                errors = true;
            } else {
                (*buffer)->append(text);
            }
        }
        if (progress != nullptr)
            progress->StepIt();
        // "LINES" may stand inside the text: only "END" ends it.
        if (text == "END") {
            ended = true;
            break;
        }
        WriteText(file, "\r\n");
        if (buffer != nullptr && buffer->has_value())
            (*buffer)->append("\r\n");
        const int length = port.ReadLine(next.data(), next.size(), progress);
        if (length <= 0 && Cancelled(progress))
            return -1;
        // An empty read ends the loop only when no bytes are waiting; otherwise the text goes on.
        if (length <= 0 && port.BytesWaiting() <= 0)
            break;
        text.assign(next.data());
    }
    if (progress != nullptr)
        progress->SetPos(kProgressSpan);
    if (!ended) {
        LogError(progress, "DB TEXT WITHOUT END");
        return 0;
    }
    if (errors)
        return 0;
    // The sender gives the two totals after "END" in this order, and each call consumes one line,
    // so the calls cannot be swapped.
    if (ExpectCountLine(port, progress, "ITEMS", items) == 0 || ExpectCountLine(port, progress, "LINES", lines) == 0)
        return 0;
    long rate = 0;
    // This line is optional: without it the text is still valid and m_reportedBitRate stays as it
    // was.
    if (ReadKeywordNumber(port, progress, "BAUDRATE", rate) != 0 && rate > 0)
        m_reportedBitRate = static_cast<int32_t>(rate);
    return 1;
}

// Lets the device start again after the loader did not become ready. The result is 0 however that
// goes, so callers can return it directly.
int CFirmwareLoader::AfterReadyFailed(CComPort& port, CProgressLogDlg* progress)
{
    Log(progress, "Booting device");
    WaitDevice(port, progress);
    LeaveLoader(port, progress);
    return 0;
}

// First brings the port and device to a known state, whether or not the text was good, and only
// then judges the text.
int CFirmwareLoader::FinishDbTransfer(CComPort& port, CProgressLogDlg* progress, DbTextBuffer* buffer,
                                      bool production, bool saved, bool errors)
{
    if (m_map.generation == kGenerationQ47) {
        if (WaitUntilReady(port, progress) == 0)
            return AfterReadyFailed(port, progress);
    } else {
        PumpedWait(200, progress);
        port.Purge();
        port.SetBaudRate(m_bootLoaderRate);
        FindBootCode(port, progress);
    }
    const bool realSerial = m_serialNumber != kFreshSerial && m_serialNumber != kNoSerial;
    // A missing file is a failure only for a device with a real serial number outside production;
    // in the other cases the buffer alone will do.
    const bool unsaved = !saved && !production && realSerial;
    if (!errors && !unsaved)
        return kDbStorageFile;
    LogError(progress, unsaved ? "Could not save DB data to file!" : "Errors in DB data!");
    // Freed before recovery, so that no caller finds a faulty text in it.
    FreeDbBuffer(buffer);
    return AfterDbFailure(port, progress, buffer, production);
}

// Gets the device running again after a bad text. For the Q47 generation that is a wait and a
// result of 0; others go through boot code and loader, and a network port may then try the
// transfer once more.
int CFirmwareLoader::AfterDbFailure(CComPort& port, CProgressLogDlg* progress, DbTextBuffer* buffer, bool production)
{
    if (m_map.generation == kGenerationQ47) {
        WaitDevice(port, progress);
        return 0;
    }
    port.SetBaudRate(m_bootLoaderRate);
    FindBootCode(port, progress);
    // The loader can be started here only from the boot code, so another mode ends the recovery.
    const int mode = QueryRunningMode(port, progress, nullptr, 3);
    if (mode != kModeBootCode || StartLoader(port, progress, mode) == 0)
        return 0;
    WaitDevice(port, progress);
    LeaveLoader(port, progress);
    // Once only: a relay that keeps sending a bad text is not asked forever.
    if (!IsNetwork(port) || m_dbRetried)
        return 0;
    // Set before ReceiveDbText is entered again, since a second failure comes back through this
    // method.
    m_dbRetried = true;
    Log(progress, "WAITING FOR 15s AND RETRYING");
    if (!PumpedWait(kRetryWaitMs, progress))
        return 0;
    port.Purge();
    port.SendCalibrationPassword(progress);
    FreeDbBuffer(buffer);
    return ReceiveDbText(port, progress, buffer, production);
}
