// The terminal window against a simulated relay on a pseudo-terminal named COM5.

#include "PortTestSupport.h"

#include "comm/ui/TerminalDlg.h"

#include "device/DeviceFixture.h"
#include "Simulator.h"
#include "stages/SpaStage.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTimer>

namespace {

constexpr const char* kRelay = R"({
  "identity": ["ZOLT 812 Feeder protection relay"],
  "line": {"bitRate": 38400, "framing": "8N1", "onMismatch": "silence"},
  "passwordItems": ["pwd"],
  "levelItem": "AccessLevel",
  "passwords": {"2222": 2},
  "restartMs": 500,
  "items": [
    {"name": "DeviceType", "access": "R", "range": "STRING", "length": 20, "values": ["ZOLT 812"]},
    {"name": "DeviceName", "access": "R CoW", "range": "STRING", "length": 20, "values": ["Feeder J03"]},
    {"name": "AccessLevel", "access": "R", "range": "ENUM USER OPERATOR CONFIGURATOR CALIBRATION", "values": ["USER"]},
    {"name": "MainLocation", "access": "R", "range": "STRING", "length": 32, "values": ["North"]},
    {"name": "SubLocation", "access": "R", "range": "STRING", "length": 32, "values": ["Bay 7"]},
    {"name": "SerNo", "access": "R", "range": "STRING", "length": 16, "values": ["812-004711"]},
    {"name": "PrgVersion", "access": "R", "range": "STRING", "length": 16, "values": ["V6.2.1"]},
    {"name": "Protocol", "access": "R", "range": "ENUM None SPA IEC103", "values": ["SPA"]},
    {"name": "IP", "access": "R", "range": "STRING", "length": 16, "values": ["10.0.0.7"]},
    {"name": "Iset", "access": "R OpW", "range": "RANGE 0.05 40.00", "values": ["1.20", "4.00", "10.00"]}
  ]
})";

class TerminalDlgThreads : public PortTest {
protected:
    void SetUp() override
    {
        PortTest::SetUp();
        SetTimeouts(3000, 3000, 10000);
    }
    void TearDown() override
    {
        dlg.reset();
        PortTest::TearDown();
        relay.reset();
    }

    // The relay on COM5 (instead of the test's own line), the port open and the terminal shown
    // after its first tick.
    void Start(bool identify, std::vector<sim::FrontEndFactory> frontEnds = {})
    {
        std::string error;
        auto device = sim::ParseDeviceFixture(QByteArray(kRelay), "relay", error);
        ASSERT_TRUE(device.has_value()) << error;
        relay = std::make_unique<sim::CSimulator>(std::move(*device));
        for (auto& frontEnd : frontEnds)
            relay->AddFrontEnd(std::move(frontEnd));
        ASSERT_TRUE(relay->StartPty());
        platform::CPortNameMap::Instance().SetOverride(kComNumber, relay->PtyPath());
        ASSERT_TRUE(OpenPort());
        dlg = std::make_unique<CTerminalDlg>();
        dlg->Attach(&port, identify);
        dlg->OnInitDialog();
        dlg->show();
        dlg->OnPollTimer();
    }

    // The user types `text` at the end of the terminal.
    void Type(const QString& text)
    {
        auto* edit = qobject_cast<QPlainTextEdit*>(dlg->Control(CTerminalDlg::kEditId));
        edit->moveCursor(QTextCursor::End);
        edit->insertPlainText(text);
    }

    // Quiet ticks until the terminal text holds `text`.
    bool TickUntil(const QString& text, uint32_t timeoutMs = 20000)
    {
        const uint32_t start = platform::TickCount();
        while (!dlg->TerminalText().contains(text)) {
            if (platform::TicksElapsed(start, timeoutMs))
                return false;
            dlg->OnPollTimer();
            platform::SleepMs(20);
        }
        return true;
    }

    platform::ScopedClockSpeed fast{10};
    std::unique_ptr<sim::CSimulator> relay;
    std::unique_ptr<CTerminalDlg> dlg;
};

} // namespace

