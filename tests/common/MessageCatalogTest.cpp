/*
 * Checks the message boxes that the catalog builds: caption, three lines, icon, buttons and
 * default button. Rows of a table give a code, flags, arguments and whether the Finnish table
 * translates, and the finished content is compared with the row. Further tests sweep the codes 0
 * to 38, build the range question from an item's name and description, and format single lines.
 * Finnish() supplies the one language table that the translated checks share, while ButtonSet and
 * Lines turn a message into plain strings that are short to write in a row and readable when a
 * check fails.
 */
#include "common/LanguageTable.h"
#include "common/MessageCatalog.h"
#include "common/Utf8.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// The table is read from the test data at the first call and then shared by the tests of this
// file. Callers only get a const reference, so no test can change what another one sees.
const CLanguageTable& Finnish()
{
    static const CLanguageTable table(TestDataPath("common/messages-fi.txt"));
    return table;
}

// The buttons of a message as the catalog names its sets: "OK" for OK mode, then Y, N and C.
std::string ButtonSet(const MessageBoxContent& c)
{
    // In OK mode the Yes flag is not looked at, but No and Cancel are still appended. An expected
    // "OK" therefore also proves that those two are off, since a set Cancel would give "OKC".
    std::string set = c.okMode ? "OK" : (c.yes ? "Y" : "");
    return set + (c.no ? "N" : "") + (c.cancel ? "C" : "");
}

// Converts the lines to UTF-8 so that rows can be written as ordinary literals. Empty lines are
// kept, so a message with one line of text still compares as three strings, such as "File
// corrupted", "" and "".
std::vector<std::string> Lines(const MessageBoxContent& c)
{
    std::vector<std::string> lines;
    for (const std::u16string& l : c.lines)
        lines.push_back(Utf16ToUtf8(l));
    return lines;
}

// Short names that keep a row of the case table on two or three lines.
constexpr int Q = kIconQuestion;
constexpr int W = kIconExclamation;
constexpr int None = kIconNone;

// One call of MessageByCode and all that is expected of its result. The rows are filled by
// position, so a new field in the middle shifts the values of every row.
struct CatalogCase {
    const char* what;
    int code;
    // False passes no table at all, which gives the built-in English texts.
    bool translated;
    // 0 keeps the message's own buttons and icon. kMbYesNo takes Cancel away from code 0 and
    // kMbYesNoCancel adds it to code 13, but the default button stays what the message says, even
    // if it is no longer offered.
    uint32_t flags;
    std::vector<MessageArg> args;
    // std::nullopt means that the message has no caption, which is not the same as an empty one.
    // It is expected for unknown codes and for the range question when no table is given.
    std::optional<std::string> caption;
    std::vector<std::string> lines;
    int icon;
    std::string buttons;
    // Compared on its own and not against the buttons: code 25 offers Yes and No, yet its default
    // is Cancel.
    int defaultButton;
};

} // namespace

