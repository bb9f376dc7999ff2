// The mimic group against the simulated mimic relays (sim/devices/mimic-*.json) over TCP: the
// layout read and built, stored without edits to the same item values, a document round trip,
// the malformed and the oversized layouts, and the poll of the live items while a full refresh
// rebuilds the layout on another thread and drawing walks it.

#include "../model/GroupTestSupport.h"
#include "../model/WholeModelRead.h"
#include "DocumentTestSupport.h"
#include "MimicFixture.h"

#include "model/CompareResultGroup.h"
#include "model/GroupTypeRegistry.h"
#include "model/PageView.h"
#include "platform/Clock.h"
#include "platform/RecordingCanvas.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Runs the mimic group end to end against a simulated relay. Each test starts a relay from a JSON
// file, has ReadMimic read a device and build its layout, and then edits, stores, compares or
// polls the returned group. Results are checked at both ends: DescribeLayout and WithModel show
// the built layout, RelayValues what the simulator holds. The group pointer stays usable only as
// long as the test's CDevice, and tests that expect their edits to reach the relay call
// AsConfigurator between the read and the write.
class MimicRelayThreads : public GroupTest {
protected:
    void SetUp() override
    {
        GroupTest::SetUp();
        RegisterModelGroupTypes();
        // SetUp runs for each test, so both registrations are repeated within one process. They
        // come before any read because ReadMimic casts the group it finds to CMimicGroup.
        RegisterMimicGroup();
    }

    void StartMimicRelay(const std::string& file)
    {
        StartRelayFile(file);
        // ASSERT_TRUE needs a void function, and its return ends this helper alone, not the test
        // that called it.
        ASSERT_TRUE(OpenTcp());
    }

    // Returns null, with a failure recorded, when the device has no mimic group, so callers assert
    // on the result before using it. The checks inside are EXPECTs because an ASSERT cannot be
    // used in a function that returns a value.
    CMimicGroup* ReadMimic(CDevice& device)
    {
        tcp.DetectSetMultiple();
        EXPECT_TRUE(ReadWholeModel(device, tcp, &dlg));
        for (int i = 0; i < device.GetGroupCount(); ++i)
            device.GetGroup(i)->ReadValues(&tcp, &dlg, false, 0);
        auto* mimic = dynamic_cast<CMimicGroup*>(device.FindGroupByType(kGroupTypeMimic));
        EXPECT_NE(mimic, nullptr);
        // The layout is built from the items' values, so this has to follow the loop that reads
        // them.
        if (mimic != nullptr)
            mimic->BuildLayout();
        return mimic;
    }

    // The mimic is written and compared at the configurator level.
    static void AsConfigurator(CDevice& device)
    {
        // The level comes first, so that the attributes are applied again under it. The loop
        // reaches only groups the device already has, which is why tests call this after
        // ReadMimic.
        CAccessState::Current().SetLevel(kAccessConfigurator);
        for (int i = 0; i < device.GetGroupCount(); ++i)
            device.GetGroup(i)->ReapplyAttributes(nullptr);
    }

    std::vector<std::string> RelayValues(const std::string& name)
    {
        std::vector<std::string> values;
        // The values are copied inside the callback, so the result stays usable while the relay
        // goes on changing. The name must exist in the relay file: the found item is dereferenced
        // unchecked.
        relay->WithDevice([&](sim::CSimDevice& d) { values = d.FindItem(name)->values; });
        return values;
    }

    static std::vector<std::string> ModelValues(const CParameter& item)
    {
        std::vector<std::string> values;
        // The line count comes from MimicValueLines, and the text is turned into UTF-8 so that the
        // result compares directly with the strings of RelayValues.
        for (int i = 0; i < MimicValueLines(item); ++i)
            values.push_back(Utf16ToUtf8(item.GetValue(i)));
        return values;
    }

    std::vector<std::string> Messages() const
    {
        std::vector<std::string> texts;
        for (const auto& message : host.Messages())
            texts.push_back(message.text);
        return texts;
    }
};

