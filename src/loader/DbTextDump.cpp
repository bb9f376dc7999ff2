/*
 * Turns a relay's numbered text lines into a tab-separated file. Run switches the port's character
 * conversion off, sends the request and reads line by line until a read brings nothing; Take
 * checks each line's number, then trims, converts and filters the text, and Run writes what it
 * hands back. Take keeps the next expected number between calls, so one object serves one dump,
 * with the lines in the order received. Run detects the relay's character set again at the end,
 * also after a failed write.
 */
#include "loader/DbTextDump.h"

#include "comm/ComPort.h"
#include "common/DeviceCharset.h"
#include "common/HexEscape.h"
#include "common/LineTools.h"
#include "common/ProgressLogDlg.h"
#include "common/StringTools.h"
#include "common/Utf8.h"
#include "platform/ProgramFiles.h"

#include <QIODevice>

#include <algorithm>
#include <array>
#include <vector>

namespace {

constexpr std::size_t kMinLineLength = 11;
constexpr int kReadingDbTexts = 27;
constexpr std::string_view kSyncMissed = "SYNC MISSED";

// Texts that stay as they are in every language.
constexpr std::array<std::string_view, 29> kFixedWords = {
    "1",  "2",   "3",    "4",  "5",  "6",   "7",   "8",    "9",   "10",  "11",   "12",   "13",    "14",  "15",
    "16", "I>",  "I>>",  "I>>>", "I<", "U>", "U>>", "U>>>", "U<", "U<<", "U<<<", "I.>", "I.>>", "I.>>>"};

bool ToTranslate(std::string_view word)
{
    // A fixed word that is equal in both languages does not point to a missing translation, and
    // neither does an empty field.
    return !word.empty() && std::find(kFixedWords.begin(), kFixedWords.end(), word) == kFixedWords.end();
}

// Fields numbered from 1; a missing one is empty.
std::string_view Field(const std::vector<std::string_view>& fields, std::size_t number)
{
    return number <= fields.size() ? fields[number - 1] : std::string_view{};
}

bool WriteLine(QIODevice& file, std::string line)
{
    line += "\r\n";
    // A short write counts as a failure and makes Run end with -1.
    return file.write(line.data(), static_cast<qint64>(line.size())) == static_cast<qint64>(line.size());
}

QString FileNamePart(std::string_view utf8)
{
    QString part = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    for (QChar& c : part) {
        if (c == u'/' || c == u'\\' || c == u':' || c.unicode() < 0x20)
            c = u'_';
    }
    return part;
}

} // namespace

bool CDbTextDump::KeepUntranslated(std::string_view line)
{
    const std::vector<std::string_view> fields = SplitTabFields(line);
    if (fields.size() < 5)
        return false;
    const std::string_view label = Field(fields, 4);
    const std::string_view description = Field(fields, 7);
    // The label Trip in fields 4 and 5 keeps the line, I> in both does not. When fields 7 and 8
    // are missing both read as empty, which ToTranslate rejects.
    return (label == Field(fields, 5) && ToTranslate(label)) ||
           (description == Field(fields, 8) && ToTranslate(description));
}

// The fields 5, 12, ab and +x become 5, "12", ab and "+x: all opening quotes are set first, then
// each is closed before the tab that follows, and the last field has no such tab.
void CDbTextDump::QuoteForSpreadsheet(std::string& line)
{
    for (const char* lead : {"\t1", "\t2", "\t+"})
        ReplaceAllUtf8(line, lead, std::string("\t\"") + lead[1]);
    // Close each quoted field before the next tab.
    for (std::size_t at = line.find("\t\""); at != std::string::npos; at = line.find("\t\"", at + 1)) {
        const std::size_t next = line.find('\t', at + 1);
        if (next == std::string::npos)
            break;
        line.insert(next, 1, '"');
    }
}

