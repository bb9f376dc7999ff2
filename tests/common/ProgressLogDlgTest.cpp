/*
 * Checks the progress window with its log, error list, titles, buttons and two bars. The tests
 * drive a CProgressLogDlg through its public calls and read the outcome from its State() object,
 * while a FakeHost counts the windows shown and closed. Most tests begin with Open, because
 * without a created window the log, the buttons and the bars do not change. The current host and
 * the current language table are global, so the fixture clears both after each test.
 */
#include "common/Host.h"
#include "common/LanguageTable.h"
#include "common/ProgressLogDlg.h"

#include "FakeHost.h"
#include "TempFolder.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// gtest makes a new fixture for each test, so each one starts with a dialog that has no window, an
// empty log and host counters of its own.
class ProgressLog : public ::testing::Test {
protected:
    void SetUp() override { IHost::SetCurrent(&host); }
    void TearDown() override
    {
        // The host is a member of the fixture and is destroyed soon after this, so the global
        // pointer must not outlive it.
        IHost::SetCurrent(nullptr);
        // The translation test sets a table that is its own local variable. Clearing the pointer
        // here keeps later tests on the built-in texts.
        CLanguageTable::SetCurrent(nullptr);
    }

    // The log texts behind their "nnn. hh:mm:ss - " heads; the date line as it is.
    std::vector<QString> Texts() const
    {
        std::vector<QString> texts;
        for (const auto& e : dlg.State()->LogLines(0)) {
            // The first " - " belongs to the head, so a text that has one of its own stays whole:
            // "001. 10:20:30 - a - b" gives "a - b". The date line has none and is returned
            // unchanged.
            const qsizetype dash = e.text.indexOf(" - ");
            texts.push_back(dash < 0 ? e.text : e.text.mid(dash + 3));
        }
        return texts;
    }
    std::vector<CProgressLogState::LogEntry> Lines() const { return dlg.State()->LogLines(0); }
    CProgressLogState::Window Window() const { return dlg.State()->WindowState(); }

    // Can be called again within a test: Create leaves an existing window alone and ClearLog drops
    // the earlier lines. The order matters, since ClearLog does nothing before the window exists.
    void Open(int language = 0)
    {
        dlg.Create();
        dlg.SetLanguage(language);
        dlg.ClearLog();
    }

    // Declared before the dialog, so it is destroyed after it.
    FakeHost host;
    CProgressLogDlg dlg;
};

// Day and month have no leading zeros, as in the first line of the log: the fifth of March begins
// with "5.3.".
QString Today()
{
    const QDate d = QDate::currentDate();
    return QString("%1.%2.%3").arg(d.day()).arg(d.month()).arg(d.year());
}

} // namespace

TEST_F(ProgressLog, WithoutAWindowOnlyTheObjectsOwnStateChanges)
{
    dlg.AddLine("ignored");
    dlg.ClearLog();
    dlg.SetOperation(19, "COM3");
    dlg.EnableStop(true);
    dlg.SetPos(50);
    EXPECT_TRUE(Lines().empty());
    EXPECT_FALSE(Window().buttonEnabled[CProgressLogState::kStopButton]);
    EXPECT_EQ(Window().upper.pos, 0);
    // None of the calls above opens the window by itself; that takes Create.
    EXPECT_EQ(host.WindowsShown(), 0);

    // Language and errors belong to the object and not to the window, so they are kept even now.
    dlg.SetLanguage(1);
    dlg.CountError();
    dlg.AddError("kept");
    EXPECT_EQ(dlg.GetLanguage(), 1);
    // One CountError and one AddError give 1 and not 2, so listing an error text does not also
    // count it.
    EXPECT_EQ(dlg.GetErrorCount(), 1);
    EXPECT_FALSE(dlg.IsCancelled());
}

TEST_F(ProgressLog, CreateShowsTheWindowOnceAndDestroyTakesItDown)
{
    // Stop is pressed before the window exists, to leave a cancel flag for Create to clear.
    dlg.State()->PressStop();
    EXPECT_EQ(dlg.Create(), 1);
    EXPECT_FALSE(dlg.IsCancelled());  // Create clears the cancel flag
    EXPECT_EQ(dlg.Create(), 1);
    // The second Create reports success as well but shows no second window. In the same way the
    // second DestroyWindow below is not counted as another closing.
    EXPECT_EQ(host.WindowsShown(), 1);
    dlg.DestroyWindow();
    dlg.DestroyWindow();
    EXPECT_EQ(host.WindowsClosed(), 1);
    EXPECT_FALSE(dlg.IsCreated());
}