TEST_F(MimicRelayThreads, ALayoutReadAndStoredWithoutEditsGivesTheRelaysValuesBack)
{
    StartMimicRelay("mimic-lcd.json");
    CDevice device;
    CMimicGroup* mimic = ReadMimic(device);
    ASSERT_NE(mimic, nullptr);
    ASSERT_TRUE(mimic->IsLayoutValid());
    EXPECT_FALSE(mimic->IsReadOnly());
    EXPECT_TRUE(Messages().empty());
    // Brackets hold the characters attached to an element, at offsets from it: the one at 2,2
    // carries five more, at 6 to 30 in steps of 6. In the objects, 90,30 and s152/153/63/0 are the
    // position and the four codes that MimicObj2 holds on the relay.
    EXPECT_EQ(DescribeLayout(*mimic),
              "chars: 10,50 c65 k1 [6,0 c66; 12,0 c67; ] | 2,2 c70 k1 [6,0 c101; 12,0 c101; 18,0 c100; 24,0 c101; 30,0 c114; ] | "
              "\nobjects: 40,30 n1 s147/149/63/0 @0 k1 [-6,-8 c150; 0,-8 c151; -6,0 c148; 0,-4 c143; ] | "
              "90,30 n2 s152/153/63/0 @0 k1 | 60,10 n4 s154/155/63/0 @0 k1 | "
              "\nframed: 100,5 s170/169/63/0 @0 k1 | 110,5 s170/169/63/0 @0 k0 | ");
    mimic->WithModel([&](CMimicGroup::Model& model) {
        EXPECT_FALSE(model.charSet.IsDefined(135));
        EXPECT_TRUE(model.charSet.IsDefined(134));
        EXPECT_EQ(model.layout.Objects()[2]->GetLabel(), "Erotin \xC3\xA4");
        ASSERT_EQ(model.layout.Measurements().size(), 4u);
        EXPECT_EQ(model.layout.Measurements()[0].name, "IL1");
        ASSERT_NE(model.layout.textItem, nullptr);
        EXPECT_EQ(model.layout.textItem->GetName(), "MimicText");
    });
    // The layout above has 3 + 6 free characters and 4 attached to the first object. These 13
    // agree with 13% of the 100 characters that 300 picture values make at x, y and code each.
    EXPECT_EQ(mimic->GetTitleSuffix(), "[13%]");

    // Marked as edited although nothing changed, so that StoreLayout does its work and the loop
    // below can show that the stored values equal those read.
    mimic->SetEdited(true);
    ASSERT_EQ(mimic->StoreLayout(), 1);
    for (const auto& item : mimic->Items()) {
        SCOPED_TRACE(item->GetName());
        EXPECT_FALSE(item->TestWriteFlags(kWriteChanged));
        // Only the value comparison leaves out pwd; its write flag is still checked above.
        if (item->GetName() != "pwd") {
            EXPECT_EQ(ModelValues(*item), RelayValues(item->GetName()));
        }
    }
    // Nothing to write is no failure, and nothing goes to the relay.
    relay->Transcript().Clear();
    EXPECT_TRUE(mimic->WriteChanges(&tcp, &dlg, kWriteModeChanged, nullptr));
    // The trailing space in both prefixes keeps other commands that merely begin with s or sm from
    // being taken for writes.
    for (const std::string& command : Commands())
        EXPECT_FALSE(command.starts_with("s ") || command.starts_with("sm ")) << command;

    const QByteArray bytes = WriteDocument([&](CSettingsTextFile& file) { return device.SaveDeviceToDocument(file, nullptr); });
    int result = 0;
    const std::unique_ptr<CDevice> opened = OpenDocument(bytes, result);
    ASSERT_NE(result, 0);
    // Unlike in ReadMimic, no BuildLayout is called here: the reopened group is described just as
    // OpenDocument leaves it.
    auto* reopened = dynamic_cast<CMimicGroup*>(opened->FindGroupByType(kGroupTypeMimic));
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(DescribeLayout(*reopened), DescribeLayout(*mimic));
}

TEST_F(MimicRelayThreads, TheLargeStationRelaysMimicIsAValidLayout)
{
    StartMimicRelay("station-large.json");
    CDevice device;
    CMimicGroup* mimic = ReadMimic(device);
    ASSERT_NE(mimic, nullptr);
    EXPECT_TRUE(mimic->IsLayoutValid());
    EXPECT_FALSE(mimic->IsReadOnly());
    EXPECT_TRUE(Messages().empty());
    EXPECT_NE(DescribeLayout(*mimic).find("40,30 n1 s147/149/63/0"), std::string::npos) << DescribeLayout(*mimic);
}

