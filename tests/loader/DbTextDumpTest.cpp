// The translators' dump of a relay's database texts: the reply lines' numbering, cut, character
// set, quoting and English-only rule, the initial file name, and whole dumps from the simulated
// relays compared with golden texts.

#include "LoaderRelayFixture.h"

#include "commands/DbTextCommands.h"
#include "loader/DbTextDump.h"

#include <QBuffer>

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Outcome = CDbTextDump::Outcome;

TEST(DbTextDump, ReplyLinesAreNumberedCutAndTabbed)
{
    struct Case {
        const char* what;
        std::string line;
        Outcome outcome;
        std::string out;
    } const cases[] = {
        {"cut at the last ':' with the character before it", "0:Lähtö;Output;Relay;;+1;:", Outcome::Written,
         "Lähtö\tOutput\tRelay\t\t\"+1"},
        {"':' inside the text", "1:Clock: hh:mm;Kello: hh:mm;:", Outcome::Written, "Clock: hh:mm\tKello: hh:mm"},
        {"no ':' after the first character", "2:Plain text;Teksti", Outcome::Written, "Plain text\tTeksti"},
        {"':' as the first character only", "3::Plain text", Outcome::Written, ":Plain text"},
        {"a two-byte character before the ':'", "4:Lähtö;Output;Lähtö:", Outcome::Written, "Lähtö\tOutput\tLäht"},
        {"comment", "!5:Not a text line", Outcome::Skipped, ""},
        {"ten characters", "5:abcdefgh", Outcome::Skipped, ""},
        {"no number", "x:abcdefghijk", Outcome::Skipped, ""},
        {"no ':'", "5 abcdefghijk", Outcome::Skipped, ""},
        {"number not the next", "7:abcdefghijk", Outcome::SyncMissed, ""},
        {"the next after all", "5:abcdefghijk", Outcome::Written, "abcdefghijk"},
    };
    // Neither the 7-bit conversion nor the English-only rule is on, so the texts come out with
    // just their numbers, ends and separators changed. A ';' becomes a tab, and the last field
    // "+1" gets an opening quote only, because no tab follows it.
    CDbTextDump dump(false, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string out;
        EXPECT_EQ(dump.Take(c.line, out), c.outcome);
        EXPECT_EQ(out, c.out);
    }
}

// A missed number is not caught up with. After 0 and 1 the dump waits for 2, so 3 is missed, and 4
// is missed as well although it follows 3.
TEST(DbTextDump, AGapLosesEveryLaterLine)
{
    CDbTextDump dump(false, false);
    std::vector<Outcome> seen;
    for (const char* line : {"0:First text;Eka;:", "1:Second text;Toka;:", "3:Fourth text;Neljäs;:",
                             "4:Fifth text;Viides;:"}) {
        std::string out;
        seen.push_back(dump.Take(line, out));
    }
    EXPECT_EQ(seen, (std::vector{Outcome::Written, Outcome::Written, Outcome::SyncMissed, Outcome::SyncMissed}));

    // The line of the example comes as number 12.
    CDbTextDump later(false, false);
    // The same string is used for thirteen lines, and the last comparison expects the final line
    // alone, so Take must replace what the string held and not append to it.
    std::string out;
    // Numbers 0 to 11 have to be written first, or the dump would report number 12 as missed.
    for (int n = 0; n < 12; ++n)
        ASSERT_EQ(later.Take(std::to_string(n) + ":Some text;Teksti;:", out), Outcome::Written);
    ASSERT_EQ(later.Take("12:Lähtö;Output;Relay;;+1;:", out), Outcome::Written);
    EXPECT_EQ(out, "Lähtö\tOutput\tRelay\t\t\"+1");
}

TEST(DbTextDump, SevenBitTextsBecomeUtf8)
{
    // The first argument turns on the 7-bit conversion: '{' gives ä, '|' gives ö and "[\]" gives
    // ÄÖÅ. "$F8" is a code of three characters for the degree sign, so the C behind it remains as
    // text.
    CDbTextDump dump(true, false);
    std::string out;
    ASSERT_EQ(dump.Take("0:L{ht| 1;Temperature $F8C;[\\];:", out), Outcome::Written);
    EXPECT_EQ(out, "Lähtö 1\tTemperature °C\tÄÖÅ");
}

