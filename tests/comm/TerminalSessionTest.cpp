// The terminal session against a simulated relay on a pseudo-terminal named COM5.

#include "TerminalFixture.h"

#include "comm/TerminalSession.h"
#include "stages/SpaStage.h"

#include <QRegularExpression>
#include <QTimer>

namespace {

// Drives a terminal session by hand against a simulated relay and compares what the user would see
// with what the relay received. Start brings up the relay, the port and the session in that order.
// Typed text goes in through OnEditChange, and a completed line waits as the pending line until a
// call of OnPollTimer carries it out. The checks then read the terminal text, the title, the timer
// intervals and the relay's transcript. The last test needs no port and feeds text straight into
// AppendText to check the limits on what is kept.
class TerminalSessionThreads : public TerminalFixture {
protected:
    void TearDown() override
    {
        // The session was given the address of the fixture's port and callbacks that capture this
        // fixture, so it goes before the base tear-down. The relay stays until after that.
        session.reset();
        PortTest::TearDown();
        relay.reset();
    }

    // The relay on COM5, the port open and the terminal shown after its first tick.
    void Start(bool identify, std::vector<sim::FrontEndFactory> frontEnds = {})
    {
        // The relay is up before the session opens the port, because with `identify` set the
        // session questions the device straight away.
        StartRelay(std::move(frontEnds));
        session = std::make_unique<CTerminalSession>();
        // One test calls Start twice and expects exactly one end in each round, so the count
        // begins again here.
        ended = 0;
        CTerminalSession::View view;
        view.ended = [this] { ++ended; };
        view.caretToEnd = [this] { ++caretMoves; };
        session->SetView(std::move(view));
        session->Attach(&port, identify);
        session->Open();
        session->SetShown(true);
        // Start returns with the opening text already in the terminal, either the banner and
        // prompt or "(port opened)".
        session->OnPollTimer();
    }

    // The user types `text` at the end of the terminal.
    void Type(const QString& text)
    {
        // OnEditChange takes the whole text of the edit and the caret position, not just the new
        // characters. After "(port opened)\r\n", which is 15 characters, typing "cls\r\n" passes
        // 20 characters and the caret at 20.
        const QString typed = session->TerminalText() + text;
        session->OnEditChange(typed, typed.size());
    }

    // Quiet ticks until the terminal text holds `text`.
    bool TickUntil(const QString& text, uint32_t timeoutMs = 20000)
    {
        // The text is looked at before the clock, so a text that is already there returns true
        // without a tick. The limit is tested between ticks and does not interrupt one that is
        // running.
        const uint32_t start = platform::TickCount();
        while (!session->TerminalText().contains(text)) {
            if (platform::TicksElapsed(start, timeoutMs))
                return false;
            session->OnPollTimer();
            platform::SleepMs(20);
        }
        return true;
    }

    std::unique_ptr<CTerminalSession> session;
    int ended = 0;
    // Start does not reset this count, so a test compares it with a value saved just before the
    // step it checks.
    int caretMoves = 0;
};

} // namespace

TEST_F(TerminalSessionThreads, IdentifiedDeviceGetsBannerTitleAndPrompt)
{
    Start(true);
    const QString text = session->TerminalText();
    // The banner opens with the current date and time, so only their shape can be checked.
    const QRegularExpression head(QStringLiteral("^\\d{1,2}\\.\\d{1,2}\\.\\d{4} \\d\\d:\\d\\d:\\d\\d  "));
    EXPECT_TRUE(head.match(text).hasMatch()) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral(
        "  Get/Set terminal opened to ZOLT 812\r\n\r\nMainLocation = North\r\nSubLocation = Bay 7\r\n"
        "Serial = 812-004711\r\nFirmware = V6.2.1\r\nCommunication protocol = SPA\r\nEthernet IP = 10.0.0.7\r\n\r\n"
        "Type \"h <enter>\" for command summary\r\n")))
        << text.toStdString();
    // The empty line sent after the banner brings the prompt.
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n> "))) << text.toStdString();
    // The input start lies at the very end, so nothing printed so far counts as typed input.
    EXPECT_EQ(session->InputStart(), text.size());
    EXPECT_EQ(session->Title().toStdString(), "COM5/38400 bps Terminal - ZOLT 812 Feeder J03 (USER) UTF8");
}

TEST_F(TerminalSessionThreads, BarePortSaysItIsOpen)
{
    Start(false);
    EXPECT_EQ(session->TerminalText(), QStringLiteral("(port opened)\r\n"));
    EXPECT_EQ(session->Title().toStdString(), "COM5/38400 bps Terminal UTF8");
    // Without identification the opening sends the relay nothing, not even the empty line that
    // would bring a prompt.
    EXPECT_EQ(relay->Transcript().CommandCount(), 0);
}

