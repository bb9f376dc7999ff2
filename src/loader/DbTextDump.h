#pragma once
// The database texts of a relay dumped for translators: "g DBText" answers "n:text;..." lines
// numbered from 0, which become tab-separated UTF-8 lines of a text file whose first line is
// "UTF-8". Fields that a spreadsheet would take for numbers are quoted; the English-only dump keeps
// just the lines whose label or description is still untranslated.

#include <QString>

#include <optional>
#include <string>
#include <string_view>

class CComPort;
class CProgressLogDlg;
class QIODevice;

class CDbTextDump {
public:
    static constexpr int kProgressRange = 2500;
    static constexpr std::size_t kReplyLineSize = 510;

    enum class Outcome { Written, Skipped, SyncMissed, Dropped };

    CDbTextDump(bool legacyCharset, bool englishOnly) : m_legacyCharset(legacyCharset), m_englishOnly(englishOnly) {}

    // One reply line: what became of it, and the file's line (without CR LF) when written.
    Outcome Take(std::string_view line, std::string& out);

    // The tab-separated line (before quoting) still needs translating.
    static bool KeepUntranslated(std::string_view line);
    // Every field but the first that begins with '1', '2' or '+' gets an opening quote, and a
    // closing one unless it is the last field.
    static void QuoteForSpreadsheet(std::string& line);
    // The work folder and "<ExtLan's first line>_<PrgVersion, '.' as '_'>_UTF8.txt"; each part
    // becomes one file-name part. Nothing when a part is empty or the name is not safe.
    static std::optional<QString> InitialFileName(const QString& workFolder, std::string_view extLan,
                                                  std::string_view prgVersion);

    // Asks the relay for its texts and writes the file (the "UTF-8" line first); the port's own
    // character conversion is off meanwhile and comes back as the relay's set decides. The number
    // of lines lost by a gap in the numbering; -1 when the request could not be sent or a line not
    // written.
    static int Run(CComPort& port, CProgressLogDlg* progress, QIODevice& file, bool englishOnly);

private:
    bool m_legacyCharset;
    bool m_englishOnly;
    long m_expected = 0;
};