TEST_F(TerminalDlgThreads, IdentifiedDeviceGetsBannerTitleAndPrompt)
{
    Start(true);
    const QString text = dlg->TerminalText();
    const QRegularExpression head(QStringLiteral("^\\d{1,2}\\.\\d{1,2}\\.\\d{4} \\d\\d:\\d\\d:\\d\\d  "));
    EXPECT_TRUE(head.match(text).hasMatch()) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral(
        "  Get/Set terminal opened to ZOLT 812\r\n\r\nMainLocation = North\r\nSubLocation = Bay 7\r\n"
        "Serial = 812-004711\r\nFirmware = V6.2.1\r\nCommunication protocol = SPA\r\nEthernet IP = 10.0.0.7\r\n\r\n"
        "Type \"h <enter>\" for command summary\r\n")))
        << text.toStdString();
    // The empty line sent after the banner brings the prompt.
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n> "))) << text.toStdString();
    EXPECT_EQ(dlg->InputStart(), text.size());
    EXPECT_EQ(dlg->windowTitle().toStdString(), "COM5/38400 bps Terminal - ZOLT 812 Feeder J03 (USER) UTF8");
}

TEST_F(TerminalDlgThreads, BarePortSaysItIsOpen)
{
    Start(false);
    EXPECT_EQ(dlg->TerminalText(), QStringLiteral("(port opened)\r\n"));
    EXPECT_EQ(dlg->windowTitle().toStdString(), "COM5/38400 bps Terminal UTF8");
    EXPECT_EQ(relay->Transcript().CommandCount(), 0);
}

TEST_F(TerminalDlgThreads, TypedCommandShowsItsReplyOnceAndJoinsTheHistory)
{
    Start(false);
    Type(QStringLiteral("g Iset[1]\n"));
    ASSERT_EQ(dlg->PendingLine(), QStringLiteral("g Iset[1]"));
    EXPECT_EQ(dlg->PollTimer()->interval(), 0);
    dlg->OnPollTimer();
    // The prompt comes after the reply's own line end.
    EXPECT_EQ(dlg->TerminalText().toStdString(), "(port opened)\r\ng Iset[1]\r\n4.00\r\n\r\n> ");
    EXPECT_FALSE(dlg->PendingLine().has_value());
    auto* history = qobject_cast<QListWidget*>(dlg->Control(CTerminalDlg::kHistoryId));
    ASSERT_EQ(history->count(), 2);
    EXPECT_EQ(history->item(1)->text(), QStringLiteral("g Iset[1]"));

    // Ctrl+R sends it again; the line is written into the terminal as the user had typed it.
    dlg->OnCtrlR();
    dlg->OnPollTimer();
    EXPECT_TRUE(dlg->TerminalText().endsWith(QStringLiteral("\r\n> g Iset[1]\r\n4.00\r\n\r\n> "))) << dlg->TerminalText().toStdString();
    EXPECT_EQ(history->count(), 2);
    EXPECT_EQ(relay->Transcript().Commands(), (std::vector<std::string>{"g Iset[1]", "g Iset[1]"}));

    // A line typed half-way pauses polling for five seconds.
    Type(QStringLiteral("g I"));
    EXPECT_FALSE(dlg->PendingLine().has_value());
    EXPECT_EQ(dlg->PollTimer()->interval(), CTerminalDlg::kTypingPauseMs);
}

TEST_F(TerminalDlgThreads, ClsClearsTheTerminalWithoutSendingAnything)
{
    Start(false);
    Type(QStringLiteral("cls\n"));
    dlg->OnPollTimer();
    EXPECT_EQ(dlg->TerminalText(), QStringLiteral("> "));

    // The history's first entry does the same.
    auto* history = qobject_cast<QListWidget*>(dlg->Control(CTerminalDlg::kHistoryId));
    history->item(0)->setSelected(true);
    EXPECT_EQ(dlg->PendingLine(), QStringLiteral("cls"));
    EXPECT_TRUE(history->selectedItems().isEmpty());
    dlg->OnPollTimer();
    EXPECT_EQ(dlg->TerminalText(), QStringLiteral("> "));
    EXPECT_EQ(relay->Transcript().CommandCount(), 0);
}

TEST_F(TerminalDlgThreads, PasswordRefreshesTheTitleAtTheNextQuietTick)
{
    Start(true);
    Type(QStringLiteral("s pwd=2222\n"));
    dlg->OnPollTimer();
    EXPECT_TRUE(dlg->TitleRefreshWanted());
    EXPECT_TRUE(dlg->windowTitle().endsWith(QStringLiteral("(USER) UTF8")));
    dlg->OnPollTimer();
    EXPECT_FALSE(dlg->TitleRefreshWanted());
    EXPECT_EQ(dlg->windowTitle().toStdString(), "COM5/38400 bps Terminal - ZOLT 812 Feeder J03 (CONFIGURATOR) UTF8");
}

