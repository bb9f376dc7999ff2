/*
 * Checks how a table of translated texts is loaded from a file and looked up. Apart from the tests
 * on the shared fixture and on an unloaded table, each test writes its own file into a temporary
 * folder, builds the table from the path and compares the answers. Titles, captions, operation
 * texts and messages come back as optional strings. View sections are walked instead:
 * FindViewSection gives a line number, and ReadItem moves it on item by item until it returns 0.
 * The written files are padded because a table ignores short ones.
 */
#include "common/LanguageTable.h"

#include "TempFolder.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

const QString kFixture = TestDataPath("common/language-fi.txt");

// A translation file of exactly `size` bytes: the given lines, then padding comment lines.
QString WriteTranslation(const TempFolder& tmp, const QString& name, const QByteArray& lines, int size)
{
    // The size must not be smaller than the given lines, or the cut below takes off their end.
    // Where the table is meant to load, it must also be at least 1000.
    QByteArray content = lines;
    while (content.size() < size)
        content += ";\r\n";
    content.truncate(size);
    // The cut can fall inside a padding line. With 24 bytes of lines and a size of 1000, the
    // padding grows to 1002 bytes and the cut leaves a lone ';' at the end. Overwriting that byte
    // instead of appending one ends the last line and keeps the size exact.
    if (!content.endsWith('\n'))
        content[content.size() - 1] = '\n';
    const QString path = tmp.File(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    // The file is closed, and so flushed, when f goes out of scope on return; the caller can open
    // the path at once.
    f.write(content);
    return path;
}

// Turns a missing text into a visible word, so that found and missing entries can be compared in
// the same way and a failure prints readably.
std::string Text(const std::optional<std::string>& s)
{
    return s.value_or("<none>");
}

} // namespace

TEST(LanguageTable, FilesShorterThan1000BytesAreIgnored)
{
    TempFolder tmp;
    const QByteArray lines = "TAG_PROGRAM(P) \"Title\"\r\n";
    // Both files hold the same lines, so one byte of padding alone decides between ignored and
    // loaded.
    EXPECT_FALSE(CLanguageTable(WriteTranslation(tmp, "short.txt", lines, 999)).IsLoaded());
    const CLanguageTable table(WriteTranslation(tmp, "enough.txt", lines, 1000));
    EXPECT_TRUE(table.IsLoaded());
    EXPECT_EQ(Text(table.GetProgramTitle()), "Title");
    EXPECT_FALSE(CLanguageTable(tmp.File("missing.txt")).IsLoaded());
    EXPECT_FALSE(CLanguageTable(QString()).IsLoaded());
}

TEST(LanguageTable, NothingIsFoundWhileUnloaded)
{
    // The braces matter: with QString() in their place this line would declare a function, not a
    // table.
    const CLanguageTable table(QString{});
    EXPECT_FALSE(table.GetProgramTitle());
    EXPECT_FALSE(table.GetComCaption());
    EXPECT_FALSE(table.GetOperationText(1, 0));
    EXPECT_FALSE(table.GetFixedText("Com", 0));
    EXPECT_FALSE(table.GetMessageText(13, 1));
    // 0 stands for "no such section", which is why the other tests ask for a line number greater
    // than 0.
    EXPECT_EQ(table.FindViewSection("Matrix"), 0);
}

TEST(LanguageTable, FixedSectionsOfTheFixture)
{
    const CLanguageTable t(kFixture);
    // The lookups below run while the array is being filled, so the table has to be loaded by
    // then.
    ASSERT_TRUE(t.IsLoaded());
    struct Case {
        std::optional<std::string> got;
        const char* expected;
    } const cases[] = {
        {t.GetProgramTitle(), "Asetustyökalu"},
        {t.GetComCaption(), "Tiedonsiirto"},
        // A comma behind the closing quote continues the item on the next line.
        {t.GetOperationText(1, 0), "Luetaan valikkoa"},
        {t.GetOperationText(1, 1), "Odota hetki"},
        // Entry 5 has one line; entry 6 is absent; numbers past 39 are ignored.
        {t.GetOperationText(5, 0), "Viisi"},
        {t.GetOperationText(5, 1), "<none>"},
        {t.GetOperationText(6, 0), "<none>"},
        {t.GetOperationText(7, 0), "Seitsemän"},
        {t.GetOperationText(40, 0), "<none>"},
        {t.GetOperationText(1, 2), "<none>"},
        {t.GetFixedText("Com", 0), "Seis"},
        {t.GetFixedText("Com", 2), "Sulje"},
        {t.GetFixedText("MessageBox", 1), "Ei"},
        {t.GetFixedText("MessageBox", 3), "<none>"},
        {t.GetFixedText("Folders", 0), "Suojaus"},
        {t.GetFixedText("Folders", 6), "Muut"},
        {t.GetFixedText("Folders", 7), "<none>"},
        {t.GetFixedText("Other", 0), "<none>"},
        {t.GetMessageText(13, 0), "Laitteen käyttö"},
        {t.GetMessageText(13, 1), "Laite käynnistetään uudelleen."},
        {t.GetMessageText(13, 2), "Jatketaanko?"},
        {t.GetMessageText(13, 3), "<none>"},
        {t.GetMessageText(14, 0), "<none>"},
    };
    // The case number in a failure message counts from 0 in the order of the array.
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(Text(cases[i].got), cases[i].expected) << "case " << i;
}

