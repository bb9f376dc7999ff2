/*
 * Appends a record of one failed exchange to a log file. Write makes the folder if needed, has
 * FileName choose the file, then writes a header followed by the received bytes twice, in
 * hexadecimal and as text. The password mask works on copies of the sent and received text before
 * they reach the file, and it also decides whether the sent text may name the file. Between dumps
 * only the flag for the folder is kept.
 */
#include "comm/FailureDump.h"

#include "comm/PasswordMask.h"
#include "common/FormatText.h"
#include "common/ProgramContext.h"
#include "common/ProgressLogDlg.h"
#include "common/QtText.h"
#include "platform/ProgramFiles.h"

#include <QDir>
#include <QFile>

#include <ctime>

namespace {

constexpr size_t kChunkBytes = 256;
constexpr qsizetype kLongestItemName = 64;

std::string LocalTimeText(const char* format)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[128] = {};
    std::strftime(text, sizeof text, format, &local);
    return text;
}

} // namespace

// "Dump.log", or after a read or describe command "Dump-<item>.log", the item made one harmless
// file name.
QString CFailureDump::FileName(std::string_view transmit, const CPasswordMask& mask)
{
    if (mask.SentPassword() || transmit.empty() || (transmit[0] != 'g' && transmit[0] != '?'))
        return "Dump.log";
    // Skips the command character and the one after it; the min keeps substr from throwing when
    // only one character was sent.
    std::string_view item = transmit.substr(std::min<size_t>(2, transmit.size()));
    // Cutting at '[' lets all elements of an indexed item share one file: "g Name[3]" gives
    // "Dump-Name.log".
    item = item.substr(0, item.find_first_of("\r\n["));
    QString name = Utf8ToQString(item).left(kLongestItemName);
    for (QChar& c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = '_';
    }
    return name.isEmpty() ? QStringLiteral("Dump.log") : "Dump-" + name + ".log";
}

bool CFailureDump::Write(const Report& report, const CPasswordMask& mask, CProgressLogDlg* progress)
{
    const auto folder = platform::SafeJoin(GetTempPathSetting(), "SerialDump");
    if (!folder)
        return false;
    // The folder is looked for again even after it was made, since it may be removed while the
    // program runs.
    if (!m_folderMade || !QDir(*folder).exists())
        m_folderMade = QDir().mkpath(*folder);
    const auto path = platform::SafeJoin(*folder, FileName(report.transmit, mask));
    if (!path)
        return false;
    QFile file(*path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    if (progress != nullptr)
        progress->AddLine("Writing dump file: " + QStringToUtf8(QDir::toNativeSeparators(*path)));

    std::string transmit(report.transmit);
    mask.Apply(transmit);
    std::string header = "Date: " + LocalTimeText("%x %X");
    header += "\r\nEXEPath: " + QStringToUtf8(platform::CProgramFiles::ProgramFolder());
    header += "\r\nVersion: " + ProgramContext::Current().versionText;
    header += "\r\nPort: " + report.portName;
    if (report.bitRate)
        header += FormatText(" %d bps", *report.bitRate);
    header += FormatText("\r\nTx echo found: %08zX", report.echoEnd.value_or(0));
    header += FormatText("\r\nPrompt found: %d", report.promptFound ? 1 : 0);
    header += "\r\nTransmit: " + transmit + "\r\n";
    file.write(header.data(), static_cast<qint64>(header.size()));
    WriteReceived(file, report.received, mask, true);
    WriteReceived(file, report.received, mask, false);
    return file.error() == QFileDevice::NoError;
}

void CFailureDump::WriteReceived(QIODevice& file, std::string_view received, const CPasswordMask& mask, bool hex)
{
    // The whole copy is masked before it is cut into runs, so a password lying across a run
    // boundary is still seen in one piece.
    std::string rx(received);
    mask.Apply(rx);
    if (rx.empty()) {
        file.write("<no data>\r\n");
        return;
    }
    std::string chunk;
    size_t pos = 0;
    while (pos < rx.size()) {
        chunk.clear();
        const size_t begin = pos;
        // A line feed is taken into its run before ending it: "ab\r\ncd" gives two runs, and 300
        // bytes without a line feed give runs of 256 and 44.
        while (pos < rx.size() && pos - begin < kChunkBytes) {
            const char c = rx[pos++];
            // Without the cast, a byte such as 0xE9 would be negative where char is signed and
            // print as FFFFFFE9.
            if (hex)
                chunk += FormatText("%02X ", static_cast<unsigned char>(c));
            else
                chunk += c == '\r' ? "<cr>" : c == '\n' ? "<lf>" : std::string(1, c);
            if (c == '\n')
                break;
        }
        chunk += "\r\n";
        file.write(chunk.data(), static_cast<qint64>(chunk.size()));
    }
}
