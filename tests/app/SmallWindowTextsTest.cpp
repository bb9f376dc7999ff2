// What the Quick Help, Log View and splash windows show, without their windows: the help lines,
// the numbered log lines and where the splash pictures go.

#include "app/view/LogViewText.h"
#include "app/help/QuickHelpList.h"
#include "app/application/SplashLayout.h"

#include "PluginTestSupport.h"
#include "TempFolder.h"

#include "platform/ProgramFiles.h"

TEST(QuickHelpList, EveryCrEndsALine)
{
    // A CR closes a line and an LF is dropped wherever it stands, so "a\n\nb\r\r" gives "ab" and
    // then an empty line. Text after the last CR is lost, which is why "no end" gives no lines. A
    // byte above 0x7F becomes the character of the same code.
    const struct {
        std::string bytes;
        QStringList lines;
    } cases[] = {
        {"F1 Help\r\nF10 Write\r\n", {"F1 Help", "F10 Write"}},
        {"one\rtwo\r", {"one", "two"}},
        {"a\n\nb\r\r", {"ab", ""}},
        {"no end", {}},
        {"kept\rlost", {"kept"}},
        {"\xE4\r", {QString(QChar(0xE4))}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(CQuickHelpList::SplitLines(c.bytes), c.lines);
    }
}

TEST(QuickHelpList, IsFoundWithTheProgramsData)
{
    TempFolder temp;
    // Both folders are static settings that outlive the test, so they are emptied again at the
    // end. Nothing is put in the share folder, so the load that succeeds finds its file in the
    // program folder.
    platform::CProgramFiles::SetProgramFolder(temp.Path());
    platform::CProgramFiles::SetShareFolder(temp.File("share"));
    CQuickHelpList list;
    // The same list object is loaded again once the file exists, so a failed load must leave it
    // empty and still usable.
    EXPECT_FALSE(list.Load());
    EXPECT_TRUE(list.Lines().isEmpty());
    ASSERT_TRUE(WriteFile(temp.File("rezeda.RIZ"), "Ctrl+P Print\r\n"));
    EXPECT_TRUE(list.Load());
    EXPECT_EQ(list.Lines(), QStringList{"Ctrl+P Print"});
    platform::CProgramFiles::SetProgramFolder({});
    platform::CProgramFiles::SetShareFolder({});
}

TEST(LogViewText, NumbersTheLinesLongEnoughToShow)
{
    CLogViewText log;
    // "1.\t" and a line of 7 characters make 10: not shown, and no number is used up.
    log.SetText("short12\r\n\r\nFirst line\r\n8 chars.\r\nSecond line");
    // The number and tab count towards the length: "2.\t8 chars." has 11 characters and is shown,
    // one more than the limit that hides "short12". The last line is listed though no line break
    // ends it.
    EXPECT_EQ(log.BuildList(), (QStringList{"1.\tFirst line", "2.\t8 chars.", "3.\tSecond line"}));

    log.SetText("\r\n\r\n\r\n");
    int steps = 0;
    EXPECT_TRUE(log.BuildList([&] { ++steps; }).isEmpty());
    // Three line breaks split the text into four empty pieces. The callback runs for each of them,
    // including those that are not listed.
    EXPECT_EQ(steps, 4);

    // Beyond 4096 lines nothing more is listed.
    QByteArray many;
    for (int i = 0; i < 5000; ++i)
        many += "a log line of the run\r\n";
    log.SetText(many);
    const QStringList listed = log.BuildList();
    // The 5000 lines are all long enough to show, so the limit alone cuts the list, and the last
    // number equals the list's size.
    EXPECT_EQ(listed.size(), 4096);
    EXPECT_EQ(listed.last(), "4096.\ta log line of the run");
}

TEST(LogViewText, ReadsUtf8LogsWholeAndOthersByteForByte)
{
    TempFolder temp;
    // A Finnish text whose two-byte characters straddle the 1023-byte blocks of a block reader.
    std::string utf8 = std::string(1022, '-') + "\xC3\xA4ness\xC3\xA4 kaikki OK\r\n";
    ASSERT_TRUE(WriteFile(temp.File("utf8.log"), utf8));
    CLogViewText log;
    ASSERT_TRUE(log.LoadFile(temp.File("utf8.log")));
    EXPECT_EQ(log.GetTitle(), temp.File("utf8.log"));
    EXPECT_TRUE(log.BuildList().value(0).endsWith(QString::fromUtf8("\xC3\xA4ness\xC3\xA4 kaikki OK")));

    // Here \xE4 is followed by a plain "k", which is not valid UTF-8, so the file has to be read
    // with one character per byte.
    ASSERT_TRUE(WriteFile(temp.File("latin1.log"), "Yhteys \xE4kki\xE4 poikki\r\n"));
    ASSERT_TRUE(log.LoadFile(temp.File("latin1.log")));
    EXPECT_EQ(log.BuildList().value(0), QString::fromUtf8("1.\tYhteys \xC3\xA4kki\xC3\xA4 poikki"));

    // The log still holds the previous file's text at this point; a failed load must drop it and
    // not go on showing it.
    EXPECT_FALSE(log.LoadFile(temp.File("missing.log")));
    EXPECT_TRUE(log.BuildList().isEmpty());
}

TEST(SplashLayout, PlacesThePicturesWithTheirMargins)
{
    // The margin is 10 above, between and below the pictures, and beside the top one only. For
    // "both" the height is 10+50+10+30+10 = 110 and the bottom picture starts at 10+50+10 = 70. In
    // "wide bottom" the top picture needs 100+20 = 120, less than 260, so the window is 260 wide
    // and the top picture is centred at (260-100)/2 = 80. A missing picture keeps the default
    // point.
    const struct {
        const char* what;
        std::optional<QSize> top, bottom;
        QSize window;
        QPoint topAt, bottomAt;
    } cases[] = {
        {"both", QSize(200, 50), QSize(200, 30), QSize(220, 110), QPoint(10, 10), QPoint(10, 70)},
        {"top only", QSize(200, 50), std::nullopt, QSize(220, 70), QPoint(10, 10), QPoint()},
        {"bottom only", std::nullopt, QSize(300, 90), QSize(300, 110), QPoint(), QPoint(0, 10)},
        {"small bottom", std::nullopt, QSize(4, 4), QSize(10, 24), QPoint(), QPoint(3, 10)},
        {"wide bottom", QSize(100, 40), QSize(260, 20), QSize(260, 90), QPoint(80, 10), QPoint(0, 60)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const SplashLayout layout = SplashLayout::Compute(c.top, c.bottom);
        EXPECT_EQ(layout.window, c.window);
        EXPECT_EQ(layout.top, c.topAt);
        EXPECT_EQ(layout.bottom, c.bottomAt);
    }
}
