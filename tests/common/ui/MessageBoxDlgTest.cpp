/*
 * Checks the message box from its prepared content to its answer: button places, texts, icons,
 * translation, keys and clicks, and questions asked through the host, also from other threads.
 * Layout and text tests call OnInitDialog directly and never show the box. The others run it
 * modally, and since that blocks, a timer set up beforehand does the user's part from inside the
 * box's own event loop. The language table and the current host are global, so tests that set them
 * also put them back to null.
 */
#include "common/LanguageTable.h"
#include "common/ui/MessageBoxDlg.h"
#include "common/ui/UiHost.h"

#include "TempFolder.h"

#include "platform/Clock.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace {

// Loaded once on first use and kept until the program ends, so the pointer handed to SetCurrent
// stays valid.
const CLanguageTable& Finnish()
{
    static const CLanguageTable table(TestDataPath("common/messages-fi.txt"));
    return table;
}

// Where a button stands: 'L', 'M' or 'R' in the row, '-' taken out; '+' enabled, ' ' not.
std::string Place(const CMessageBoxDlg& box, int id)
{
    const QPushButton* b = box.Button(id);
    // isHidden is asked rather than isVisible, because these boxes are never shown and the
    // children of an unshown window all count as not visible. A height of zero also counts as
    // taken out.
    if (b->isHidden() || b->height() == 0)
        return "-";
    const int x = b->geometry().center().x();
    // The row is split into thirds by the button's centre: in a box 300 wide, below 100 is L,
    // below 200 is M, and the rest R.
    const char where = x < box.width() / 3 ? 'L' : x < 2 * box.width() / 3 ? 'M' : 'R';
    return std::string(1, where) + (b->isEnabled() ? '+' : ' ');
}

// sendEvent delivers at once, so both events have been handled on return, and the press may
// already have closed the box.
void PressKey(QWidget* target, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &release);
}

// Where the keyboard goes while the box runs.
QWidget* KeyTarget(CMessageBoxDlg& box)
{
    // There may be no focus widget, or it may belong to another window; then the box itself gets
    // the key.
    QWidget* focus = QApplication::focusWidget();
    return focus != nullptr && focus->window() == &box ? focus : &box;
}

// The message box now showing, if any.
CMessageBoxDlg* ShownBox()
{
    // The caller cannot be given the box, since it may be created inside the host, so it is looked
    // for among the open windows.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<CMessageBoxDlg*>(w); box != nullptr && box->isVisible())
            return box;
    }
    return nullptr;
}

// Once a box shows, does `act` to it (on the user-interface thread, inside the box's own loop).
class CWhenShown {
public:
    explicit CWhenShown(std::function<void(CMessageBoxDlg&)> act) : m_act(std::move(act))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (CMessageBoxDlg* box = ShownBox()) {
                // Stopped before the act, because an act may handle events itself, and the timer
                // would then start it a second time.
                m_timer.stop();
                m_act(*box);
            }
        });
        m_timer.start(1);
    }

private:
    std::function<void(CMessageBoxDlg&)> m_act;
    QTimer m_timer;
};

// Clears the language table before and after each test, so the texts start out in English and a
// translation set by one test cannot reach the next.
class MessageBoxDlg : public ::testing::Test {
protected:
    void SetUp() override { CLanguageTable::SetCurrent(nullptr); }
    void TearDown() override { CLanguageTable::SetCurrent(nullptr); }
};

} // namespace