TEST(LanguageTable, ViewSectionsAndTheirItems)
{
    const CLanguageTable t(kFixture);
    // This is a cursor: ReadItem takes it by reference and leaves it behind the item just read, so
    // the calls below must stay in file order.
    int line = t.FindViewSection("Matrix");
    ASSERT_GT(line, 0);
    EXPECT_EQ(t.FindViewSection("matrix"), 0);  // view names match exactly
    std::string key;
    // An arbitrary start value that no item sets, to show that ReadItem leaves the index alone
    // when the identifier has no digit.
    int index = -7;
    std::vector<std::string> lines;
    ASSERT_EQ(t.ReadItem(line, key, index, lines, 1), 1);
    EXPECT_EQ(key, "connected");
    EXPECT_EQ(index, -7);  // no digit: the index stays
    EXPECT_EQ(lines.front(), "kytketty");
    ASSERT_EQ(t.ReadItem(line, key, index, lines, 1), 1);
    EXPECT_EQ(key, "connected and latched");
    EXPECT_EQ(t.ReadItem(line, key, index, lines, 1), 0);  // the next section begins
}

TEST(LanguageTable, ItemIdentifiersSplitAtTheirFirstDigit)
{
    TempFolder tmp;
    // The key is what stands before the first digit, its blank included, and the index is the
    // number that starts there: "Word 2" gives "Word " and 2, "FB12x" gives "FB" and 12 without
    // the x, and "17" gives an empty key and 17.
    const QByteArray lines = "TAG_VIEW(V) \"v\"\r\n(Word 2) \"a\"\r\n(FB12x) \"b\"\r\n(17) \"c\",\r\n \"d\",\r\n\"e\"\r\n";
    const CLanguageTable t(WriteTranslation(tmp, "ids.txt", lines, 1200));
    int line = t.FindViewSection("V");
    std::string key;
    int index = -1;
    std::vector<std::string> texts;
    // Up to five texts are asked for, but no comma follows "a", so the item ends after one.
    ASSERT_EQ(t.ReadItem(line, key, index, texts, 5), 1);
    EXPECT_EQ(key, "Word ");
    EXPECT_EQ(index, 2);
    ASSERT_EQ(t.ReadItem(line, key, index, texts, 5), 1);
    EXPECT_EQ(key, "FB");
    EXPECT_EQ(index, 12);
    // Continuation lines beyond the count asked for are read past, not returned.
    ASSERT_EQ(t.ReadItem(line, key, index, texts, 2), 2);
    EXPECT_EQ(key, "");
    EXPECT_EQ(index, 17);
    EXPECT_EQ(texts, (std::vector<std::string>{"c", "d"}));
    EXPECT_EQ(t.ReadItem(line, key, index, texts, 2), 0);
}

TEST(LanguageTable, OnlyTheFirst1200LinesCount)
{
    TempFolder tmp;
    QByteArray lines;
    for (int i = 0; i < 1199; ++i)
        lines += ";line\r\n";
    lines += "TAG_PROGRAM(A) \"line 1200\"\r\n";
    lines += "TAG_VIEW(Late) \"line 1201\"\r\n";
    for (int i = 0; i < 298; ++i)
        lines += ";more\r\n";
    const CLanguageTable t(WriteTranslation(tmp, "long.txt", lines, lines.size()));
    EXPECT_EQ(t.LineCount(), 1200u);
    EXPECT_EQ(Text(t.GetProgramTitle()), "line 1200");
    EXPECT_EQ(t.FindViewSection("Late"), 0);
}

TEST(LanguageTable, EntriesThatDoNotFitThePoolAreDropped)
{
    TempFolder tmp;
    // 250 characters take 251 bytes in the pool, one more than their length. A seventh entry would
    // bring the total to 8785 bytes.
    const std::string longText(250, 'x');
    QByteArray lines = "TAG_WINDOW(Com) \"c\"\r\n";
    // Each entry takes five lines of 251 bytes: six entries fill 7530 bytes, the seventh does not fit.
    for (int entry = 0; entry < 7; ++entry) {
        lines += "(" + QByteArray::number(entry) + ") \"" + QByteArray::fromStdString(longText) + "\",\r\n";
        // The first text already ends with a comma; of these four, the last has none, which closes
        // the entry at five lines.
        for (int l = 0; l < 4; ++l)
            lines += "\"" + QByteArray::fromStdString(longText) + "\"" + (l < 3 ? "," : "") + "\r\n";
    }
    const CLanguageTable t(WriteTranslation(tmp, "pool.txt", lines, lines.size() + 10));
    // Entries are numbered from 0, so 5 is the sixth and last one that fits, and 6 is the seventh.
    EXPECT_EQ(Text(t.GetOperationText(5, 1)), longText);
    EXPECT_FALSE(t.GetOperationText(6, 0));
}

