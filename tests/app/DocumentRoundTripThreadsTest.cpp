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
        int edited = -1;
        for (int g = 0; g < saved.Device().GetGroupCount() && edited < 0; ++g) {
            for (const auto& item : saved.Device().GetGroup(g)->Items()) {
                // A password item is kept as the relay shows it, never with a new password.
                if (!item->IsPasswordItem() && item->GetValueList().GetText() != u"7" &&
                    (item->GetWriteAccess() & kWriteWritable) != 0) {
                    Edit(*item, 0, u"7");
                    edited = g;
                    break;
                }
            }
        }
        // The small relay has nothing an operator may write; the large one has.
        ASSERT_EQ(edited >= 0, std::string(fixture) == "station-large.json");
        if (edited >= 0) {
            ASSERT_TRUE(saved.Device().GetGroup(edited)->IsAnyValueChanged());
        }
        const QString first = folder.File("first.zf2");
        ASSERT_TRUE(saved.SaveToPath(first));

        CMorvex3Doc reopened;
        AcceptUserLevel(dialogs);
        ASSERT_TRUE(ReadDocumentFile(reopened, first));
        EXPECT_TRUE(reopened.IsSaved());
        ExpectSameModel(saved.Device(), reopened.Device());
        // Only the edited group shows a change once opened again.
        for (int g = 0; g < reopened.Device().GetGroupCount(); ++g) {
            EXPECT_EQ(reopened.Device().GetGroup(g)->IsAnyValueChanged(), g == edited) << g;
        }

        const QString second = folder.File("second.zf2");
        ASSERT_TRUE(reopened.SaveToPath(second));
        EXPECT_EQ(FileBytes(first), FileBytes(second));
        relay.reset();
    }
}

} // namespace
