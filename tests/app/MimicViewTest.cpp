// The parameter view's routing of the mimic page: a press on a measurement line or on the text
// item opens the in-place editor there (the line left out of the canvas while it is open), any
// other press goes to the mimic editor and marks the document modified.

#include "app/view/ParamViewCore.h"
#include "app/view/ParamViewEditor.h"

#include "../groups/MimicFixture.h"
#include "EditorTestSupport.h"
#include "FakeDialogHost.h"
#include "ViewDocument.h"

#include "common/Utf8.h"

#include <gtest/gtest.h>

namespace {

// Each test starts from one drawn mimic page. Pressing goes through core, typing goes through
// editor, and the results are read from the parameters, the document's modified counter and the
// text of a recording canvas.
class MimicViewTest : public ::testing::Test {
protected:
    // The order matters: the items are prepared while the group is still held here, the device
    // then takes the group over, and the layout is built before the first drawing.
    void SetUp() override
    {
        IHost::SetCurrent(&host);
        auto group = MakeMimicGroup({1, 1, 0, 1, 4, 1, 5, 1},
                                    {{"Table", FullCharacterTable(), ""}, Picture({}, 30),
                                     {"Meas", ValueLines({"IL1", "-"}), "Currents"}, {"Text", "SubLoc", "Bay text"}});
        for (int index : {kMeasurements, kText}) {
            CParameter& item = *group->GetParam(index);
            item.GetFormatText().SetTextA("STRING");
            item.ParseTypeKeyword();
            item.SetLength(20);
            item.SetWriteFlags(kWriteWritable | kWriteInPlace | kWriteWithChanges);
        }
        // The device owns the group from here on; mimic is only a typed pointer into it.
        mimic = static_cast<CMimicGroup*>(document.device.AddGroup(std::move(group)));
        ASSERT_TRUE(mimic->BuildLayout());
        core.SetDocument(&document);
        editor.SetFrame(&frame);
        Draw();
    }
    // The host is a member of the fixture, so the global pointer to it is cleared before it is
    // destroyed.
    void TearDown() override { IHost::SetCurrent(nullptr); }

    // A new canvas for each call, so the text holds this drawing alone and a missing line really
    // was not drawn.
    std::string Draw()
    {
        platform::CRecordingCanvas dc;
        core.OnDraw(dc);
        return dc.Text();
    }
    platform::Rect Canvas()
    {
        platform::Rect rect;
        mimic->WithModel([&](CMimicGroup::Model& model) { rect = model.layout.screenRect; });
        return rect;
    }
    CParameter& Item(int index) { return *mimic->GetParam(index); }

    // Indexes in the finished group, not in the list given to MakeMimicGroup, where these two
    // items stand at 2 and 3.
    static constexpr int kMeasurements = 4;
    static constexpr int kText = 5;
    FakeHost host;
    ScopedFakeDialogHost dialogs;
    CTestViewDocument document;
    CMimicGroup* mimic = nullptr;
    // Declared before editor, which is constructed with a reference to it.
    CParamViewCore core;
    CParamViewEditor editor{core};
    CTestEditorFrame frame;
};

} // namespace

TEST_F(MimicViewTest, APressOnAValueOpensTheEditorThereAndElsewhereGoesToTheEditor)
{
    ASSERT_EQ(core.View().pageKind, kGroupTypeMimic);
    const platform::Rect canvas = Canvas();
    const int centre = (canvas.left + canvas.right) / 2;
    struct Case {
        const char* what;
        platform::Point at;
        CParameter* item;
        int line;
        platform::Point editor;
    };
    const Case cases[] = {
        {"measurement line 0 in the right quarter", {canvas.right - 20, canvas.top + 85}, &Item(kMeasurements), 0,
         {canvas.right - 25, canvas.top + 87}},
        {"the text item from the centre", {centre + 5, canvas.top + 5}, &Item(kText), 0,
         {centre + 6 * 30 - 10, canvas.top + 7}},
        {"the text item's last character", {centre + 6 * 30 - 1, canvas.top + 39}, &Item(kText), 0,
         {centre + 6 * 30 - 10, canvas.top + 7}},
        {"a slot that is off is no value", {canvas.right - 20, canvas.top + 125}, nullptr, 0, {}},
        {"the left of the canvas", {canvas.left + 20, canvas.top + 85}, nullptr, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The counter runs on through the cases, so each one compares with its value just before
        // the press.
        const int modified = document.modified;
        const PageClick click = core.MimicButtonDown(c.at);
        if (c.item == nullptr) {
            EXPECT_EQ(click.kind, PageClick::Kind::Nothing);
            EXPECT_EQ(document.modified, modified + 1) << "the mimic editor took the press";
            // The release completes the press before the next case begins.
            core.MimicButtonUp(c.at);
            continue;
        }
        ASSERT_EQ(click.kind, PageClick::Kind::BeginEdit);
        EXPECT_EQ(click.item, c.item);
        EXPECT_EQ(click.element, c.line);
        EXPECT_EQ((platform::Point{click.editorRightX, click.editorTopY}), c.editor);
        EXPECT_EQ(document.modified, modified);
        // No editor is opened in this test, so the edit begun by the press is ended by hand;
        // otherwise it would carry over into the next case.
        core.EndMimicEdit();
    }
}

TEST_F(MimicViewTest, AMeasurementLineEditedInPlaceIsLeftOutUntilTheEditorCloses)
{
    const platform::Rect canvas = Canvas();
    // Shows that the line is drawn before the press, which gives its absence below a meaning.
    EXPECT_NE(Draw().find("\"<IL1>\""), std::string::npos);
    const PageClick click = core.MimicButtonDown({canvas.right - 20, canvas.top + 85});
    ASSERT_EQ(click.kind, PageClick::Kind::BeginEdit);
    ASSERT_TRUE(editor.BeginEdit(click.group, click.item, click.element, click.editorRightX, click.editorTopY, -1));
    EXPECT_EQ(editor.EditText(), u"IL1");
    EXPECT_EQ(Draw().find("\"<IL1>\""), std::string::npos) << "the line stands in the editor";
    editor.OnEditChange(u"IL2");
    // Enter stores the typed text in the item, marks it changed and closes the editor; the line
    // returns without a call of EndMimicEdit here.
    EXPECT_TRUE(editor.OnKeyEnter());
    EXPECT_EQ(editor.GetState(), CParamViewEditor::State::Closed);
    EXPECT_EQ(Item(kMeasurements).GetValue(0), u"IL2");
    EXPECT_TRUE(Item(kMeasurements).TestWriteFlags(kWriteChanged));
    EXPECT_NE(Draw().find("\"<IL2>\""), std::string::npos) << "drawn again once the editor closed";
}