TEST_F(MessageBoxDlg, ButtonLayouts)
{
    // Each place is a letter for the position and a sign for enabled, as Place returns it. Rows
    // that do not name a label for the first button expect Yes.
    struct Case {
        int code;
        uint32_t flags;
        const char* yes;
        const char* no;
        const char* cancel;
        int defaultButton;
        const char* yesText = "Yes";
    } const cases[] = {
        {0, 0, "L+", "M+", "R+", kButtonCancel},
        {0, kMbYesNo, "L+", "R+", "-", kButtonCancel},  // No takes Cancel's place
        {3, 0, "L ", "-", "R+", kButtonCancel},         // a Yes that is switched off stays in the row
        {4, 0, "L+", "R+", "-", kButtonYes},
        {5, 0, "L+", "R+", "-", kButtonNo},
        {14, 0, "L+", "M ", "R ", kButtonYes},  // Yes alone is no OK box: nothing moves
        {37, 0, "L+", "-", "R+", kButtonCancel},
        {16, 0, "M+", "-", "-", kButtonYes, "OK"},
        {17, 0, "M+", "-", "-", kButtonYes, "OK"},
        {18, 0, "M+", "-", "-", kButtonYes, "OK"},
        {19, 0, "M+", "-", "-", kButtonYes, "OK"},
        {22, 0, "M+", "-", "-", kButtonYes, "OK"},
        {28, 0, "M+", "-", "-", kButtonYes, "OK"},
        {29, 0, "M+", "-", "-", kButtonYes, "OK"},
        {16, kMbYesNo, "L+", "R+", "-", kButtonYes, "OK"},  // flags leave OK mode on
        {39, 0, "L+", "M+", "R+", kButtonCancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " flags " << c.flags);
        CMessageBoxDlg box;
        box.SetMessageByCode(c.code, c.flags, {});
        // The message must be set first; this call then lays out the buttons and fills in the
        // texts without showing the box.
        box.OnInitDialog();
        EXPECT_EQ(Place(box, kButtonYes), c.yes);
        EXPECT_EQ(Place(box, kButtonNo), c.no);
        EXPECT_EQ(Place(box, kButtonCancel), c.cancel);
        // Exactly one of the three may be the default, also when that one is switched off or taken
        // out.
        for (int id : {kButtonYes, kButtonNo, kButtonCancel})
            EXPECT_EQ(box.Button(id)->isDefault(), id == c.defaultButton) << id;
        QPushButton* def = box.Button(c.defaultButton);
        // A default button that is disabled or hidden cannot take the focus, so the box itself
        // must hold it.
        EXPECT_EQ(box.focusWidget(), def->isEnabled() && !def->isHidden() ? static_cast<QWidget*>(def) : &box);
        EXPECT_EQ(box.Button(kButtonYes)->text(), c.yesText);
    }
}

TEST_F(MessageBoxDlg, TextsCaptionIconAndControlIds)
{
    CMessageBoxDlg box;
    box.SetMessageByCode(11, 0, std::vector<MessageArg>{u"ZR-7", u"1001", u"ZR-8", u"2002"});
    box.OnInitDialog();
    EXPECT_EQ(box.windowTitle(), "Wrong serial number");
    EXPECT_EQ(box.Line(0)->text(), "This document file was read from ZR-7, sn:1001.");
    EXPECT_EQ(box.Line(1)->text(), "Do you want to connect ZR-8, sn:2002?");
    EXPECT_EQ(box.Line(2)->text(), "");
    const QImage question = box.style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32).toImage();
    const QImage warning = box.style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32).toImage();
    // If the style drew both icons alike, the comparisons below could not tell a wrong icon from
    // the right one.
    ASSERT_NE(question, warning);
    EXPECT_EQ(box.IconControl()->pixmap().toImage(), question);

    // The template's ids, for the translation of dialogs.
    EXPECT_EQ(box.property("templateId").toInt(), 248);
    // Runs in step with the array of controls below; the two must keep the same order and length.
    const int ids[] = {1010, 1011, 2, 1134, 1135, 1136, 1137};
    QWidget* controls[] = {box.Button(kButtonYes), box.Button(kButtonNo), box.Button(kButtonCancel),
                           box.Line(0),           box.Line(1),          box.Line(2),
                           box.IconControl()};
    for (size_t i = 0; i < std::size(ids); ++i)
        EXPECT_EQ(controls[i]->property("controlId").toInt(), ids[i]);

    // The same box shows another message: the exclamation icon by flags, then none.
    box.SetMessageByCode(34, kMbIconExclamation, {});
    box.OnInitDialog();
    EXPECT_EQ(box.IconControl()->pixmap().toImage(), warning);
    box.SetMessageByCode(35, 0, {});
    box.OnInitDialog();
    EXPECT_TRUE(box.IconControl()->pixmap().isNull());

    // An unknown code keeps the template's caption and shows nothing.
    CMessageBoxDlg unknown;
    unknown.SetMessageByCode(40, 0, {});
    unknown.OnInitDialog();
    EXPECT_EQ(unknown.windowTitle(), "MessageBox");
    EXPECT_TRUE(unknown.Line(0)->text().isEmpty());
    EXPECT_TRUE(unknown.IconControl()->pixmap().isNull());
}