CDbTextDump::Outcome CDbTextDump::Take(std::string_view line, std::string& out)
{
    if (line.size() < kMinLineLength || line.front() == '!')
        return Outcome::Skipped;
    const std::size_t colon = line.find(':');
    // The order of the tests matters: a colon must be found before the digits in front of it are
    // scanned, and at most nine digits keep std::stol within a 32-bit long.
    if (colon == 0 || colon == std::string_view::npos || colon + 1 == line.size() ||
        !std::all_of(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(colon),
                     [](char c) { return c >= '0' && c <= '9'; }) ||
        colon > 9)
        return Outcome::Skipped;
    const long number = std::stol(std::string(line.substr(0, colon)));
    // A mismatch leaves m_expected alone, so the lines after a gap miss as well: with 0, 1, 3, 4
    // both 3 and 4 are reported and the file ends after 1.
    if (number != m_expected)
        return Outcome::SyncMissed;
    // Advanced before the English-only filter, since a dropped line has still used up its number.
    ++m_expected;

    std::string text(line.substr(colon + 1));
    // The relay ends each text with a field of its own behind the last ':'; it goes with the
    // character before that ':'.
    if (const std::size_t last = text.rfind(':'); last != std::string::npos && last > 0) {
        // Here ab;cd;:5 becomes ab;cd. A byte of the form 10xxxxxx continues a UTF-8 character, so
        // the cut moves back to the lead byte and removes that character whole.
        std::size_t cut = last - 1;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;
        text.resize(cut);
    }
    if (m_legacyCharset) {
        UnescapeHexA(text);
        DeviceTextToUtf8(text);
    }
    SemicolonsToTabs(text);
    if (m_englishOnly && !KeepUntranslated(text))
        return Outcome::Dropped;
    // Quoting comes last: KeepUntranslated compares bare fields, and a quoted 1 would no longer
    // match kFixedWords.
    QuoteForSpreadsheet(text);
    out = std::move(text);
    return Outcome::Written;
}

std::optional<QString> CDbTextDump::InitialFileName(const QString& workFolder, std::string_view extLan,
                                                    std::string_view prgVersion)
{
    extLan = extLan.substr(0, std::min(extLan.find_first_of("\r\n"), extLan.size()));
    std::string version(prgVersion);
    std::replace(version.begin(), version.end(), '.', '_');
    if (workFolder.isEmpty() || extLan.empty() || version.empty())
        return std::nullopt;
    // EN and 7.20 give EN_7_20_UTF8.txt.
    return platform::SafeJoin(workFolder, FileNamePart(extLan) + u'_' + FileNamePart(version) + QStringLiteral("_UTF8.txt"));
}

int CDbTextDump::Run(CComPort& port, CProgressLogDlg* progress, QIODevice& file, bool englishOnly)
{
    if (progress != nullptr)
        progress->SetOperation(kReadingDbTexts);
    const bool legacy = port.DetectLegacyCharset(progress);
    // Take does the converting itself; with the port converting too, a text would be converted
    // twice.
    port.SetLegacyCharset(false);
    int lost = 0;
    // Sent only: the lines are read one by one below, however many come.
    port.Transact("g DBText", nullptr, std::nullopt, false, progress);
    if (progress != nullptr) {
        progress->SetRange(0, kProgressRange);
        progress->SetStep(1);
    }
    bool ok = WriteLine(file, "UTF-8");
    CDbTextDump dump(legacy, englishOnly);
    std::string buffer(kReplyLineSize, '\0');
    while (ok) {
        const int n = port.ReadLine(buffer.data(), buffer.size(), progress);
        if (n <= 0)
            break;
        if (progress != nullptr)
            progress->StepIt();
        std::string out;
        switch (dump.Take(std::string_view(buffer.data(), static_cast<std::size_t>(n)), out)) {
        case Outcome::Written:
            ok = WriteLine(file, std::move(out));
            break;
        case Outcome::SyncMissed:
            ++lost;
            if (progress != nullptr) {
                progress->AddLine(kSyncMissed, true);
                progress->CountError();
            }
            break;
        case Outcome::Skipped:
        case Outcome::Dropped:
            break;
        }
    }
    // A dump with a gap stays on screen with its errors: the file ends before the relay's texts do.
    if (progress != nullptr && ok && lost == 0)
        progress->DestroyWindow();
    port.DetectLegacyCharset(progress);
    return ok ? lost : -1;
}