TEST(MessageCatalog, MessagesByCode)
{
    // Stops here if the test data cannot be read. Otherwise each translated row would fail with a
    // misleading difference in its texts.
    ASSERT_TRUE(Finnish().IsLoaded());
    const std::u16string umlauts = u"Mittari ÄÖ";
    const CatalogCase cases[] = {
        {"save question", 0, false, 0, {}, "Document not saved",
         {"Do you want to save the current document?", "(New file name will be asked)", ""}, Q, "YNC", kButtonCancel},
        {"flags 4 take Cancel away, keep the default", 0, false, kMbYesNo, {}, "Document not saved",
         {"Do you want to save the current document?", "(New file name will be asked)", ""}, Q, "YN", kButtonCancel},
        {"flags 0x24 of the record prompt", 2, false, kMbYesNo | kMbIconQuestion, {}, "Record not saved",
         {"Do you want to save the current record?", "", ""}, Q, "YN", kButtonCancel},
        {"flags 3 bring Cancel back", 13, false, kMbYesNoCancel, {}, "Device Utilities",
         {"Device will be rebooted.", "Do you want to continue?", ""}, W, "YNC", kButtonNo},
        {"notice with Cancel only", 3, false, 0, {}, "Disturbance Record", {"No record available!", "", ""}, W, "C",
         kButtonCancel},
        {"default Yes", 4, false, 0, {}, "Disturbance Record", {"Clear the oldest record from device?", "", ""}, Q,
         "YN", kButtonYes},
        {"default No", 5, false, 0, {}, "Disturbance Record", {"Clear all records from device?", "", ""}, Q, "YN",
         kButtonNo},
        {"a count in line 1", 6, false, 0, {3}, "Disturbance Record",
         {"Device has 3 Disturbance Recording(s).", "Do you want to read the oldest record now?", ""}, Q, "YN",
         kButtonYes},
        {"missing arguments leave the places", 6, false, 0, {}, "Disturbance Record",
         {"Device has %d Disturbance Recording(s).", "Do you want to read the oldest record now?", ""}, Q, "YN",
         kButtonYes},
        {"line 2 takes what line 1 left", 11, false, 0, {u"ZR-7", u"1001", u"ZR-8", u"2002"}, "Wrong serial number",
         {"This document file was read from ZR-7, sn:1001.", "Do you want to connect ZR-8, sn:2002?", ""}, Q, "YN",
         kButtonYes},
        {"three arguments for four places", 11, false, 0, {u"ZR-7", u"1001", u"ZR-8"}, "Wrong serial number",
         {"This document file was read from ZR-7, sn:1001.", "Do you want to connect ZR-8, sn:%s?", ""}, Q, "YN",
         kButtonYes},
        {"surplus arguments are ignored", 12, false, 0, {u"ZR-7", umlauts, 5}, "Wrong Device",
         {"This document file was read from ZR-7.", "Do you really want to connect Mittari ÄÖ?", ""}, W, "YN",
         kButtonNo},
        {"three lines, Yes only", 14, false, 0, {}, "Boot Loader Needed",
         {"This utility needs the Zolt boot loader.", "It's included on every Zolt firmware packet (*.zef).",
          "Please select any available (for example ZOLT7xx_V4_81.zef)."},
         W, "Y", kButtonYes},
        {"OK notice", 22, false, 0, {}, "Serial Communication", {"Time & date sent succesfully", "", ""}, W, "OK",
         kButtonYes},
        {"a default that is not offered", 25, false, 0, {}, "Read error", {"Would you like to retry?", "", ""}, W,
         "YN", kButtonCancel},
        {"an integer for a text place", 32, false, 0, {64}, "Sample rate error",
         {"Unsupported sample rate (64 samples/cycle).", "Supported sample rates are 32 samples/cycle (preferred),",
          "16 and 8 samples/cycle (interpolated)."},
         W, "C", kButtonCancel},
        {"flags 0x30 give an icon", 34, false, kMbIconExclamation, {}, "Problem with file", {"File corrupted", "", ""},
         W, "C", kButtonCancel},
        {"no icon", 35, false, 0, {}, "Problem with file", {"Cannot open file", "", ""}, None, "C", kButtonCancel},
        {"Yes only, default Cancel", 36, false, 0, {}, "Output matrix",
         {"Unknown signal name.", "Please close the file and re-read all settings from the device.", ""}, None, "Y",
         kButtonCancel},
        {"Yes and Cancel", 37, false, 0, {}, "Release latches", {"Release all latches?", "", ""}, None, "YC",
         kButtonCancel},
        {"other icon and button bits change nothing", 38, false, 0x41, {}, "Release latches",
         {"Unable to release latches", "", ""}, None, "Y", kButtonCancel},
        {"the range question has no texts by code", 26, false, 0, {}, std::nullopt, {"", "", ""}, None, "YNC",
         kButtonCancel},
        {"unknown code", 39, false, 0, {}, std::nullopt, {"", "", ""}, None, "YNC", kButtonCancel},
        {"negative code", -1, false, 0, {1}, std::nullopt, {"", "", ""}, None, "YNC", kButtonCancel},

        {"caption only: the English lines stay", 1, true, 0, {}, "Asiakirjaa ei ole tallennettu",
         {"Do you want to save changes?", "", ""}, Q, "YNC", kButtonCancel},
        {"a translated line is formatted", 6, true, 0, {3}, "Häiriötallenne",
         {"Laitteessa on 3 häiriötallennetta.", "Luetaanko vanhin tallenne nyt?", ""}, Q, "YN", kButtonYes},
        {"a stray percent sign uses up every argument", 12, true, 0, {u"ZR-7", u"ZR-8"}, "Väärä laite",
         {"Asiakirja on 100% laitteesta %s.", "Yhdistetäänkö laitteeseen %s?", ""}, W, "YN", kButtonNo},
        {"caption and line 1: line 2 stays English", 13, true, 0, {}, "Laitteen käyttö",
         {"Laite käynnistetään uudelleen.", "Do you want to continue?", ""}, W, "YN", kButtonNo},
        {"line 3 is never formatted", 32, true, 0, {u"12", u"left over"}, "Näytetaajuus",
         {"Näytetaajuutta 12 näytettä/jakso ei tueta.", "Tuetut taajuudet: 32, 16 ja 8 näytettä/jakso.",
          "Kolmas rivi %s jää ennalleen."},
         W, "C", kButtonCancel},
        {"the range question by code: the table's lines only", 26, true, 0, {}, "Alue puuttuu",
         {"Asetteluarvon aluetta ei voi lukea!", "Jatketaanko lukemista?", "KYLLÄ ohittaa alueen tälle parametrille."},
         None, "YNC", kButtonCancel},
        {"unknown code with table lines", 39, true, kMbIconQuestion, {}, "Tuntematon",
         {"Vain taulukon teksti", "", ""}, Q, "YNC", kButtonCancel},
        {"no entry: English", 0, true, 0, {}, "Document not saved",
         {"Do you want to save the current document?", "(New file name will be asked)", ""}, Q, "YNC", kButtonCancel},
    };
    for (const CatalogCase& c : cases) {
        // Adds the row's description to the output of a failed check, as the checks below are the
        // same for each row.
        SCOPED_TRACE(c.what);
        const MessageBoxContent m = MessageByCode(c.code, c.flags, c.args, c.translated ? &Finnish() : nullptr);
        EXPECT_EQ(m.caption, c.caption);
        EXPECT_EQ(Lines(m), c.lines);
        EXPECT_EQ(m.icon, c.icon);
        EXPECT_EQ(ButtonSet(m), c.buttons);
        EXPECT_EQ(m.defaultButton, c.defaultButton);
    }
}

