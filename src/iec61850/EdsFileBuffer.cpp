/*
 * Receives a file in three steps that must run in this order because they consume one stream of
 * lines: ReadSize waits for the size and allocates, ReadLines fills the buffer to exactly that
 * size, and CheckChecksum compares the CRC of the result. The steps share m_line as receive
 * buffer, so a line from NextLine is valid only until the next read, and m_lastData as the time
 * the silence limit is measured from. A failing step ends in Fail, which empties the buffer; after
 * success SaveAs can write it out.
 */
#include "iec61850/EdsFileBuffer.h"

#include "comm/ComPort.h"
#include "common/FileChooser.h"
#include "common/FormatText.h"
#include "common/ProgramContext.h"
#include "common/ProgressLogDlg.h"
#include "common/Utf8.h"
#include "iec61850/DescriptionFileLines.h"
#include "iec61850/EdsCrc16.h"
#include "platform/Clock.h"
#include "platform/Pump.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cstring>

namespace {

using Lines = CDescriptionFileLines;

constexpr size_t kLineBuffer = 4096;
// A line this long was cut by the port's buffer: it gets no line end of its own.
constexpr size_t kCutLine = 4094;
constexpr std::string_view kLineEnd = "\r\n";

void LogFailure(CProgressLogDlg* progress, std::string_view text)
{
    if (progress != nullptr && !text.empty())
        progress->AddLineW(Utf8ToUtf16(text));
}

}  // namespace

bool CEdsFileBuffer::ReadEdsFile(CComPort& port, CProgressLogDlg* progress, bool deviceNet)
{
    Lines::SendCommand(port, deviceNet ? "g EDSFileDNET" : "g EDSFileETHIP", progress);
    if (progress != nullptr) {
        progress->AddLine(Lines::kSeparator);
        progress->AddLine("/     STARTS READING EDS FILE:   ");
    }
    // The limit runs from here until the first data line is stored; lines read while waiting for
    // the size do not restart it.
    m_lastData = platform::TickCount();
    m_line.assign(kLineBuffer + kLineEnd.size(), '\0');
    Free();
    if (!ReadSize(port, progress) || !ReadLines(port, progress) || !CheckChecksum(port, progress))
        return false;
    // The further line of SPA-bus mode is read off so that it is not left for the next reader of
    // the port; its content and the result of the read do not matter.
    if (port.IsSpaBusMode())
        port.ReadLine(m_line.data(), m_line.size(), progress);
    return true;
}

bool CEdsFileBuffer::NextLine(CComPort& port, CProgressLogDlg* progress, std::string_view& line)
{
    for (;;) {
        const int n = port.ReadLine(m_line.data(), kLineBuffer, progress);
        if (n < 0)
            return false;
        size_t length = static_cast<size_t>(n);
        if (length == 0) {
            // Silence counts as a blank line of the file.
            std::copy(kLineEnd.begin(), kLineEnd.end(), m_line.begin());
            length = kLineEnd.size();
        }
        if (Lines::IsInfoLine(std::string_view(m_line.data(), length)))
            continue;
        // Only the last byte is tested: "abc" grows to 5 bytes with its CR LF, while "abc\n" stays
        // at 4. The length after this step is what counts toward the announced size.
        if (length < kCutLine && m_line[length - 1] != '\n') {
            std::copy(kLineEnd.begin(), kLineEnd.end(), m_line.begin() + static_cast<std::ptrdiff_t>(length));
            length += kLineEnd.size();
        }
        line = std::string_view(m_line.data(), length);
        return true;
    }
}

bool CEdsFileBuffer::ReadSize(CComPort& port, CProgressLogDlg* progress)
{
    for (;;) {
        std::string_view line;
        if (Lines::IsStopped(port, progress) || !NextLine(port, progress, line))
            return Fail(progress, {}, false);
        // A line without a size, or with one that Allocate refuses, is passed over and the loop
        // reads on until the time runs out.
        const std::optional<int32_t> size = Lines::ReadSize(line);
        const bool known = size.has_value() && Allocate(*size, progress);
        // Tested after the allocation, so a size that arrives too late still fails, and Fail frees
        // what was just allocated.
        if (platform::TicksSince(m_lastData) > Lines::kTimeoutMs)
            return Fail(progress, u"NO DATA LENGTH", false);
        if (known)
            return true;
    }
}