TEST_F(MimicRelayThreads, AnEditedLayoutIsWrittenAndReadBackTheSame)
{
    StartMimicRelay("mimic-lcd.json");
    CDevice device;
    CMimicGroup* mimic = ReadMimic(device);
    ASSERT_NE(mimic, nullptr);
    AsConfigurator(device);
    // The switch moves 6 pixels to the right and a character is placed.
    mimic->WithModel([&](CMimicGroup::Model& model) {
        // Index 1 is the second object, stored in MimicObj2; its x goes from 90 to 96.
        model.layout.Objects()[1]->x = 96;
        CMimicItem* placed = model.layout.CreateElement(model.layout.Characters(), CMimicLayout::kCharacterSlots,
                                                        CMimicLayout::ElementType::Character);
        ASSERT_NE(placed, nullptr);
        placed->x = 120;
        placed->y = 40;
        placed->code = 133;
    });
    // The model was changed directly and not by a mouse gesture, so the test has to mark the group
    // as edited itself.
    mimic->SetEdited(true);
    ASSERT_TRUE(mimic->WriteChanges(&tcp, &dlg, kWriteModeChanged, nullptr));
    // The values are a leading 1, which a cleared display turns into 0, then x, y and the four
    // codes.
    EXPECT_EQ(RelayValues("MimicObj2"), (std::vector<std::string>{"1", "96", "30", "152", "153", "63", "0"}));
    const std::string written = DescribeLayout(*mimic);

    // A second device starts empty, so its layout can come only from the relay and not from the
    // edited model.
    CDevice again;
    CMimicGroup* reread = ReadMimic(again);
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(DescribeLayout(*reread), written);
}

// The editor's gestures on the relay's page reach the relay through the group's writes: a
// dragged switch and two values edited in place by write-changed, then a cleared display by the
// full write that the clearing forces.
TEST_F(MimicRelayThreads, EditsOnThePageAreWrittenAndAClearedDisplayForcesAFullWrite)
{
    StartMimicRelay("mimic-lcd.json");
    CDevice device;
    CMimicGroup* mimic = ReadMimic(device);
    ASSERT_NE(mimic, nullptr);
    AsConfigurator(device);
    PageViewState view;
    platform::CRecordingCanvas dc;
    PageContext page{dc, view};
    // The page is drawn before the canvas rectangle is taken from the layout, since all click
    // positions below are worked out from that rectangle.
    ASSERT_TRUE(mimic->Draw(page));
    platform::Rect canvas;
    mimic->WithModel([&](CMimicGroup::Model& model) { canvas = model.layout.screenRect; });
    // One mimic pixel covers 5 by 5 screen pixels, and the 2 aims at the middle of that square. So
    // 90, 30 becomes left + 452, top + 152, and the drag to x 96 is 30 screen pixels long.
    const auto at = [&](int x, int y) { return platform::Point{canvas.left + x * 5 + 2, canvas.top + y * 5 + 2}; };

    // The switch (object 2 at 90, 30) dragged 6 pixels to the right.
    const platform::Point from = at(90, 30);
    const platform::Point to = at(96, 30);
    ASSERT_TRUE(mimic->OnLButtonDown(from.x, from.y));
    EXPECT_TRUE(mimic->OnMouseMove(to.x, to.y));
    ASSERT_TRUE(mimic->OnLButtonUp(to.x, to.y));

    // Measurement slot 0 (live texts present: the area right of the canvas) and the text item,
    // committed as the view's in-place editor does.
    struct Edit {
        platform::Point at;
        const char* item;
        int line;
        const char16_t* value;
    } const edits[] = {{{canvas.right + 20, canvas.top + 85}, "MimicMeas1", 0, u"IL2"},
                       {{(canvas.left + canvas.right) / 2 + 5, canvas.top + 5}, "MimicText", 0, u"Bay 7"}};
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.item);
        int x = 0;
        int y = 0;
        int line = -1;
        CParameter* item = mimic->HitTestEditableItem(edit.at.x, edit.at.y, x, y, line);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->GetName(), edit.item);
        EXPECT_EQ(line, edit.line);
        mimic->SetEditedItem(item);
        item->SetValue(line, edit.value);
        // The write below runs in kWriteModeChanged, so the edited item needs this flag to be
        // included.
        item->SetWriteFlags(kWriteChanged);
        mimic->ClearEditedItem();
    }
    ASSERT_TRUE(mimic->WriteChanges(&tcp, &dlg, kWriteModeChanged, nullptr));
    EXPECT_EQ(RelayValues("MimicObj2"), (std::vector<std::string>{"1", "96", "30", "152", "153", "63", "0"}));
    // Only the first value was edited; the other two have to come through the write unchanged.
    EXPECT_EQ(RelayValues("MimicMeas1"), (std::vector<std::string>{"IL2", "-", "Uab"}));
    EXPECT_EQ(RelayValues("MimicText"), (std::vector<std::string>{"Bay 7"}));

    // A click in the empty canvas, answered OK, clears the display; the next write is whole.
    host.Answer({kResultYes});
    // Nothing is selected in the library and the picker hit selects the space, so the click that
    // follows places no object or visible character. The answer is queued beforehand because the
    // question comes up during that click.
    mimic->WithModel([&](CMimicGroup::Model& model) {
        model.library.SetSelected(-1);
        ASSERT_EQ(model.charSet.HitTestPicker(CMimicGroup::kPickerOrigin.x + 5, CMimicGroup::kPickerOrigin.y + 5), 1);
        ASSERT_EQ(model.charSet.GetSelectedCode(), ' ');
    });
    const platform::Point empty = at(120, 60);
    ASSERT_TRUE(mimic->OnLButtonDown(empty.x, empty.y));
    ASSERT_TRUE(mimic->OnLButtonUp(empty.x, empty.y));
    EXPECT_TRUE(mimic->IsForceWrite());
    // The mode is still write-changed; the force flag makes this write a full one, and the flag is
    // gone once the write has succeeded.
    ASSERT_TRUE(mimic->WriteChanges(&tcp, &dlg, kWriteModeChanged, nullptr));
    EXPECT_FALSE(mimic->IsForceWrite());
    // The cleared picture keeps its length: all 300 values are sent as 255, so no old character
    // stays behind on the relay.
    EXPECT_EQ(RelayValues("MimicPicture"), std::vector<std::string>(300, "255"));
    EXPECT_EQ(RelayValues("MimicObj2")[0], "0");
    EXPECT_EQ(RelayValues("MimicFrame1")[0], "0");
    EXPECT_EQ(RelayValues("MimicMeas1"), (std::vector<std::string>{"-", "-", "-"}));
}