TEST(DbTextDump, EnglishOnlyKeepsUntranslatedWords)
{
    // Fields 4 and 5 are the label and its translation, 7 and 8 the description and its
    // translation. A line of eight fields is kept when one of these pairs is equal, not empty and
    // not a fixed word or number. In "Start;Käynnistys;;Start signal;Start signal" the label
    // differs, but the equal description keeps the line.
    struct Case {
        const char* what;
        std::string line;  // fields 1 to 8 as the relay gives them
        bool kept;
    } const cases[] = {
        {"fixed word I>", "n;g;u;I>;I>;;;", false},
        {"word to translate", "n;g;u;Start;Start;;;", true},
        {"fixed number", "n;g;u;10;10;;;", false},
        {"17 is no fixed word", "n;g;u;17;17;;;", true},
        {"label translated", "n;g;u;Start;Käynnistys;;;", false},
        {"description untranslated", "n;g;u;Start;Käynnistys;;Start signal;Start signal", true},
        {"description fixed", "n;g;u;;;;I.>>;I.>>", false},
        {"all empty", "n;g;u;;;;;", false},
        {"four fields", "n;g;Start;Start", false},
        {"five fields, field 5 missing ends equal", "n;g;u;Start;Start", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new dump for each row, since each line is sent as number 0 and a dump that has written
        // it would wait for number 1.
        CDbTextDump dump(false, true);
        std::string out;
        EXPECT_EQ(dump.Take("0:" + c.line + ";:", out), c.kept ? Outcome::Written : Outcome::Dropped);
    }
}

TEST(DbTextDump, FieldsThatLookLikeNumbersAreQuoted)
{
    // A field of digits, with or without a leading '+', is quoted when a tab stands before it. The
    // closing quote goes before the next tab, so a last field gets the opening one only: "1\t2"
    // becomes "1\t\"2", with the first field left as it is. A leading '-' or a letter prevents
    // quoting.
    struct Case {
        std::string line, quoted;
    } const cases[] = {
        {"a\t1\tb", "a\t\"1\"\tb"},
        {"1\t2", "1\t\"2"},
        {"a\t+5\t20\t", "a\t\"+5\"\t\"20\"\t"},
        {"a\t-1\tx1", "a\t-1\tx1"},
        {"a\t\t12", "a\t\t\"12"},
    };
    for (const Case& c : cases) {
        // The quoting changes the string in place, so it works on a copy of the constant row.
        std::string line = c.line;
        CDbTextDump::QuoteForSpreadsheet(line);
        EXPECT_EQ(line, c.quoted) << c.line;
    }
}

TEST(DbTextDump, InitialFileNameStaysInTheWorkFolder)
{
    // Only the first line of the language name is used. '/', '\' and ':' become '_', as do the
    // dots of the version, while dots in the language name stay: without a separator ".._.._etc_x"
    // is a plain file name and cannot lead out of the folder. An empty language or version gives
    // no name.
    struct Case {
        const char* extLan;
        const char* version;
        std::optional<QString> name;
    } const cases[] = {
        {"Finnish", "10.74", "/w/Finnish_10_74_UTF8.txt"},
        {"Finnish\r\nSuomi", "6.2.1", "/w/Finnish_6_2_1_UTF8.txt"},
        {"../../etc/x", "1.0", "/w/.._.._etc_x_1_0_UTF8.txt"},
        {"C:\\temp", "1", "/w/C__temp_1_UTF8.txt"},
        {"", "10.74", std::nullopt},
        {"Finnish", "", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CDbTextDump::InitialFileName("/w", c.extLan, c.version), c.name) << c.extLan;
}

// --- Against the simulated relays ---------------------------------------------------------------

class DbTextDumpThreads : public LoaderRelayTest {
protected:
    // The ASSERT macros return from this function only, so after a failure here the calling test
    // still goes on.
    void StartTexts(const char* fixture)
    {
        const QByteArray json = ShippedFixtureText(fixture);
        std::string error;
        auto texts = sim::ParseDbTexts(json, error);
        ASSERT_TRUE(texts.has_value()) << error;
        // The lambda holds its own copy of the texts, because the local `texts` ends with this
        // function while the relay goes on using the command table.
        relay = StartRelayOnCom(json, kRelayComNumber,
                                WithCommands([t = *texts](sim::CCommandTable& table) {
                                    sim::RegisterDbTextCommands(table, t);
                                }));
        ASSERT_NE(relay, nullptr);
        ASSERT_TRUE(port.Open(u"COM7", 38400));
    }
    // Returns what was written and compares the result of Run with the expected number of lost
    // lines. The checks are EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    std::string Dump(bool englishOnly, int expectedLost = 0)
    {
        QBuffer file;
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_EQ(CDbTextDump::Run(port, &dlg, file, englishOnly), expectedLost);
        return file.data().toStdString();
    }
    static std::string Golden(const char* name)
    {
        QFile file(TestDataPath(QString("loader/") + name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        return file.readAll().toStdString();
    }
};

TEST_F(DbTextDumpThreads, Utf8RelayGivesTheGoldenTexts)
{
    StartTexts("dbtext-utf8.json");
    EXPECT_EQ(Dump(false), Golden("dbtexts-all.txt"));
    EXPECT_FALSE(dlg.IsCreated()) << "closed after a whole dump";
    // The first dump closed the window, so it is created again before the second run.
    dlg.Create();
    EXPECT_EQ(Dump(true), Golden("dbtexts-english.txt"));
    EXPECT_FALSE(port.IsLegacyCharset());
}

TEST_F(DbTextDumpThreads, SevenBitRelayGivesTheSameUtf8Texts)
{
    // The golden file is the one used for the UTF-8 relay, so a difference can only come from the
    // conversion of the characters.
    StartTexts("dbtext-7bit.json");
    EXPECT_EQ(Dump(false), Golden("dbtexts-all.txt"));
    EXPECT_TRUE(port.IsLegacyCharset()) << "the port's conversion is back";
}

TEST_F(DbTextDumpThreads, ALostLineEndsTheFileAndKeepsTheWindowOpenWithTheErrors)
{
    StartTexts("dbtext-gap.json");
    const std::string all = Golden("dbtexts-all.txt");
    // Each pass finds the next CR LF and steps over its two characters, so after three passes
    // `third` is the offset of the fourth line. The expected file is the golden text up to there,
    // with its last line end included.
    std::size_t third = 0;
    for (int line = 0; line < 3; ++line)
        third = all.find("\r\n", third) + 2;
    EXPECT_EQ(Dump(false, 3), all.substr(0, third));
    // The log shows a repeated line once; the error count tells how many were lost.
    EXPECT_TRUE(Logged("SYNC MISSED"));
    EXPECT_EQ(dlg.GetErrorCount(), 3);
    EXPECT_TRUE(dlg.IsCreated()) << "the window stays to show that the file is incomplete";
}

} // namespace