TEST_F(ProgressLog, LinesAreNumberedAndStampedTheDateHeadsTheLog)
{
    Open();
    dlg.AddLine("first\r\nsecond\r\nthird\r\n");
    const auto lines = Lines();
    // The date and three lines: the line end behind "third" does not start an empty fourth one.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].text, Today());
    const QRegularExpression head("^(\\d{3})\\. (\\d\\d:\\d\\d:\\d\\d) - (.*)$");
    QString time;
    for (int i = 1; i <= 3; ++i) {
        const auto m = head.match(lines[static_cast<size_t>(i)].text);
        ASSERT_TRUE(m.hasMatch()) << lines[static_cast<size_t>(i)].text.toStdString();
        EXPECT_EQ(m.captured(1).toInt(), i);
        if (i == 1)
            time = m.captured(2);
        EXPECT_EQ(m.captured(2), time);  // one text, one time
    }
    EXPECT_EQ(Texts(), (std::vector<QString>{Today(), "first", "second", "third"}));
}

TEST_F(ProgressLog, RepeatedLinesAreShownOnce)
{
    Open();
    dlg.AddStatusLine(ProgressStatus::kOk);
    dlg.AddStatusLine(ProgressStatus::kOk);
    dlg.AddLine("other");
    // Only the last line of the log is compared. "other" stands in between, so this OK is shown
    // again.
    dlg.AddStatusLine(ProgressStatus::kOk);
    dlg.AddLine("OK\r\nmore");  // its first line repeats the last one: nothing at all
    dlg.AddLineW(u"OK");        // the UTF-16 form does not test
    EXPECT_EQ(Texts(), (std::vector<QString>{Today(), "OK", "other", "OK", "OK"}));
}

TEST_F(ProgressLog, AnOverlongLineEndsTheText)
{
    Open();
    // 1001 characters are one too many. The long line and all that follows it in the same text are
    // dropped, while "short" before it stays. A single \r is enough to separate lines.
    dlg.AddLine("short\r" + std::string(1001, 'x') + "\rlost");
    dlg.AddLine(std::string(1000, 'y'));
    const auto texts = Texts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[1], "short");
    EXPECT_EQ(texts[2].size(), 1000);
}

TEST_F(ProgressLog, StatusLinesInBothLanguages)
{
    struct Case {
        int code;
        int language;
        std::vector<QString> texts;
    } const cases[] = {
        {1, 0, {"COMMUNICATION  ERROR", "Check the cables"}},
        {1, 1, {"KOMMUNIKOINTI VIRHE", "Tarkista sarjakaapeli"}},
        {2, 1, {"OK"}},
        {3, 0, {"ERROR"}},
        {3, 1, {"VIRHE"}},
        {4, 0, {"OPERATION CANCELLED!"}},
        {4, 1, {"TOIMINTO KESKEYTETTY!"}},
        {5, 0, {"READY"}},
        {5, 1, {"VALMIS"}},
        {6, 1, {" ___________________________________________"}},
        {9, 0, {"INTERNAL ERROR"}},
        {0, 1, {QString::fromUtf8("OHJELMAN SISÄINEN VIRHE")}},
    };
    for (const Case& c : cases) {
        // Clears the log for each case, so that the test for repeated lines cannot swallow a text
        // and the expected list stays short.
        Open(c.language);
        dlg.AddStatusLine(c.code);
        std::vector<QString> expected{Today()};
        expected.insert(expected.end(), c.texts.begin(), c.texts.end());
        EXPECT_EQ(Texts(), expected) << "code " << c.code << " language " << c.language;
    }
}

