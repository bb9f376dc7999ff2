// The event log group in a settings document: read from the relay with its events, saved, and
// opened again as the same class with the same list, which then counts, draws and prints.

#include "../model/DeviceTestSupport.h"
#include "DocumentTestSupport.h"

#include "groups/EventLogGroup.h"

namespace {

class EventLogDocumentThreads : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        IDialogHost::SetCurrent(&dialogs);
        RegisterEventLogGroup();
    }
    void TearDown() override
    {
        IDialogHost::SetCurrent(nullptr);
        DeviceTest::TearDown();
    }

    FakeDialogHost dialogs;
    TempFolder folder;
};

TEST_F(EventLogDocumentThreads, TheListIsSavedAndOpensAgainInItsClass)
{
    StartRelayFile("station-large.json");
    CMorvex3Doc saved;
    ASSERT_TRUE(ReadWholeModel(saved.Device(), port, &dlg));
    auto* events = dynamic_cast<CEventLogGroup*>(saved.Device().FindGroup("Events"));
    ASSERT_NE(events, nullptr);
    // The two events waiting on the relay, described, were read with the group.
    const std::vector<std::u16string> lines = events->GetEventLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], u"2026-03-01 09:58:00.5 12 Trip L1 Overcurrent trip");
    EXPECT_EQ(lines[1], u"2026-03-01 09:59:30.25 AR-105 Reclose shot 1 AR shot");
    const QString path = folder.File("events.zf2");
    ASSERT_TRUE(saved.SaveToPath(path));

    CMorvex3Doc reopened;
    AcceptUserLevel(dialogs);
    ASSERT_TRUE(ReadDocumentFile(reopened, path));
    ExpectSameModel(saved.Device(), reopened.Device());
    auto* opened = dynamic_cast<CEventLogGroup*>(reopened.Device().FindGroup("Events"));
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->GetEventLines(), lines);
    EXPECT_EQ(opened->GetEventCount(), static_cast<int>(lines.size()));
    EXPECT_FALSE(opened->IsEmpty());
    EXPECT_EQ(opened->GetPageCount(), 1);
}

} // namespace