TEST_F(TerminalSessionThreads, TypedCommandShowsItsReplyOnceAndJoinsTheHistory)
{
    Start(false);
    Type(QStringLiteral("g Iset[1]\r\n"));
    // The line end completes the line. It is held without its "\r\n" until the next tick, and the
    // interval of 0 makes that tick due at once.
    ASSERT_EQ(session->PendingLine(), QStringLiteral("g Iset[1]"));
    EXPECT_EQ(session->PollTimer()->interval(), 0);
    session->OnPollTimer();
    // The prompt comes after the reply's own line end.
    EXPECT_EQ(session->TerminalText().toStdString(), "(port opened)\r\ng Iset[1]\r\n4.00\r\n\r\n> ");
    EXPECT_FALSE(session->PendingLine().has_value());
    // "cls" is in the history from the start although nobody typed it, and new lines go behind it.
    EXPECT_EQ(session->History(), (std::vector<QString>{"cls", "g Iset[1]"}));

    // Ctrl+R sends it again; the line is written into the terminal as the user had typed it.
    session->RecallLastCommand();
    session->OnPollTimer();
    EXPECT_TRUE(session->TerminalText().endsWith(QStringLiteral("\r\n> g Iset[1]\r\n4.00\r\n\r\n> "))) << session->TerminalText().toStdString();
    // Sending the newest line again adds no second entry, while the relay's transcript does show
    // the command twice.
    EXPECT_EQ(session->History().size(), 2u);
    EXPECT_EQ(relay->Transcript().Commands(), (std::vector<std::string>{"g Iset[1]", "g Iset[1]"}));

    // A line typed half-way pauses polling for five seconds.
    Type(QStringLiteral("g I"));
    // Without a line end there is nothing to send yet.
    EXPECT_FALSE(session->PendingLine().has_value());
    EXPECT_EQ(session->PollTimer()->interval(), CTerminalSession::kTypingPauseMs);
    // Typing before the input start sends the caret back to the end.
    const int moves = caretMoves;
    const QString text = session->TerminalText();
    // The unfinished "g I" puts the input start three characters before the end of `text`, so this
    // caret lies inside the input and is left alone.
    session->OnEditChange(text + QStringLiteral("x"), text.size());
    EXPECT_EQ(caretMoves, moves);
    // Here the new character stands in front of all the output with the caret at 1, far before the
    // input start, which costs exactly one caret move.
    session->OnEditChange(QStringLiteral("x") + text, 1);
    EXPECT_EQ(caretMoves, moves + 1);
}

TEST_F(TerminalSessionThreads, ClsClearsTheTerminalWithoutSendingAnything)
{
    Start(false);
    Type(QStringLiteral("cls\r\n"));
    session->OnPollTimer();
    // Even "(port opened)" is gone. The prompt is the session's own here, since the relay receives
    // no command in this test.
    EXPECT_EQ(session->TerminalText(), QStringLiteral("> "));

    // The history's first entry does the same.
    EXPECT_TRUE(session->SelectHistory(0));
    EXPECT_EQ(session->PendingLine(), QStringLiteral("cls"));
    EXPECT_EQ(session->PollTimer()->interval(), 0);
    session->OnPollTimer();
    EXPECT_EQ(session->TerminalText(), QStringLiteral("> "));
    EXPECT_EQ(relay->Transcript().CommandCount(), 0);
}

TEST_F(TerminalSessionThreads, PasswordRefreshesTheTitleAtTheNextQuietTick)
{
    Start(true);
    Type(QStringLiteral("s pwd=2222\r\n"));
    session->OnPollTimer();
    // The tick that sends the password only notes that the title is out of date, so the old access
    // level still shows. The following tick has no line to send and reads the new level.
    EXPECT_TRUE(session->TitleRefreshWanted());
    EXPECT_TRUE(session->Title().endsWith(QStringLiteral("(USER) UTF8")));
    session->OnPollTimer();
    EXPECT_FALSE(session->TitleRefreshWanted());
    EXPECT_EQ(session->Title().toStdString(), "COM5/38400 bps Terminal - ZOLT 812 Feeder J03 (CONFIGURATOR) UTF8");
}