TEST_F(ProgressLog, ErrorsAreListedOnceAndSummarisedWhenClosingIsAllowed)
{
    Open();
    dlg.AddError("No response from device");
    dlg.AddError("response");  // part of an earlier error
    dlg.AddError("Device error: g Iabc");
    dlg.AddError("No response from device");
    dlg.AddError("Checksum error");
    // Allowing the window to close is what writes the summary. Five errors were added but three
    // are listed: "response" is contained in the first and the fourth is the same text again. The
    // numbers run over the listed ones only.
    dlg.EnableClose(true);
    EXPECT_EQ(Texts(), (std::vector<QString>{Today(), " " + QString(43, '_'), "/        E R R O R S:",
                                             "ERROR [1] = No response from device", "ERROR [2] = Device error: g Iabc",
                                             "ERROR [3] = Checksum error"}));
    EXPECT_TRUE(Window().buttonEnabled[CProgressLogState::kCloseButton]);
    EXPECT_TRUE(Window().buttonEnabled[CProgressLogState::kSaveButton]);

    // The same window in Finnish. The error list starts empty again, so its numbering is back at
    // 1.
    Open(1);
    dlg.AddError("Virhe");
    dlg.EnableClose(true);
    EXPECT_EQ(Texts(), (std::vector<QString>{Today(), " " + QString(43, '_'), "/        V I R H E E T:", "VIRHE [1] = Virhe"}));
}

TEST_F(ProgressLog, SaveLogStaysOffWhenNothingWasLogged)
{
    Open();
    dlg.EnableClose(true);
    EXPECT_TRUE(Window().buttonEnabled[CProgressLogState::kCloseButton]);
    // The date line alone does not count as something to save.
    EXPECT_FALSE(Window().buttonEnabled[CProgressLogState::kSaveButton]);
}