TEST_F(MessageBoxDlg, LinesLongerThan64CharactersAreCut)
{
    // A line may hold 64 characters. With 30 letters 33 + 30 + 1 = 64 just fits; with 31 it would
    // be 65, so 63 are kept and the ellipsis is the 64th. In the last row 33 + 29 + 2 + 1 = 65, so
    // the second symbol and the full stop give way to the ellipsis.
    struct Case {
        std::u16string name;
        std::u16string shown;
    } const cases[] = {
        // "This document file was read from " is 33 characters, "." one more.
        {std::u16string(30, u'a'), u"This document file was read from " + std::u16string(30, u'a') + u"."},
        {std::u16string(31, u'a'), u"This document file was read from " + std::u16string(30, u'a') + u"\u2026"},
        // A character outside the basic plane counts once and is not split.
        {std::u16string(29, u'a') + u"\U0001F50C\U0001F50C", u"This document file was read from " +
                                                              std::u16string(29, u'a') + u"\U0001F50C\u2026"},
    };
    for (const Case& c : cases) {
        CMessageBoxDlg box;
        box.SetMessageByCode(12, 0, std::vector<MessageArg>{c.name});
        box.OnInitDialog();
        EXPECT_EQ(box.Line(0)->text().toStdU16String(), c.shown);
    }
}

TEST_F(MessageBoxDlg, TranslatedTextsAndButtonLabels)
{
    ASSERT_TRUE(Finnish().IsLoaded());
    // Has to come before the message is set, so that both the texts and the button labels can be
    // looked up in the table.
    CLanguageTable::SetCurrent(&Finnish());
    CMessageBoxDlg box;
    box.SetMessageByCode(13, 0, {});
    box.OnInitDialog();
    EXPECT_EQ(box.windowTitle(), QString::fromUtf8("Laitteen käyttö"));
    EXPECT_EQ(box.Line(0)->text(), QString::fromUtf8("Laite käynnistetään uudelleen."));
    EXPECT_EQ(box.Line(1)->text(), "Do you want to continue?");
    EXPECT_EQ(box.Button(kButtonYes)->text(), QString::fromUtf8("Kyllä"));
    EXPECT_EQ(box.Button(kButtonNo)->text(), "Ei");
    EXPECT_EQ(box.Button(kButtonCancel)->text(), "Peruuta");

    // The table has no OK.
    CMessageBoxDlg ok;
    ok.SetMessageByCode(16, 0, {});
    ok.OnInitDialog();
    EXPECT_EQ(ok.Button(kButtonYes)->text(), "OK");

    // The range question takes its caption from the item.
    CMessageBoxDlg range;
    // Item and name are joined by a comma into the caption, and the lines are still translated.
    range.SetRangeQuestion("Ia>", "Ylivirta");
    range.OnInitDialog();
    EXPECT_EQ(range.windowTitle(), "Ia>,Ylivirta");
    EXPECT_EQ(range.Line(1)->text(), "Jatketaanko lukemista?");
}