// Guards the whole range of built-in codes, including those that have no row of their own above.
// Codes are checked without a table and without arguments, so places such as %d are still in the
// lines when their length is measured.
TEST(MessageCatalog, EveryCodeUpTo38HasACaptionAndFitsTheBox)
{
    for (int code = 0; code <= 38; ++code) {
        SCOPED_TRACE(code);
        const MessageBoxContent m = MessageByCode(code, 0, {}, nullptr);
        EXPECT_EQ(m.caption.has_value(), code != kRangeQuestionCode);
        EXPECT_FALSE(m.lines[0].empty() && code != kRangeQuestionCode);
        // The limit counts UTF-16 units, not bytes. An inserted argument could make a line longer
        // than what is measured here.
        for (const std::u16string& line : m.lines)
            EXPECT_LE(line.size(), 64u);
    }
}

// RangeQuestion takes its caption from the item: name and description joined by a comma without a
// blank, or whichever of the two is there, or no caption if both are missing.
TEST(MessageCatalog, RangeQuestion)
{
    struct Case {
        std::optional<std::string> name, description, caption;
    } const captions[] = {
        {"Ia>", "Overcurrent stage 1", "Ia>,Overcurrent stage 1"},
        {"Ia>", std::nullopt, "Ia>"},
        {std::nullopt, "Overcurrent stage 1", "Overcurrent stage 1"},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : captions) {
        const MessageBoxContent m = RangeQuestion(c.name, c.description, nullptr);
        EXPECT_EQ(m.caption, c.caption);
        EXPECT_EQ(Lines(m), (std::vector<std::string>{"Cannot read setting range!", "Would you like to continue reading?",
                                                      "Selecting YES will ignore range for this parameter."}));
        // These differ from what MessageByCode gives for the same question by its code: there it
        // has no icon, offers Cancel as well and has Cancel as the default.
        EXPECT_EQ(m.icon, kIconExclamation);
        EXPECT_EQ(ButtonSet(m), "YN");
        EXPECT_EQ(m.defaultButton, kButtonNo);
    }
    // The table's lines 1 to 3 replace the texts; its caption does not replace the item's.
    const MessageBoxContent fi = RangeQuestion("Ia>", "Ylivirta", &Finnish());
    EXPECT_EQ(fi.caption, "Ia>,Ylivirta");
    EXPECT_EQ(Lines(fi), (std::vector<std::string>{"Asetteluarvon aluetta ei voi lukea!", "Jatketaanko lukemista?",
                                                   "KYLLÄ ohittaa alueen tälle parametrille."}));
}