TEST_F(MimicRelayThreads, AComparisonGivesOneRowForTheWholeMimic)
{
    // The masks of Compare: what is read, what is written.
    constexpr uint32_t kReadMask = 405;
    constexpr uint32_t kWriteMask = 109;
    StartMimicRelay("mimic-lcd.json");
    CDevice device;
    CMimicGroup* mimic = ReadMimic(device);
    ASSERT_NE(mimic, nullptr);
    AsConfigurator(device);
    CCompareResultGroup same;
    // The unchanged relay has to compare as the same first, so that the difference found later can
    // come only from the two values set below.
    EXPECT_EQ(mimic->CompareWithDevice(&tcp, &dlg, kReadMask, kWriteMask, &same), kCompareSame);
    EXPECT_EQ(same.GetItemCount(), 0);

    ASSERT_TRUE(relay->SetValue("MimicPicture", 1, "51"));
    // Value 1 is the object's x, moved from 90 to 91. Two items of the relay now differ, yet one
    // row is expected, because the mimic is compared as a whole.
    ASSERT_TRUE(relay->SetValue("MimicObj2", 1, "91"));
    CCompareResultGroup result;
    EXPECT_EQ(mimic->CompareWithDevice(&tcp, &dlg, kReadMask, kWriteMask, &result), kCompareDifferent);
    ASSERT_EQ(result.GetItemCount(), 1);
    EXPECT_EQ(result.GetParam(0)->GetDescription(), "Mimic");

    tcp.Close();
    // The result is a set of bits, so the incomplete bit is tested by itself and others may be set
    // beside it.
    EXPECT_NE(mimic->CompareSettings(&tcp, &dlg, kReadMask, kWriteMask, nullptr) & kCompareIncomplete, 0)
        << "a relay that does not answer has compared nothing";
}