TEST_F(MessageBoxDlg, Results)
{
    // The inner function copies the id, because the outer parameter is long gone when the box
    // shows.
    auto click = [](int id) { return [id](CMessageBoxDlg& b) { b.Button(id)->click(); }; };
    // The target is looked up when the key is pressed, since the focus is not known while the
    // table is being built.
    auto key = [](int k) { return [k](CMessageBoxDlg& b) { PressKey(KeyTarget(b), k); }; };
    const auto closeBox = [](CMessageBoxDlg& b) { b.close(); };
    // Escape and the close box give Cancel even where no Cancel button is offered, as with code
    // 12, and an OK notice closed that way does not count as confirmed. Enter gives whatever the
    // default button stands for.
    struct Case {
        const char* what;
        int code;
        std::function<void(CMessageBoxDlg&)> act;
        int result;
    } const cases[] = {
        {"Yes", 0, click(kButtonYes), kResultYes},
        {"No", 0, click(kButtonNo), kResultNo},
        {"Cancel", 0, click(kButtonCancel), kResultCancel},
        {"OK", 16, click(kButtonYes), kResultYes},
        {"Esc", 0, key(Qt::Key_Escape), kResultCancel},
        {"Esc without a Cancel button", 12, key(Qt::Key_Escape), kResultCancel},
        {"close box", 4, closeBox, kResultCancel},
        {"close box of an OK notice", 22, closeBox, kResultCancel},
        {"Enter on default Yes", 4, key(Qt::Key_Return), kResultYes},
        {"Enter on default No", 5, key(Qt::Key_Return), kResultNo},
        {"Enter on default OK", 19, key(Qt::Key_Return), kResultYes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMessageBoxDlg box;
        box.SetMessageByCode(c.code, 0, {});
        // Set up before DoModal, which does not return until the act has closed the box.
        CWhenShown when(c.act);
        EXPECT_EQ(box.DoModal(), c.result);
        EXPECT_FALSE(box.isVisible());
    }
}

TEST_F(MessageBoxDlg, EnterPressesNothingWhenTheDefaultButtonIsOff)
{
    // Read error: Yes and No, with Cancel as default although Cancel is not offered.
    CMessageBoxDlg box;
    box.SetMessageByCode(25, 0, {});
    bool stillShown = false;
    CWhenShown when([&stillShown](CMessageBoxDlg& b) {
        PressKey(KeyTarget(b), Qt::Key_Return);
        // Noted before the click on No: had Enter pressed anything, the box would already be
        // closed here.
        stillShown = b.isVisible();
        // Ends the modal loop, which would otherwise go on after the ignored Enter.
        b.Button(kButtonNo)->click();
    });
    EXPECT_EQ(box.DoModal(), kResultNo);
    EXPECT_TRUE(stillShown);
}

TEST_F(MessageBoxDlg, HostAsksOnTheUserInterfaceThread)
{
    QMainWindow main;
    CUiHost host;
    // The host uses this window as the parent of its boxes, which is checked below.
    host.SetMainWindow(&main);
    IHost::SetCurrent(&host);
    QWidget* parent = nullptr;
    QString caption;
    {
        // The pointer is read while the box is up and compared afterwards. The block ends this
        // watcher before the next one is made.
        CWhenShown when([&](CMessageBoxDlg& b) {
            parent = b.parentWidget();
            b.Button(kButtonNo)->click();
        });
        EXPECT_EQ(IHost::Current().AskMessage(5, 0, {}), kResultNo);
    }
    EXPECT_EQ(parent, &main);
    {
        // Code 26 is the range question of an item.
        CWhenShown when([&](CMessageBoxDlg& b) {
            caption = b.windowTitle();
            b.Button(kButtonYes)->click();
        });
        // The two arguments take the place of the item and the name, so the caption follows the
        // same comma rule as SetRangeQuestion.
        EXPECT_EQ(IHost::Current().AskMessage(kRangeQuestionCode, 0, {u"Ia>", u"Overcurrent"}), kResultYes);
    }
    EXPECT_EQ(caption, "Ia>,Overcurrent");
    {
        // A question without a catalog code shows as it was prepared.
        MessageBoxContent content;
        // Everything the box shows is given here and nothing is looked up by code. Cancel is
        // switched off and No is made the default, and both must be found on the real buttons.
        content.caption = "TCP/IP connection tester";
        content.lines = {u"The test changes the device.", u"", u"Do you want to continue?"};
        content.icon = kIconQuestion;
        content.cancel = false;
        content.defaultButton = kButtonNo;
        std::string shown;
        bool cancelOff = false;
        CWhenShown when([&](CMessageBoxDlg& b) {
            shown = (b.windowTitle() + "|" + b.Line(0)->text() + "|" + b.Line(2)->text()).toStdString();
            cancelOff = !b.Button(kButtonCancel)->isEnabled() && b.Button(kButtonNo)->isDefault();
            b.Button(kButtonYes)->click();
        });
        EXPECT_EQ(IHost::Current().AskQuestion(content), kResultYes);
        EXPECT_EQ(shown, "TCP/IP connection tester|The test changes the device.|Do you want to continue?");
        EXPECT_TRUE(cancelOff);
    }
    // The host is local, so the global pointer is cleared before it is destroyed.
    IHost::SetCurrent(nullptr);
}

// A question from the worker thread is shown on the user-interface thread, which keeps running
// its loop while the worker waits for the answer.
class MessageBoxDlgThreads : public MessageBoxDlg {};

TEST_F(MessageBoxDlgThreads, WorkerWaitsForTheAnswerFromTheUserInterfaceThread)
{
    QMainWindow main;
    CUiHost host;
    host.SetMainWindow(&main);
    IHost::SetCurrent(&host);

    std::atomic<bool> answered{false};
    std::atomic<int> answer{0};
    std::thread worker([&] {
        // The number 2 is put into the text of the message, which then reads as Device has 2. The
        // answer is stored before the flag is set, so whoever sees the flag also finds the answer.
        answer = IHost::Current().AskMessage(6, 0, {2});
        answered = true;
    });

    QThread* boxThread = nullptr;
    QString line;
    bool waitedWhileShown = false;
    int ticks = 0;
    // Counts only while this thread handles events, so a rising count proves that the loop goes on
    // while the box is up.
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(1);
    CWhenShown when([&](CMessageBoxDlg& b) {
        boxThread = b.thread();
        line = b.Line(0)->text();
        // Leave the box up a little: the worker stays blocked, the loop goes on.
        const int ticksAtShow = ticks;
        const uint32_t start = platform::TickCount();
        // Waits for five more ticks of the timer, but no longer than 10000 on the clock, so a
        // stuck loop ends in a failed check.
        while (ticks < ticksAtShow + 5 && !platform::TicksElapsed(start, 10000))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        // The flag must still be unset here: the worker may go on only after the click below.
        waitedWhileShown = !answered && ticks >= ticksAtShow + 5;
        b.Button(kButtonYes)->click();
    });

    const uint32_t start = platform::TickCount();
    // This loop shows the worker's box, and the act runs from inside it. The limit of 20000 bounds
    // the wait for the answer.
    while (!answered && !platform::TicksElapsed(start, 20000))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // The worker reaches the host through the global pointer, so it is joined before that pointer
    // is cleared.
    worker.join();
    IHost::SetCurrent(nullptr);

    EXPECT_EQ(answer.load(), kResultYes);
    EXPECT_EQ(boxThread, QThread::currentThread());
    EXPECT_EQ(line, "Device has 2 Disturbance Recording(s).");
    EXPECT_TRUE(waitedWhileShown);
}

TEST_F(MessageBoxDlgThreads, QuestionsOfSeveralThreadsAreEachAnswered)
{
    QMainWindow main;
    CUiHost host;
    host.SetMainWindow(&main);
    IHost::SetCurrent(&host);

    // Every box that shows is answered by its code: Yes to clearing the oldest record, No to all.
    QTimer answerer;
    // Unlike CWhenShown this timer is not stopped after the first box, because four questions come
    // in, one after another or together.
    QObject::connect(&answerer, &QTimer::timeout, [] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<CMessageBoxDlg*>(w);
            // The list holds every top-level window, so the main window and boxes not on screen
            // are passed over.
            if (box == nullptr || !box->isVisible())
                continue;
            // The box does not tell who asked, so the answer is chosen by the text of its first
            // line.
            const bool oldest = box->Line(0)->text().contains("oldest");
            box->Button(oldest ? kButtonYes : kButtonNo)->click();
        }
    });
    answerer.start(2);

    constexpr int kWorkers = 4;
    std::atomic<int> done{0};
    std::atomic<int> answers[kWorkers];
    std::vector<std::thread> workers;
    for (int i = 0; i < kWorkers; ++i) {
        // The index is copied, because the loop goes on changing it while the threads run; the
        // rest is shared by reference and outlives them.
        workers.emplace_back([&, i] {
            // Even workers ask code 4 and odd ones code 5, and each writes to its own slot. The
            // counter goes up only after the slot is filled.
            answers[i] = IHost::Current().AskMessage(i % 2 == 0 ? 4 : 5, 0, {});
            ++done;
        });
    }
    const uint32_t start = platform::TickCount();
    while (done < kWorkers && !platform::TicksElapsed(start, 20000))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // The threads are joined before the host is withdrawn and before the answers are read.
    for (std::thread& t : workers)
        t.join();
    IHost::SetCurrent(nullptr);

    // The expected answers alternate Yes, No, Yes, No, so a reply handed to the wrong thread would
    // show up.
    for (int i = 0; i < kWorkers; ++i)
        EXPECT_EQ(answers[i].load(), i % 2 == 0 ? kResultYes : kResultNo) << i;
}