TEST_F(TerminalSessionThreads, RestartMessageRefreshesTheTitleTenSecondsLater)
{
    Start(true);
    Type(QStringLiteral("reset\r\n"));
    session->OnPollTimer();
    // The restart text arrives some time after the command was sent, so it is awaited over several
    // ticks.
    ASSERT_TRUE(TickUntil(QStringLiteral("**  WARM START")));
    EXPECT_TRUE(session->IdleTimer()->isActive());
    EXPECT_EQ(session->IdleTimer()->interval(), CTerminalSession::kRestartRefreshMs);
    // The timer's handler is called directly instead of waiting out the interval.
    session->OnIdleTimer();
    ASSERT_TRUE(TickUntil(QStringLiteral("Initialization finished")));
    session->OnPollTimer();
    EXPECT_FALSE(session->TitleRefreshWanted());
    // Once the refresh is done the idle timer is back at its ordinary interval.
    EXPECT_EQ(session->IdleTimer()->interval(), CTerminalSession::kIdleMs);
}

TEST_F(TerminalSessionThreads, LocalBitRateCommandSwitchesThePort)
{
    Start(false);
    Type(QStringLiteral("s LocalPortBitRate=19200\r\n"));
    session->OnPollTimer();
    // The port's own rate goes from 38400 to 19200 in the same tick that handles the command, and
    // the title follows without a separate refresh.
    EXPECT_EQ(port.GetBaudRate(), 19200);
    EXPECT_EQ(session->Title().toStdString(), "COM5/19200 bps Terminal UTF8");
}

TEST_F(TerminalSessionThreads, SpaBusCommandTravelsInTheBusFraming)
{
    // Mode and address are set before Start, so the session opens in bus mode. The simulated front
    // end is given the same address 5.
    port.SetSpaBusMode(true);
    port.SetSpaAddress(5);
    Start(false, {sim::MakeSpaFrontEnd({.addresses = {5}})});
    EXPECT_EQ(session->Title().toStdString(), "COM5/38400 bps/SPABUS:5 Terminal UTF8");
    Type(QStringLiteral("g Iset[2]\r\n"));
    session->OnPollTimer();
    // In bus mode the reply ends with its line end and no prompt follows.
    EXPECT_EQ(session->TerminalText().toStdString(), "(port opened)\r\ng Iset[2]\r\n10.00\r\n");
    EXPECT_NE(relay->Transcript().Received().find(">5W0M1:g Iset[2]:"), std::string::npos);
}

TEST_F(TerminalSessionThreads, ClosedOrCancelledPortEndsTheTerminal)
{
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "closed");
        Start(false);
        if (cancel) {
            port.Abort();
            port.Purge();   // a wait that meets the abort flag leaves the port cancelled
            ASSERT_TRUE(port.IsCancelled());
        } else {
            port.Close();
        }
        // A single tick is enough to notice either state, report the end once and stop polling.
        session->OnPollTimer();
        EXPECT_EQ(ended, 1);
        EXPECT_FALSE(session->PollTimer()->isActive());
        // Each round takes down its own session and relay, so that the next Start begins afresh on
        // the same port.
        session.reset();
        port.Close();
        relay.reset();
    }
}

TEST(TerminalSession, TextKeepsItsLastCharactersAndLinesFromALineStart)
{
    struct Case {
        const char* name;
        QString text;
    };
    QString longLines;
    for (int i = 0; longLines.size() < 25000; ++i)
        longLines += QStringLiteral("line %1 of a long output\r\n").arg(i);
    // The opposite case: 1100 short lines come to only 5490 characters, so here the number of
    // lines decides.
    QString manyLines;
    for (int i = 0; i < 1100; ++i)
        manyLines += QStringLiteral("%1\r\n").arg(i);
    const Case cases[] = {{"25000 characters", longLines}, {"1100 lines", manyLines}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTerminalSession session;
        session.AppendText(c.text);
        const QString& kept = session.TerminalText();
        EXPECT_LE(kept.size(), CTerminalSession::kMaxTextLength);
        EXPECT_LE(1 + kept.count(u'\r'), CTerminalSession::kMaxLines);
        EXPECT_TRUE(c.text.endsWith(kept));
        // The character just before the kept part is a line feed, so the cut fell between two
        // lines. The index is valid only because something was cut off in both cases.
        EXPECT_EQ(c.text[c.text.size() - kept.size() - 1], u'\n');
        EXPECT_EQ(session.InputStart(), kept.size());
    }
    // 1100 lines end with a line end: 1023 of them stay, with the empty line after the last.
    CTerminalSession session;
    session.AppendText(manyLines);
    EXPECT_EQ(1 + session.TerminalText().count(u'\r'), CTerminalSession::kMaxLines);
    EXPECT_TRUE(session.TerminalText().startsWith(QStringLiteral("77\r\n")));
}