TEST_F(MimicRelayThreads, AMalformedLayoutSaysSoAndAnOversizedOneIsNeverWritten)
{
    StartMimicRelay("mimic-bad-width.json");
    {
        // The inner scope ends this device before the connection and the relay it was read from
        // are replaced.
        CDevice device;
        CMimicGroup* mimic = ReadMimic(device);
        ASSERT_NE(mimic, nullptr);
        EXPECT_FALSE(mimic->IsLayoutValid());
        const auto messages = Messages();
        EXPECT_NE(std::find(messages.begin(), messages.end(), std::string(CMimicGroup::kLayoutErrorText)), messages.end());
        // All three lists are empty: no part of a malformed layout is kept.
        EXPECT_EQ(DescribeLayout(*mimic), "chars: \nobjects: \nframed: ");
    }

    tcp.Close();
    relay.reset();
    StartMimicRelay("mimic-overfull.json");
    // Taken before the model is read, as the reference for the check after both write attempts.
    const std::vector<std::string> picture = RelayValues("MimicPicture");
    CDevice device;
    CMimicGroup* mimic = ReadMimic(device);
    ASSERT_NE(mimic, nullptr);
    EXPECT_TRUE(mimic->IsLayoutValid());
    // Too many characters make the layout read-only but not invalid, unlike the malformed one
    // above, which is dropped.
    EXPECT_TRUE(mimic->IsReadOnly());
    const auto messages = Messages();
    EXPECT_NE(std::find(messages.begin(), messages.end(), std::string(CMimicGroup::kOverfullText)), messages.end());
    int shown = 0;
    mimic->WithModel([&](CMimicGroup::Model& model) {
        // Slots of the list can be null, so only the filled ones are counted.
        for (const auto& element : model.layout.Characters())
            shown += element ? 1 : 0;
    });
    EXPECT_EQ(shown, 210) << "every character is shown";
    mimic->SetEdited(true);
    // Both modes report success although nothing is sent: leaving out a read-only group is no
    // failed write.
    EXPECT_TRUE(mimic->WriteChanges(&tcp, &dlg, kWriteModeChanged, nullptr));
    EXPECT_TRUE(mimic->WriteChanges(&tcp, &dlg, kWriteModeAll, nullptr));
    EXPECT_EQ(RelayValues("MimicPicture"), picture) << "nothing of the relay's picture is cut";
}

TEST_F(MimicRelayThreads, LiveItemsArePolledWhileAFullRefreshRebuildsAndDrawingWalksTheLayout)
{
    StartMimicRelay("mimic-lcd.json");
    CDevice device;
    CMimicGroup* mimic = ReadMimic(device);
    ASSERT_NE(mimic, nullptr);

    std::atomic<bool> stop{false};
    std::atomic<int> polls{0};
    std::atomic<int> refreshes{0};
    // The live value alternates between 153 and 152, so successive polls have a change to bring in
    // while the layout is rebuilt. Refresh returns 1 when it has run, so adding up its results
    // counts completed polls and not attempts.
    std::thread poller([&] {
        for (int i = 0; !stop.load(); ++i) {
            relay->SetValue("MimicLiveObj", 1, i % 2 == 0 ? "153" : "152");
            polls += mimic->Refresh(&tcp, nullptr, false, CParamGroup::kPollMask);
        }
    });
    std::thread refresher([&] {
        while (!stop.load())
            refreshes += mimic->Refresh(&tcp, nullptr, false, CParamGroup::kFullRefreshMask);
    });
    // Drawing goes on until each side has run a few times.
    int drawn = 0;
    const uint32_t start = platform::TickCount();
    // Ends after 5 polls, 3 full refreshes and 20 drawings, or after 60 seconds. The checks after
    // the joins ask only for more than zero of each, so a slow machine that reaches the time limit
    // can still pass.
    while ((polls.load() < 5 || refreshes.load() < 3 || drawn < 20) && !platform::TicksElapsed(start, 60000)) {
        platform::CRecordingCanvas dc;
        drawn += mimic->DrawLayout(dc, {0, 0}, 5) ? 1 : 0;
        platform::SleepMs(1);
    }
    // Both threads must be stopped and joined before any ASSERT can leave the test, since
    // destroying a joinable std::thread ends the process.
    stop.store(true);
    poller.join();
    refresher.join();
    EXPECT_GT(polls.load(), 0);
    EXPECT_GT(refreshes.load(), 0);
    EXPECT_GT(drawn, 0);
    EXPECT_TRUE(mimic->IsLayoutValid());

    // The poll's states reach the drawing.
    relay->SetValue("MimicLiveObj", 1, "153");
    // With both threads gone nothing else uses the port, so this poll has to succeed at the first
    // try.
    ASSERT_EQ(mimic->Refresh(&tcp, nullptr, false, CParamGroup::kPollMask), 1);
    platform::CRecordingCanvas dc;
    ASSERT_TRUE(mimic->DrawLayout(dc, {0, 0}, 5));
    mimic->WithModel([&](CMimicGroup::Model& model) {
        EXPECT_EQ(static_cast<const CMimicObject&>(*model.layout.Objects()[0]).state, 1) << "149";
        // The state is the place of the live code among the object's codes, counted from 0: 153 is
        // at place 1 in 152/153/63/0, as 149 is in 147/149 and 169 in 170/169.
        EXPECT_EQ(static_cast<const CMimicObject&>(*model.layout.Objects()[1]).state, 1) << "153";
        EXPECT_EQ(static_cast<const CMimicObject&>(*model.layout.FramedObjects()[0]).state, 1) << "169";
    });
}

} // namespace