TEST_F(TerminalDlgThreads, RestartMessageRefreshesTheTitleTenSecondsLater)
{
    Start(true);
    Type(QStringLiteral("reset\n"));
    dlg->OnPollTimer();
    ASSERT_TRUE(TickUntil(QStringLiteral("**  WARM START")));
    EXPECT_TRUE(dlg->IdleTimer()->isActive());
    EXPECT_EQ(dlg->IdleTimer()->interval(), CTerminalDlg::kRestartRefreshMs);
    dlg->OnIdleTimer();
    ASSERT_TRUE(TickUntil(QStringLiteral("Initialization finished")));
    dlg->OnPollTimer();
    EXPECT_FALSE(dlg->TitleRefreshWanted());
    EXPECT_EQ(dlg->IdleTimer()->interval(), CTerminalDlg::kIdleMs);
}

TEST_F(TerminalDlgThreads, LocalBitRateCommandSwitchesThePort)
{
    Start(false);
    Type(QStringLiteral("s LocalPortBitRate=19200\n"));
    dlg->OnPollTimer();
    EXPECT_EQ(port.GetBaudRate(), 19200);
    EXPECT_EQ(dlg->windowTitle().toStdString(), "COM5/19200 bps Terminal UTF8");
}

TEST_F(TerminalDlgThreads, SpaBusCommandTravelsInTheBusFraming)
{
    port.SetSpaBusMode(true);
    port.SetSpaAddress(5);
    Start(false, {sim::MakeSpaFrontEnd({.addresses = {5}})});
    EXPECT_EQ(dlg->windowTitle().toStdString(), "COM5/38400 bps/SPABUS:5 Terminal UTF8");
    Type(QStringLiteral("g Iset[2]\n"));
    dlg->OnPollTimer();
    EXPECT_EQ(dlg->TerminalText().toStdString(), "(port opened)\r\ng Iset[2]\r\n10.00\r\n");
    EXPECT_NE(relay->Transcript().Received().find(">5W0M1:g Iset[2]:"), std::string::npos);
}

TEST_F(TerminalDlgThreads, ClosedOrCancelledPortEndsTheTerminal)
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
        dlg->OnPollTimer();
        EXPECT_FALSE(dlg->isVisible());
        EXPECT_EQ(dlg->result(), QDialog::Accepted);
        EXPECT_FALSE(dlg->PollTimer()->isActive());
        dlg.reset();
        port.Close();
        relay.reset();
    }
}

TEST(TerminalDlg, TextKeepsItsLastCharactersAndLinesFromALineStart)
{
    struct Case {
        const char* name;
        QString text;
    };
    QString longLines;
    for (int i = 0; longLines.size() < 25000; ++i)
        longLines += QStringLiteral("line %1 of a long output\r\n").arg(i);
    QString manyLines;
    for (int i = 0; i < 1100; ++i)
        manyLines += QStringLiteral("%1\r\n").arg(i);
    const Case cases[] = {{"25000 characters", longLines}, {"1100 lines", manyLines}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTerminalDlg dlg;
        dlg.AppendText(c.text);
        const QString& kept = dlg.TerminalText();
        EXPECT_LE(kept.size(), CTerminalDlg::kMaxTextLength);
        EXPECT_LE(1 + kept.count(u'\r'), CTerminalDlg::kMaxLines);
        EXPECT_TRUE(c.text.endsWith(kept));
        EXPECT_EQ(c.text[c.text.size() - kept.size() - 1], u'\n');
        EXPECT_EQ(dlg.InputStart(), kept.size());
    }
    // 1100 lines end with a line end: 1023 of them stay, with the empty line after the last.
    CTerminalDlg dlg;
    dlg.AppendText(manyLines);
    EXPECT_EQ(1 + dlg.TerminalText().count(u'\r'), CTerminalDlg::kMaxLines);
    EXPECT_TRUE(dlg.TerminalText().startsWith(QStringLiteral("77\r\n")));
}