TEST_F(ProgressLog, SavedLogIsUtf8WithCrLf)
{
    TempFolder tmp;
    Open();
    dlg.AddLine("Yhteys muodostettu: ä");
    dlg.AddLineW(u"second \u20AC");
    // Turns the save button on, so that finding it off after SaveLog shows a change. Without
    // errors it adds no summary, which the number of lines below relies on.
    dlg.EnableClose(true);
    ASSERT_TRUE(dlg.SaveLog(tmp.File("run.log")));
    EXPECT_FALSE(Window().buttonEnabled[CProgressLogState::kSaveButton]);
    QFile f(tmp.File("run.log"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const QList<QByteArray> lines = bytes.split('\n');
    // Each line ends with \r\n. Splitting at \n leaves the \r at the end of each piece and an
    // empty piece behind the last line.
    ASSERT_EQ(lines.size(), 4);  // three lines and the empty rest
    EXPECT_EQ(lines[0], Today().toUtf8() + "\r");
    EXPECT_TRUE(lines[1].startsWith("001. "));
    EXPECT_TRUE(lines[1].endsWith(" - Yhteys muodostettu: \xC3\xA4\r"));
    EXPECT_TRUE(lines[2].endsWith(" - second \xE2\x82\xAC\r"));
    EXPECT_TRUE(lines[3].isEmpty());

    // A file that cannot be made leaves the old one as it was.
    EXPECT_FALSE(dlg.SaveLog(tmp.File("no-such-folder/run.log")));
}

TEST_F(ProgressLog, OperationTitlesCaptionsAndButtons)
{
    Open();
    dlg.SetOperation(19, "x");
    EXPECT_EQ(Window().caption, "Serial Communication x");
    EXPECT_EQ(Window().title, "Connecting to device");
    EXPECT_EQ(Window().buttonTexts[CProgressLogState::kStopButton], "Stop operation");
    // The operation also chooses the first part of the caption: 19 shows the serial communication
    // text, 17 the name of the application. The second argument follows after a blank.
    dlg.SetOperation(17, "x");
    EXPECT_EQ(Window().caption, QCoreApplication::applicationName() + " x");
    EXPECT_EQ(Window().title, "Reading record");
    // An operation without a title clears the old one, and without a second argument the caption
    // has no blank at its end.
    dlg.SetOperation(46);
    EXPECT_EQ(Window().title, "");
    EXPECT_EQ(Window().caption, "Serial Communication");

    dlg.SetLanguage(1);
    dlg.SetOperation(1);
    EXPECT_EQ(Window().caption, "Sarjaliikenne");
    EXPECT_EQ(Window().title, QString::fromUtf8("Luetaan päämenua"));
    EXPECT_EQ(Window().buttonTexts[CProgressLogState::kStopButton], QString::fromUtf8("Keskeytä"));
    EXPECT_EQ(Window().buttonTexts[CProgressLogState::kSaveButton], "Tallenna loki");
    EXPECT_EQ(Window().buttonTexts[CProgressLogState::kCloseButton], "Sulje ikkuna");
    dlg.SetOperation(11);  // no Finnish text: the English one
    EXPECT_EQ(Window().title, "Bad connection, retrying");
    dlg.SetOperation(13);
    EXPECT_EQ(Window().subTitle, QString::fromUtf8("Tämä voi kestää 0...5 minuuttia"));
    dlg.SetLanguage(0);
    dlg.SetOperation(13);
    EXPECT_EQ(Window().subTitle, "This can take about 0...5 minutes");
    // Operation 13 has a line under its title and 12 has none, so the text of 13 must not be left
    // standing.
    dlg.SetOperation(12);
    EXPECT_EQ(Window().subTitle, "");
}

TEST_F(ProgressLog, TranslationTableTextsWin)
{
    const CLanguageTable table(TestDataPath("common/language-fi.txt"));
    ASSERT_TRUE(table.IsLoaded());
    CLanguageTable::SetCurrent(&table);
    // The language stays 0, yet the Finnish texts appear: an entry in the table goes before the
    // built-in text of either language.
    Open();
    dlg.SetOperation(1, "COM3");
    EXPECT_EQ(Window().caption, "Tiedonsiirto COM3");
    EXPECT_EQ(Window().title, "Luetaan valikkoa");
    EXPECT_EQ(Window().subTitle, "Odota hetki");
    EXPECT_EQ(Window().buttonTexts[CProgressLogState::kStopButton], "Seis");
    EXPECT_EQ(Window().buttonTexts[CProgressLogState::kSaveButton], "Tallenna");
    EXPECT_EQ(Window().buttonTexts[CProgressLogState::kCloseButton], "Sulje");
    dlg.SetOperation(2);  // not in the table: the built-in title
    EXPECT_EQ(Window().title, "Reading data");
    dlg.SetOperation(16, "a.zf2");
    EXPECT_EQ(Window().caption, QString::fromUtf8("Asetustyökalu a.zf2"));
}

TEST_F(ProgressLog, BarsStepAndStartOver)
{
    Open();
    dlg.SetRange(0, 30);
    dlg.SetStep(10);
    dlg.StepIt();
    dlg.StepIt();
    dlg.StepIt();
    EXPECT_EQ(Window().upper.pos, 30);
    // The bar stands at its upper end of 30. The step to 40 would leave the range, so it starts
    // over at 0. SetPos instead stops at the end: 99 becomes 30.
    dlg.StepIt();
    EXPECT_EQ(Window().upper.pos, 0);
    dlg.SetPos(99);
    EXPECT_EQ(Window().upper.pos, 30);
    dlg.SetSubRange(5, 8);
    dlg.SetSubPos(6);
    // 6 plus the step of 10 is beyond 8, so the lower bar goes back to its own start, 5.
    dlg.StepSub();
    EXPECT_EQ(Window().lower.pos, 5);  // the sub-bar has the same step, and starts over too
    dlg.SetRange(0, 70000);            // 16-bit values
    // Only the low 16 bits are kept: 70000 - 65536 = 4464.
    EXPECT_EQ(Window().upper.high, static_cast<int16_t>(70000));
}

// The platform's bar takes two unsigned 16-bit values: 0..40000 used to become 0..-25536.
TEST_F(ProgressLog, BarRangesAreUnsigned16BitValues)
{
    struct Case {
        int low, high;
        int shownLow, shownHigh;
    } const cases[] = {
        {0, 40000, 0, 40000},
        {0, 65535, 0, 65535},
        {1000, 32768, 1000, 32768},
        {0, 70000, 0, 70000 - 65536},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.low) + ".." + std::to_string(c.high));
        dlg.SetRange(c.low, c.high);
        dlg.SetSubRange(c.low, c.high);
        EXPECT_EQ(Window().upper.low, c.shownLow);
        EXPECT_EQ(Window().upper.high, c.shownHigh);
        EXPECT_EQ(Window().lower.low, c.shownLow);
        EXPECT_EQ(Window().lower.high, c.shownHigh);
        // A position just below the upper end must also survive above 32767: with 0..40000 it is
        // 39999.
        dlg.SetPos(c.shownHigh - 1);
        EXPECT_EQ(Window().upper.pos, c.shownHigh - 1);
    }
}

TEST_F(ProgressLog, HighlightedLinesAreMarked)
{
    Open();
    dlg.AddLine("ERROR: bad block !", true);
    dlg.AddLine("plain");
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 3u);
    // Index 0 is the date line, so the two added lines are at 1 and 2.
    EXPECT_TRUE(lines[1].highlight);
    EXPECT_FALSE(lines[2].highlight);
}
