// A model read from the relay simulator, saved as a settings document and opened again: the same
// model item by item, and a second save gives the same bytes.

#include "../model/DeviceTestSupport.h"
#include "DocumentTestSupport.h"

#include "model/Parameter.h"

namespace {

class DocumentRoundTripThreads : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        IDialogHost::SetCurrent(&dialogs);
    }
    void TearDown() override
    {
        IDialogHost::SetCurrent(nullptr);
        DeviceTest::TearDown();
    }

    FakeDialogHost dialogs;
    TempFolder folder;
};

TEST_F(DocumentRoundTripThreads, ASavedModelOpensAsItWasAndSavesToTheSameBytes)
{
    for (const char* fixture : {"feeder-815.json", "station-large.json"}) {
        SCOPED_TRACE(fixture);
        StartRelayFile(fixture);
        CMorvex3Doc saved;
        ASSERT_TRUE(ReadWholeModel(saved.Device(), port, &dlg));
        // An edit waiting to be written, and a group the device has not been read for yet.
        CParamGroup* last = saved.Device().GetGroup(saved.Device().GetGroupCount() - 1);
        last->SetNotYetRead(true);
        for (const auto& item : saved.Device().GetGroup(1)->Items()) {
            if (!item->GetValueList().GetText().empty() && (item->GetWriteAccess() & kWriteWritable) != 0) {
                Edit(*item, 0, u"7");
                break;
            }
        }
        const QString first = folder.File("first.zf2");
        ASSERT_TRUE(saved.SaveToPath(first));

        CMorvex3Doc reopened;
        AcceptUserLevel(dialogs);
        ASSERT_TRUE(ReadDocumentFile(reopened, first));
        EXPECT_TRUE(reopened.IsSaved());
        ExpectSameModel(saved.Device(), reopened.Device());

        const QString second = folder.File("second.zf2");
        ASSERT_TRUE(reopened.SaveToPath(second));
        EXPECT_EQ(FileBytes(first), FileBytes(second));
        relay.reset();
    }
}

} // namespace
