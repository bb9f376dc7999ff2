// The terminal window over its session: the edit shows the session's text with plain line
// feeds, typing and the history reach the session, and a lost port closes the window.

#include "TerminalFixture.h"

#include "comm/ui/TerminalDlg.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTimer>

namespace {

class TerminalDlgThreads : public TerminalFixture {
protected:
    void TearDown() override
    {
        dlg.reset();
        session.reset();
        PortTest::TearDown();
        relay.reset();
    }

    void Start()
    {
        StartRelay();
        session = std::make_unique<CTerminalSession>();
        session->Attach(&port, false);
        dlg = std::make_unique<CTerminalDlg>(*session);
        dlg->OnInitDialog();
        dlg->show();
        session->OnPollTimer();
    }

    QPlainTextEdit* Edit() const { return qobject_cast<QPlainTextEdit*>(dlg->Control(CTerminalDlg::kEditId)); }
    QListWidget* History() const { return qobject_cast<QListWidget*>(dlg->Control(CTerminalDlg::kHistoryId)); }

    // The user types `text` at the end of the edit.
    void Type(const QString& text)
    {
        Edit()->moveCursor(QTextCursor::End);
        Edit()->insertPlainText(text);
    }

    std::unique_ptr<CTerminalSession> session;
    std::unique_ptr<CTerminalDlg> dlg;
};

} // namespace

TEST_F(TerminalDlgThreads, TypingReachesTheSessionAndTheReplyShowsWithLineFeeds)
{
    Start();
    EXPECT_EQ(dlg->windowTitle().toStdString(), "COM5/38400 bps Terminal UTF8");
    EXPECT_EQ(Edit()->toPlainText(), QStringLiteral("(port opened)\n"));
    Type(QStringLiteral("g Iset[1]\n"));
    ASSERT_EQ(session->PendingLine(), QStringLiteral("g Iset[1]"));
    session->OnPollTimer();
    EXPECT_EQ(Edit()->toPlainText().toStdString(), "(port opened)\ng Iset[1]\n4.00\n\n> ");
    EXPECT_EQ(Edit()->textCursor().position(), Edit()->toPlainText().size());
    ASSERT_EQ(History()->count(), 2);
    EXPECT_EQ(History()->item(1)->text(), QStringLiteral("g Iset[1]"));

    // Ctrl+R in the edit recalls the line; a click on "cls" in the history clears the terminal.
    QKeyEvent ctrlR(QEvent::KeyPress, Qt::Key_R, Qt::ControlModifier);
    QApplication::sendEvent(Edit(), &ctrlR);
    EXPECT_EQ(session->PendingLine(), QStringLiteral("g Iset[1]"));
    History()->item(0)->setSelected(true);
    EXPECT_EQ(session->PendingLine(), QStringLiteral("cls"));
    EXPECT_TRUE(History()->selectedItems().isEmpty());
    session->OnPollTimer();
    EXPECT_EQ(Edit()->toPlainText(), QStringLiteral("> "));
    EXPECT_EQ(relay->Transcript().Commands(), (std::vector<std::string>{"g Iset[1]"}));
}

TEST_F(TerminalDlgThreads, AHiddenWindowStopsThePollingAndALostPortClosesIt)
{
    Start();
    EXPECT_TRUE(session->PollTimer()->isActive());
    dlg->hide();
    session->OnPollTimer();
    EXPECT_FALSE(session->PollTimer()->isActive());
    Type(QStringLiteral("g Iset[1]\n"));
    EXPECT_FALSE(session->PendingLine().has_value());

    dlg->show();
    port.Close();
    session->OnPollTimer();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
}

TEST_F(TerminalDlgThreads, TheWindowSitsOverItsParentAtMost800By600)
{
    StartRelay();
    QWidget main;
    main.setGeometry(100, 100, 1200, 900);
    session = std::make_unique<CTerminalSession>();
    session->Attach(&port, false);
    dlg = std::make_unique<CTerminalDlg>(*session, &main);
    dlg->OnInitDialog();
    EXPECT_EQ(dlg->geometry(), QRect(120, 120, 800, 600));
    // The history takes the right quarter, at most 130 pixels; Close Window the bottom 26.
    EXPECT_EQ(History()->geometry(), QRect(670, 0, 130, 570));
    EXPECT_EQ(dlg->Control(CTerminalDlg::kCloseId)->geometry(), QRect(0, 574, 800, 26));
    dlg.reset();
}