TEST(LanguageTable, TextsAreCutToTheirLimitsWithoutSplittingCharacters)
{
    TempFolder tmp;
    // A button text holds 63 bytes. The first ä would take bytes 63 and 64, so the text is cut
    // before it and 62 remain.
    const std::string long70 = std::string(62, 'b') + "ää";  // 66 bytes
    const QByteArray lines = "TAG_WINDOW(Com) \"" + QByteArray(130, 'c') + "\"\r\n(B0) \"" +
                             QByteArray::fromStdString(long70) + "\"\r\n(B1) \"" + QByteArray(254, '\xBF') +
                             "\"\r\nTAG_WINDOW(Folders) \"f\"\r\n(FB1) \"" +
                             QByteArray("1234567890abcdefgh") + "\"\r\n(FB2) \"" +
                             QByteArray("12345678901234\xF0\x9F\x98\x80") + "\"\r\n(FB3) \"" +
                             QByteArray(20, '\x80') + "\"\r\n";
    const CLanguageTable t(WriteTranslation(tmp, "cut.txt", lines, 1100));
    // A caption holds 127 bytes, so three of the 130 are lost.
    EXPECT_EQ(t.GetComCaption()->size(), 127u);
    EXPECT_EQ(Text(t.GetFixedText("Com", 0)), std::string(62, 'b'));
    // A folder text holds 15 bytes, so the last three of these 18 characters go.
    EXPECT_EQ(Text(t.GetFixedText("Folders", 1)), "1234567890abcde");
    // A four-byte character across the limit goes whole; a run of bytes that only look like the
    // inside of a character is no character, and is cut at the limit instead of to nothing.
    EXPECT_EQ(Text(t.GetFixedText("Folders", 2)), "12345678901234");
    EXPECT_EQ(Text(t.GetFixedText("Folders", 3)), std::string(15, '\x80'));
    EXPECT_EQ(Text(t.GetFixedText("Com", 1)), std::string(63, '\xBF'));
}

TEST(LanguageTable, AByteOrderMarkIsNotPartOfTheFirstLine)
{
    TempFolder tmp;
    const QByteArray lines = "TAG_PROGRAM(P) \"Title\"\r\nTAG_WINDOW(Com) \"Tiedonsiirto\"\r\n(B0) \"Seis\"\r\n";
    // The title stands on the line that the mark precedes, so finding it shows that the mark was
    // taken off before the line was read.
    const CLanguageTable t(WriteTranslation(tmp, "bom.txt", "\xEF\xBB\xBF" + lines, 1000));
    ASSERT_TRUE(t.IsLoaded());
    EXPECT_EQ(Text(t.GetProgramTitle()), "Title");
    EXPECT_EQ(Text(t.GetComCaption()), "Tiedonsiirto");
    EXPECT_EQ(Text(t.GetFixedText("Com", 0)), "Seis");
    // Only a mark at the very start is one; the same bytes later are text.
    const CLanguageTable later(WriteTranslation(tmp, "late.txt", lines + "TAG_VIEW(\xEF\xBB\xBFV) \"v\"\r\n", 1000));
    // The escape \xBF ends before the V only because V is no hex digit; a section name starting
    // with A to F would be swallowed by it.
    EXPECT_GT(later.FindViewSection("\xEF\xBB\xBFV"), 0);
}

TEST(LanguageTable, NumbersInItemKeysBeyondTheIntegerRangeMatchNothing)
{
    TempFolder tmp;
    struct Case {
        const char* item;
        const char* what;
        // A plain function pointer, which lambdas without captures convert to. The lookup must
        // wait until the loop has built the table for its case.
        std::optional<std::string> (*lookup)(const CLanguageTable&);
        const char* expected;
    } const cases[] = {
        // 2^32 and 2^32 + 5 would wrap to button 0 and entry 5.
        {"(B4294967296) \"wrapped\"", "button 0", [](const CLanguageTable& t) { return t.GetFixedText("Com", 0); },
         "<none>"},
        {"(4294967301) \"wrapped\"", "entry 5", [](const CLanguageTable& t) { return t.GetOperationText(5, 0); },
         "<none>"},
        {"(B99999999999999999999999) \"huge\"", "button 0",
         [](const CLanguageTable& t) { return t.GetFixedText("Com", 0); }, "<none>"},
        // Leading zeros are no overflow.
        {"(B000000000000000000002) \"two\"", "button 2", [](const CLanguageTable& t) { return t.GetFixedText("Com", 2); },
         "two"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        const QByteArray lines = QByteArray("TAG_WINDOW(Com) \"c\"\r\n") + c.item + "\r\n(B1) \"after\"\r\n";
        // Each pass reuses the file name. Opening for writing only empties the old file, so
        // nothing of the previous case is left in it.
        const CLanguageTable t(WriteTranslation(tmp, "big.txt", lines, 1000));
        EXPECT_EQ(Text(c.lookup(t)), c.expected) << c.what;
        EXPECT_EQ(Text(t.GetFixedText("Com", 1)), "after");  // the item is read past, not a stop
    }
}
