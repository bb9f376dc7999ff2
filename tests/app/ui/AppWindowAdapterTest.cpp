/*
 * Drives the adapter around a real QMainWindow in three areas: window placement, dropped files and
 * the question before a device job. A placement goes in through ShowPlaced and is read back with
 * Placement, while PlacementRect is checked without a window. Drops and questions come back
 * through callbacks that the test installs first, and their results are collected in local lists.
 */
#include "app/application/ui/AppWindowAdapter.h"

#include <QDropEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMimeData>
#include <QScreen>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Sets only the corners; length and showCmd keep their defaults, which ShowPlaced accepts. Right
// and bottom are exclusive, so 50 to 850 is 800 wide.
WindowPlacement Normal(int left, int top, int right, int bottom)
{
    WindowPlacement p;
    p.left = left;
    p.top = top;
    p.right = right;
    p.bottom = bottom;
    return p;
}

} // namespace

TEST(AppWindowAdapter, ThePlacementIsAppliedAsFarAsThePlatformAllowsAndReadBack)
{
    QMainWindow window;
    CAppWindowAdapter adapter(window);
    ASSERT_TRUE(adapter.ShowPlaced(Normal(50, 60, 850, 660)));
    EXPECT_TRUE(adapter.IsVisible());
    const std::optional<WindowPlacement> back = adapter.Placement();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->length, 44u);
    EXPECT_EQ(back->showCmd, WindowPlacement::kShowNormal);
    // Only the size is compared, 800 by 600, since the window system may move the window.
    EXPECT_EQ(back->right - back->left, 800);
    EXPECT_EQ(back->bottom - back->top, 600);

    WindowPlacement maximised = Normal(50, 60, 850, 660);
    maximised.showCmd = WindowPlacement::kShowMaximized;
    ASSERT_TRUE(adapter.ShowPlaced(maximised));
    EXPECT_EQ(adapter.Placement()->showCmd, WindowPlacement::kShowMaximized);

    // Records the platform would refuse.
    WindowPlacement wrongLength = Normal(0, 0, 100, 100);
    wrongLength.length = 40;
    EXPECT_FALSE(adapter.ShowPlaced(wrongLength));
    // Refused for having no width: left and right are both 100. The next one is refused with a
    // right edge of 70000.
    EXPECT_FALSE(adapter.ShowPlaced(Normal(100, 100, 100, 300)));
    EXPECT_FALSE(adapter.ShowPlaced(Normal(0, 0, 70000, 300)));
}

TEST(AppWindowAdapter, ARectangleOffEveryScreenIsMovedOntoTheFirst)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const std::optional<QRect> moved = PlacementRect(Normal(-30000, -30000, -29000, -29500));
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->topLeft(), area.topLeft());
    // The size survives the move unless the screen is smaller: on an 800 by 800 area, 1000 by 500
    // would become 800 by 500.
    EXPECT_EQ(moved->size(), QSize(1000, 500).boundedTo(area.size()));
    EXPECT_EQ(PlacementRect(Normal(10, 20, 410, 320)), QRect(10, 20, 400, 300));
}

TEST(AppWindowAdapter, DroppedFilesAndTheQuestionBeforeADeviceJob)
{
    QMainWindow window;
    CAppWindowAdapter adapter(window);
    QStringList opened;
    adapter.AcceptDroppedFiles([&](const QString& path) { opened << path; });
    EXPECT_TRUE(window.acceptDrops());
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/d/bay.zf2"), QUrl("https://example.invalid/x.zef"), QUrl::fromLocalFile("/d/r.cfg")});
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // The drop as the window's filter gets it (offscreen there is no drag to deliver it).
    static_cast<QObject&>(adapter).eventFilter(&window, &drop);
    // The web address between the two local files is skipped and the order is kept.
    EXPECT_EQ(opened, QStringList({"/d/bay.zf2", "/d/r.cfg"}));

    QStringList asked;
    bool answer = false;
    // The answer is captured by reference, so setting it later changes what the next question
    // returns.
    adapter.SetQuestion([&](const QString&, const QString& text) {
        asked << text;
        return answer;
    });
    EXPECT_FALSE(adapter.ConfirmDeviceJob(FileKind::Firmware, "/fw/ZOLT7xx_V4_81.zef"));
    answer = true;
    EXPECT_TRUE(adapter.ConfirmDeviceJob(FileKind::Script, "/s/setup.run"));
    EXPECT_TRUE(adapter.ConfirmDeviceJob(FileKind::LanguagePacket, "/l/fi.zlf"));
    EXPECT_FALSE(adapter.ConfirmDeviceJob(FileKind::SettingsDocument, "/d/bay.zf2"));  // never asked
    // Four calls but three questions: the settings document gets false without asking, even though
    // the answer is true by then.
    ASSERT_EQ(asked.size(), 3);
    EXPECT_TRUE(asked[0].contains("ZOLT7xx_V4_81.zef"));
    EXPECT_TRUE(asked[0].contains("10 minutes"));
    EXPECT_TRUE(asked[1].contains("Run the script setup.run"));
    EXPECT_TRUE(asked[2].contains("language packet fi.zlf"));
}
