// The record row of the main window with a public COMTRADE record opened through the settings
// document: the channel list, the folder's configuration files, the chart's panels and scroll
// bars; and the same row on an X server under xvfb, whose picture is kept beside the test
// programs (screenshots/record-row.png).

#include "app/frame/ui/MainFrameWindow.h"

#include "app/frame/MainFrame.h"
#include "app/document/Morvex3Doc.h"
#include "records/Recorder.h"
#include "records/ui/RecordChannelView.h"
#include "records/ui/RecorderView.h"

#include "../FrameFixture.h"
#include "FakeHost.h"
#include "ModalWindowScript.h"
#include "TempFolder.h"
#include "UnderXvfb.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QSplitter>

#include <gtest/gtest.h>

namespace {

QStringList Texts(const QListWidget& list)
{
    QStringList texts;
    for (int i = 0; i < list.count(); ++i)
        texts << list.item(i)->text();
    return texts;
}

class RecordRow : protected CFrameFixture {
public:
    RecordRow()
    {
        shell::IFrameServices::SetCurrent(&frame);
        window.resize(1200, 800);
    }
    ~RecordRow() { shell::IFrameServices::SetCurrent(nullptr); }

    // Opened, and the window's layout settled as the event loop does it.
    bool Open()
    {
        const bool opened = document.OpenRecordFilePair(SharedTestDataPath("comtrade-jl/1999-ascii-pq.cfg"), nullptr);
        for (int i = 0; i < 10; ++i)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        return opened;
    }

    // What the user sees of the record row.
    void CheckWhatIsShown()
    {
        EXPECT_TRUE(window.RecordRow()->isVisible());
        EXPECT_FALSE(window.ParameterRow()->isVisible());
        CRecordChannelView& list = *window.RecordChannels();
        EXPECT_EQ(Texts(*list.ChannelList()), (QStringList{"Ia", "Ib", "Ic", "Va", "Vb", "Vc"}));
        EXPECT_EQ(Texts(*list.FileList()),
                  (QStringList{"1991-ascii-sel.cfg", "1999-ascii-pq.cfg", "1999-binary-hif-sel.cfg"}));
        CRecorderView& chart = *window.RecorderView();
        EXPECT_EQ(chart.UpperStack().GetPanelCount(), 6);
        EXPECT_EQ(chart.LowerStack().GetPanelCount(), 0);
        for (auto id : {CRecorderView::kTimeBar, CRecorderView::kUpperPanels, CRecorderView::kLowerPanels,
                        CRecorderView::kUpperCount, CRecorderView::kLowerCount})
            EXPECT_TRUE(chart.ScrollBar(id)->isVisible()) << id;
        EXPECT_GE(chart.UpperStack().GetVisibleCount(), 1);
        EXPECT_EQ(chart.ScrollBar(CRecorderView::kUpperPanels)->maximum(),
                  6 - chart.UpperStack().GetVisibleCount());
        EXPECT_EQ(chart.ChartFont().height, 14);
    }

    ScopedFakeHost host;
    CMainFrameWindow window{frame, nullptr, nullptr};
};

TEST(RecordRowTest, APublicRecordOpenedThroughTheDocumentFillsTheRow)
{
    REQUIRE_SHARED_TESTDATA("comtrade-jl");
    RecordRow row;
    row.window.show();
    ASSERT_TRUE(row.Open());
    row.CheckWhatIsShown();
    // The chart is drawn: more than the background in the upper window.
    CRecorderView& chart = *row.window.RecorderView();
    const QImage image = chart.grab().toImage();
    QSet<QRgb> colours;
    const int x = chart.width() / 2;
    for (int y = chart.Layout().Inner().top; y < chart.Layout().SplitY(); ++y)
        colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 3);
    EXPECT_TRUE(row.host.Messages().empty());

    // The chart's commands run on it while it shows the record; the lock flag picks Lock or Unlock.
    row.window.UpdateCommands();
    QAction* addCursor = row.window.Action(32840);
    ASSERT_NE(addCursor, nullptr);
    EXPECT_TRUE(addCursor->isEnabled());
    addCursor->trigger();
    EXPECT_NE(chart.Cursors()[0], nullptr);
    EXPECT_TRUE(row.window.Action(32869)->isEnabled());
    EXPECT_FALSE(row.window.Action(32871)->isEnabled());
    row.window.Action(32869)->trigger();
    EXPECT_TRUE(chart.AreCursorsLocked());
    EXPECT_FALSE(row.window.Action(32869)->isEnabled());
    EXPECT_TRUE(row.window.Action(32871)->isEnabled());
    row.window.Action(32834)->trigger();
    EXPECT_EQ(chart.UpperStack().GetPanelCount(), 7);

    // Another record: the holder clears the row first, so panels are not added twice.
    ASSERT_TRUE(row.Open());
    EXPECT_EQ(chart.UpperStack().GetPanelCount(), 6);
    EXPECT_EQ(row.window.RecordChannels()->ChannelList()->count(), 6);
}

TEST(RecordRowTest, PreviewActiveViewShowsTheRecordsPagesAndLeavesTheChartAsItWas)
{
    REQUIRE_SHARED_TESTDATA("comtrade-jl");
    RecordRow row;
    row.window.show();
    ASSERT_TRUE(row.Open());
    CRecorderView& chart = *row.window.RecorderView();
    const int visible = chart.UpperStack().GetVisibleCount();
    const int split = chart.Layout().SplitY();
    row.window.UpdateCommands();
    QAction* preview = row.window.Action(57609);
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(preview->isEnabled());
    int pages = -1;
    WhenShown<QPrintPreviewDialog>([&pages](QPrintPreviewDialog& dialog) {
        QApplication::processEvents();
        if (auto* widget = dialog.findChild<QPrintPreviewWidget*>())
            pages = widget->pageCount();
        dialog.reject();
    });
    preview->trigger();
    EXPECT_GE(pages, 1) << "the preview holds the record's pages";
    EXPECT_EQ(chart.UpperStack().GetVisibleCount(), visible);
    EXPECT_EQ(chart.Layout().SplitY(), split);
    EXPECT_TRUE(row.host.Messages().empty());
}

void ShowTheRowOnScreen()
{
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    RecordRow row;
    row.window.show();
    ASSERT_TRUE(WaitExposed(row.window));
    ASSERT_TRUE(row.Open());
    row.CheckWhatIsShown();
    QSplitter& rowPanes = *row.window.RecordRow();
    const QPoint at = rowPanes.mapToGlobal(QPoint(0, 0));
    const QImage shot =
        row.window.screen()->grabWindow(0, at.x(), at.y(), rowPanes.width(), rowPanes.height()).toImage();
    ASSERT_FALSE(shot.isNull());
    QDir().mkpath("screenshots");
    EXPECT_TRUE(shot.save(QDir::current().absoluteFilePath("screenshots/record-row.png")));
    // On screen: the chart's curves and the lists' texts, not a blank row.
    QSet<QRgb> colours;
    for (int y = 0; y < shot.height(); y += 3)
        colours.insert(shot.pixel(shot.width() / 2, y));
    EXPECT_GT(colours.size(), 3);
}

} // namespace

TEST(RecordRowXvfb, ShowsTheRecordOnAnXServer)
{
    if (IsUnderXvfb()) {
        ShowTheRowOnScreen();
        return;
    }
    REQUIRE_SHARED_TESTDATA("comtrade-jl");
    RunThisTestUnderXvfb("RecordRowXvfb.ShowsTheRecordOnAnXServer");
}