bool CEdsFileBuffer::ReadLines(CComPort& port, CProgressLogDlg* progress)
{
    const size_t size = m_data.size();
    size_t received = 0;
    while (received < size) {
        std::string_view line;
        // The length includes the line end, so the longest line accepted is 498 characters and CR
        // LF. These failures leave no dump file.
        if (Lines::IsStopped(port, progress) || !NextLine(port, progress, line) ||
            line.size() > Lines::kLongestDataLine)
            return Fail(progress, {}, false);
        bool timedOut = false;
        // A line that arrives after the limit is not stored. With 1000 bytes announced and 750
        // received, the log shows 250 bytes missing (25%); the failure itself follows below, with
        // a dump.
        if (platform::TicksSince(m_lastData) > Lines::kTimeoutMs) {
            const size_t missing = size - received;
            LogFailure(progress, FormatText("TIMEOUT: %d bytes missing (%d%%)", static_cast<int>(missing),
                                            static_cast<int>(missing * 100 / size)));
            timedOut = true;
        } else {
            // The log gets the line without its line end. For a blank line the search finds
            // nothing, and npos + 1 wraps to 0, which gives an empty text.
            if (progress != nullptr)
                progress->AddLine(line.substr(0, line.find_last_not_of(kLineEnd) + 1));
            // Tested before the copy, which would otherwise run past the buffer. With size 100 and
            // 98 bytes received, a blank line of 2 bytes just fits and a line of 3 fails.
            if (received + line.size() > size)
                return Fail(progress, u"TOO MUCH DATA", true);
            std::memcpy(m_data.data() + received, line.data(), line.size());
            received += line.size();
            if (progress != nullptr && received < size)
                progress->SetPos(static_cast<int>(received / 16));
            m_lastData = platform::TickCount();
        }
        platform::PumpOneMessage();
        // Tested after the line is stored, so the dump includes it. Even a complete buffer is
        // given up when the port reports the line down.
        if (Lines::IsLineDown(port) || timedOut)
            return Fail(progress, {}, true);
    }
    return true;
}

bool CEdsFileBuffer::CheckChecksum(CComPort& port, CProgressLogDlg* progress)
{
    int n = 0;
    // Reads the port directly because NextLine would turn an empty read into a blank line; here an
    // empty read has to end the step as a failure.
    do {
        n = port.ReadLine(m_line.data(), kLineBuffer, progress);
    } while (n > 0 && Lines::IsInfoLine(std::string_view(m_line.data(), static_cast<size_t>(n))));
    if (n <= 0)
        return Fail(progress, {}, false);
    const std::optional<uint32_t> sent = Lines::ReadChecksum(std::string_view(m_line.data(), static_cast<size_t>(n)));
    if (!sent)
        return Fail(progress, u"COULD NOT READ CRC", false);
    // The CRC runs over the bytes as stored, including line ends that NextLine added. A sent value
    // above 65535 can never match.
    if (*sent != EdsCrc16(m_data.data(), m_data.size()))
        return Fail(progress, u"CRC MISMATCH", false);
    return true;
}

bool CEdsFileBuffer::Fail(CProgressLogDlg* progress, std::u16string_view text, bool dump)
{
    if (progress != nullptr && !text.empty())
        progress->AddLineW(text);
    // The dump has to come before Free. It has the full announced size, so the part not received
    // appears as zero bytes.
    if (dump)
        WriteDumpFile(m_data.data(), m_data.size());
    Free();
    return false;
}

bool CEdsFileBuffer::Allocate(int32_t size, CProgressLogDlg* progress)
{
    Free();
    if (size < 1 || size > Lines::kLargestFile)
        return false;
    m_data.assign(static_cast<size_t>(size), 0);
    if (progress != nullptr) {
        progress->AddLine(FormatText("/     EDS FILE SIZE %d:       ", static_cast<int>(size)));
        // The bar counts units of 16 bytes, the same scale as SetPos in ReadLines: 1600 bytes give
        // a range of 0 to 100.
        progress->SetRange(0, size / 16);
    }
    return true;
}

void CEdsFileBuffer::Free()
{
    m_data = {};
}

bool CEdsFileBuffer::SaveAs()
{
    if (m_chooser == nullptr)
        return false;
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Save;
    request.defaultExtension = QStringLiteral("eds");
    request.filters = {{QStringLiteral("EDS Files (*.eds)"), QStringLiteral("*.eds")},
                       {QStringLiteral("All Files (*.*)"), QStringLiteral("*.*")}};
    request.overwritePrompt = false;
    const std::optional<QString> path = m_chooser->ChooseFile(request);
    if (!path)
        return false;
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a short
    // write leaves an existing file untouched.
    QSaveFile file(*path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const auto size = static_cast<qint64>(m_data.size());
    if (file.write(reinterpret_cast<const char*>(m_data.data()), size) != size) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

void CEdsFileBuffer::WriteDumpFile(const uint8_t* data, size_t size)
{
    if (data == nullptr || size == 0)
        return;
    const QString folder = GetTempPathSetting();
    QDir().mkpath(folder);
    QFile file(folder + QLatin1Char('/') + QString::fromLatin1(kDumpFileName.data(), static_cast<qsizetype>(kDumpFileName.size())));
    // An earlier dump is overwritten, and a file that cannot be opened is passed over silently.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
}