// FormatMessageLine handles the arguments one after another, each time looking for the next
// percent sign behind the last inserted value. If d or s follows, the argument goes in. If not,
// the argument is spent and the search stays at that sign, so all later ones are spent there too:
// "%d% and %d" with 7, 8 and 9 becomes "7% and %d" with 3 used.
TEST(MessageCatalog, FormattingALine)
{
    struct Case {
        const char* what;
        const char* text;
        std::vector<MessageArg> args;
        const char* expected;
        // The count after the call, which includes arguments that a stray percent sign has used up
        // without inserting them.
        size_t used;
    } const cases[] = {
        {"integer", "%d items", {5}, "5 items", 1},
        {"negative and extreme integers", "%d %d %d", {-12, INT32_MIN, INT32_MAX}, "-12 -2147483648 2147483647", 3},
        {"adjacent places", "%d%s", {1, u"b"}, "1b", 2},
        {"text converted to UTF-8", "[%s]", {u"Jännite \U0001F50C"}, "[Jännite \U0001F50C]", 1},
        {"a text for a number place", "%d", {u"seven"}, "seven", 1},
        {"an empty text", "a%sb", {u""}, "ab", 1},
        {"more places than arguments", "%d and %d", {1}, "1 and %d", 1},
        {"no place uses no argument", "no places", {1, 2}, "no places", 0},
        {"no arguments", "%d", {}, "%d", 0},
        {"a stray percent sign uses up the rest", "100% sure %d", {7, 8}, "100% sure %d", 2},
        {"after a filled place too", "%d% and %d", {7, 8, 9}, "7% and %d", 3},
        {"upper case is not a place", "%D", {1}, "%D", 1},
        {"a doubled percent sign", "%%d", {1}, "%%d", 1},
        {"a percent sign at the end", "50%", {1}, "50%", 1},
        {"an inserted value is not searched", "%s then %d", {u"50%d", 9}, "50%d then 9", 2},
        {"nor a stray sign inside it", "%s/%s", {u"100%", u"x"}, "100%/x", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Must be set before the call, as it is read as the index of the first argument to use.
        size_t used = 0;
        EXPECT_EQ(FormatMessageLine(c.text, c.args, used), c.expected);
        EXPECT_EQ(used, c.used);
    }
    // Counting goes on from where the previous line stopped.
    const std::vector<MessageArg> args = {1, 2, 3};
    // Two arguments are already spent, so the first place gets the third value, 3. Nothing is left
    // for the second place, which stays as %d.
    size_t used = 2;
    EXPECT_EQ(FormatMessageLine("%d and %d", args, used), "3 and %d");
    EXPECT_EQ(used, 3u);
}
