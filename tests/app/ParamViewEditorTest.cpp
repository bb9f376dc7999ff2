// The in-place editor without its window: where each kind of value opens which editor, the choice
// list and the bit-list entries, the keys, the commit of a typed or chosen value with its marks,
// the two-choice switch, moving on after Enter, the device's names and the Undo button.

#include "app/view/ParamViewCore.h"
#include "app/view/ParamViewEditor.h"

#include "../model/PageFixtures.h"
#include "EditorTestSupport.h"
#include "FakeHost.h"
#include "TempFolder.h"
#include "ViewDocument.h"

#include "platform/Profile.h"

#include <gtest/gtest.h>

namespace {

using State = CParamViewEditor::State;

// Each test gets a fresh fixture: one device with the single group "Prot", a core on the document,
// and an editor on the core that reports to a test frame instead of a window. Tests call the
// editor's handlers directly, in the order a window would, then read the result from the
// parameter, the frame, the document and the messages the fake host collected.
class ParamViewEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        group = document.device.AddGroup(MakeGroup("Prot", "Protection"));
        core.SetDocument(&document);
        editor.SetFrame(&frame);
    }

    // Rows are numbered in the order of these calls, so the order in which a test adds its items
    // decides which row Enter moves to.
    CParameter& Add(std::string_view name, std::string_view format, std::string_view value, uint32_t flags = 0)
    {
        return AddValueItem(*group, name, format, value, flags);
    }
    bool Changed(const CParameter& item) const { return item.TestWriteFlags(kWriteChanged); }

    ScopedFakeHost host;
    CTestViewDocument document;
    CParamGroup* group = nullptr;
    CParamViewCore core;
    // The editor is built from the core, so the core must be declared before it; members are
    // constructed in order of declaration and destroyed in reverse.
    CParamViewEditor editor{core};
    CTestEditorFrame frame;
};

} // namespace

// Each case is opened and closed on an item of its own, and its place follows from the same cell.
// A number's box is 150 wide and ends at 420, so x is 270; its y is 55 + 4 - 6 = 53. Each further
// text line adds 30 to the height and lifts the box by 15, so its middle stays at 69: 53 + 16, 38
// + 31, 23 + 46.
TEST_F(ParamViewEditorTest, TheFormatChoosesTheEditorAndItsPlace)
{
    struct Case {
        const char* what;
        const char* format;
        uint32_t typeFlags;
        // 15 and 16 are the two sides of the limit at which a text gets the two-line box.
        int32_t length;
        int width;
        State state;
        EditorRect place;
        // The text shown while the editor is open. It is the format except for the wide editor,
        // which shows STRING even for a RANGE, and it is cut after 40 characters, as the last case
        // shows.
        std::u16string status;
    };
    // The value's cell ends at x 420, its row's editor top is 55. Without a font the line is 20
    // high, so the box is 32 high and raised by 6.
    const Case cases[] = {
        {"a number", "RANGE 0.05 40.00", 0, 1, -1, State::EditBox, {270, 53, 150, 32}, u"RANGE 0.05 40.00"},
        {"a column's width", "RANGE 0 99", 0, 1, 90, State::EditBox, {330, 53, 90, 32}, u"RANGE 0 99"},
        {"a short text", "STRING", 0, 15, -1, State::EditBox, {270, 53, 150, 32}, u"STRING"},
        {"a long text: two lines", "STRING", 0, 16, -1, State::EditBox, {220, 38, 250, 62}, u"STRING"},
        {"the wide editor: three lines", "RANGE 0 1", kTypeWideEditor, 1, -1, State::EditBox, {140, 23, 290, 92},
         u"STRING"},
        {"a choice", "ENUM Off On", 0, 1, -1, State::List, {320, 56, 100, 20}, u"ENUM Off On"},
        {"a set", "SET a b c", 0, 1, -1, State::List, {320, 56, 100, 20}, u"SET a b c"},
        {"level bars", "ENUM 1 2 3", kTypeLevelBars, 1, -1, State::List, {290, 56, 130, 20}, u"ENUM 1 2 3"},
        {"level bars of the variant", "ENUM 1 2 3", kTypeLevelBars | kTypeLevelVariant, 1, -1, State::List,
         {340, 56, 80, 20}, u"ENUM 1 2 3"},
        {"a bit list", "RANGE 0 1", kTypeBitList, 1, -1, State::List, {20, 56, 310, 20}, u"RANGE 0 1"},
        {"a long format", "ENUM aaaaaaaaaa bbbbbbbbbb cccccccccc dddddddddd", 0, 1, -1,
         State::List, {320, 56, 100, 20}, u"ENUM aaaaaaaaaa bbbbbbbbbb cccccccccc dd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CParameter& item = Add(c.what, c.format, "1", c.typeFlags);
        item.SetLength(c.length);
        // The arguments after the item are the element, the right edge of its cell, the top of the
        // editor's row and the column's width. A width of -1 leaves the editor its own width; 90
        // makes the box 90 wide, so x is 420 - 90 = 330.
        EXPECT_TRUE(editor.BeginEdit(group, &item, 0, 420, 55, c.width));
        EXPECT_EQ(editor.GetState(), c.state);
        EXPECT_EQ(c.state == State::EditBox ? editor.EditPlace() : editor.ListPlace(), c.place);
        EXPECT_EQ(frame.status.back(), c.status);
        EXPECT_TRUE(core.IsBusy());
        editor.EndEdit();
        // Closing must clear the status text and release the core, otherwise the next case would
        // start with a busy core and the old format still displayed.
        EXPECT_EQ(frame.status.back(), u"");
        EXPECT_FALSE(core.IsBusy());
    }
    EXPECT_TRUE(host.Messages().empty());
}

// Either missing flag is enough to refuse the edit, and the refusal is silent: BeginEdit returns
// false and no message appears. An unknown format keyword on a writable item is treated
// differently: the user is warned once and still gets a plain edit box.
TEST_F(ParamViewEditorTest, AValueThatCannotBeEditedInPlaceOpensNothingAndAnUnknownTypeWarns)
{
    CParameter& fixed = Add("Fixed", "RANGE 0 5", "1");
    fixed.ClearWriteFlags(kWriteInPlace);
    CParameter& readOnly = Add("Meas", "RANGE 0 5", "1");
    readOnly.ClearWriteFlags(kWriteWritable);
    for (CParameter* item : {&fixed, &readOnly}) {
        EXPECT_FALSE(editor.BeginEdit(group, item, 0, 420, 55, -1));
        EXPECT_EQ(editor.GetState(), State::Closed);
    }
    EXPECT_TRUE(host.Messages().empty());

    // The editor clears the element's error mark when it opens.
    CParameter& other = Add("Odd", "TEXTS", "ERROR abc");
    // The leading "ERROR " is the mark, so the box holds only "abc" and the user does not edit the
    // mark along with the value.
    EXPECT_TRUE(editor.BeginEdit(group, &other, 0, 420, 55, -1));
    ASSERT_EQ(host.Messages().size(), 1u);
    EXPECT_EQ(host.Messages()[0].text,
              "Value is writeable, but ZOLTCFG can not identify legal range of this parameter.");
    EXPECT_EQ(host.Messages()[0].icon, SystemIcon::Warning);
    EXPECT_EQ(editor.GetState(), State::EditBox);
    EXPECT_EQ(editor.EditText(), u"abc");
}

// Quotes keep a choice with a space together, and an empty choice gets no entry, so the list
// positions after it move down by one. A value that matches nothing leaves the list without a
// selection, -1, and a format without choices still opens an empty list.
TEST_F(ParamViewEditorTest, TheChoiceListHoldsTheChoicesAndSelectsTheCurrentOne)
{
    struct Case {
        const char* format;
        const char* value;
        std::vector<std::u16string> entries;
        int selected;
    };
    const Case cases[] = {
        {"ENUM Off On", "On", {u"Off", u"On"}, 1},
        {"ENUM DT \"IEC NI\" \"IEC VI\" RI", "IEC VI", {u"DT", u"IEC NI", u"IEC VI", u"RI"}, 2},
        // The list's own search: the first entry that begins with the value, in any case.
        {"ENUM Low LowSet High", "low", {u"Low", u"LowSet", u"High"}, 0},
        {"ENUM a \"\" b", "x", {u"a", u"b"}, -1},
        {"ENUM", "x", {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        CParameter& item = Add("Curve", c.format, c.value);
        // With no group the entries come from the item's format alone, without a mask from the
        // group.
        ASSERT_TRUE(editor.BeginEdit(nullptr, &item, 0, 420, 55, -1));
        EXPECT_EQ(editor.ListEntries(), c.entries);
        EXPECT_EQ(editor.ListSelection(), c.selected);
        editor.EndEdit();
    }
}

// A list edit has two steps: a selection change only moves the selection, and the close-up or
// Enter stores the text together with its position. Here VI is stored with index 2, the item is
// marked changed and loses its synchronised mark, since the device no longer holds the same value.
TEST_F(ParamViewEditorTest, AChosenEntryIsStoredWithItsListPosition)
{
    CParameter& item = Add("Curve", "ENUM DT NI VI", "DT");
    ASSERT_TRUE(editor.BeginEdit(group, &item, 0, 420, 55, -1));
    // Moving through the list commits nothing; its closing up does.
    editor.OnListSelChange(2);
    EXPECT_EQ(item.GetValue(0), u"DT");
    editor.OnListCloseUp();
    EXPECT_EQ(editor.GetState(), State::Closed);
    EXPECT_EQ(item.GetValue(0), u"VI");
    EXPECT_EQ(item.GetChoiceIndex(), 2);
    EXPECT_TRUE(Changed(item));
    EXPECT_FALSE(item.TestReadFlags(kReadSynchronised));

    // Enter commits the selection at once; Escape and the focus lost do not.
    ASSERT_TRUE(editor.BeginEdit(group, &item, 0, 420, 55, -1));
    EXPECT_EQ(editor.ListSelection(), 2);
    editor.OnListSelChange(1);
    EXPECT_TRUE(editor.OnKeyEnter());
    EXPECT_EQ(item.GetValue(0), u"NI");
    EXPECT_EQ(item.GetChoiceIndex(), 1);
    for (const bool escape : {true, false}) {
        ASSERT_TRUE(editor.BeginEdit(group, &item, 0, 420, 55, -1));
        editor.OnListSelChange(0);
        if (escape)
            EXPECT_TRUE(editor.OnKeyEscape());
        else
            editor.OnListKillFocus();
        // A list can still report its close-up after Escape or the lost focus has ended the edit.
        // The editor is closed by then, so the call must store nothing; otherwise the selected DT
        // would replace NI.
        editor.OnListCloseUp();
        EXPECT_EQ(editor.GetState(), State::Closed);
        EXPECT_EQ(item.GetValue(0), u"NI");
    }
}

// Only lines of the form L, number, colon, label, semicolon become entries. L0009 has no semicolon
// and X0010 has the wrong letter, so both are left out. The number becomes the entry's code, as
// L0007 gives 7, while the leading "-" stands for no entry and has the code -1.
TEST_F(ParamViewEditorTest, TheBitListOffersTheCatalogueLabels)
{
    // The separator, the two heading rows, two entries, then the catalogue.
    CParameter& bits = Add("Bits", "RANGE 0 1",
                           ValueLines({";", "T:Entry", "U:x", "Trip;abc", "-;abc", "L0003:Trip;1", "L0007:Close;2",
                                       "L0009:NoSeparator", "X0010:Other;1"}),
                           kTypeBitList);
    // Element 4 is "-;abc", the second of the two entries, counting from the separator as element
    // 0.
    ASSERT_TRUE(editor.BeginEdit(group, &bits, 4, 420, 55, -1));
    EXPECT_EQ(editor.ListEntries(), (std::vector<std::u16string>{u"-", u"Trip", u"Close"}));
    EXPECT_EQ(editor.BitCode(0), -1);
    EXPECT_EQ(editor.BitCode(1), 3);
    EXPECT_EQ(editor.BitCode(2), 7);
    EXPECT_EQ(editor.ListSelection(), -1) << "no label begins with the entry's whole text";
    editor.OnListSelChange(2);
    editor.OnListCloseUp();
    // Only the label and its semicolon are checked; the test leaves open what follows them in the
    // stored line.
    EXPECT_EQ(bits.GetValue(4).substr(0, 6), u"Close;");
    EXPECT_TRUE(Changed(bits));
}

// The index decides, not the text: "Trip" is a valid label, yet each index outside the list is
// refused with one message. The list has two entries, "-" and "Trip", so 2 is the first index past
// its end. The whole value list is compared, so a change to any other element would be noticed
// too.
TEST_F(ParamViewEditorTest, ABitListEntryOutsideTheListChangesAndMarksNothing)
{
    CParameter& bits = Add("Bits", "RANGE 0 1", ValueLines({";", "T:Entry", "U:x", "-;abc", "L0003:Trip;1"}),
                           kTypeBitList);
    ASSERT_TRUE(editor.BeginEdit(group, &bits, 3, 420, 55, -1));
    editor.EndEdit();
    const std::u16string before = bits.GetValueList().GetText();
    for (const int index : {-1, 2, 2048, 5000}) {
        SCOPED_TRACE(index);
        editor.CommitValue(&bits, 3, u"Trip", index);
        EXPECT_EQ(bits.GetValueList().GetText(), before);
        EXPECT_FALSE(Changed(bits));
    }
    ASSERT_EQ(host.Messages().size(), 4u);
    EXPECT_EQ(host.Messages()[0].text, "ERROR");
}

// Enter stores the box's text only if it was changed and is not empty; otherwise it closes the
// editor and leaves the value alone. The stored number is brought into the range, so 99 becomes
// 40.00 and 0 becomes 0.05. Losing the focus drops what was typed.
TEST_F(ParamViewEditorTest, TheEditBoxCommitsOnEnterOnlyWhatWasTyped)
{
    CParameter& pickup = Add("Pickup", "RANGE 0.05 40.00", "1.20");
    struct Case {
        const char* what;
        std::vector<std::u16string> typed;
        bool enter; // else the focus goes or Escape is pressed
        std::u16string stored;
    };
    const Case cases[] = {
        {"typed and Enter", {u"2.5"}, true, u"2.5"},
        {"above the range: clamped", {u"99"}, true, u"40.00"},
        {"below the range", {u"0"}, true, u"0.05"},
        {"emptied: not committed", {u"3", u""}, true, u"1.20"},
        {"nothing typed", {}, true, u"1.20"},
        {"typed, then the focus goes", {u"7"}, false, u"1.20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The reset gives each case the same start. Without it the changed mark of one commit
        // would hide that the next case stored nothing.
        pickup.SetValue(0, u"1.20");
        pickup.ClearWriteFlags(kWriteChanged);
        ASSERT_TRUE(editor.BeginEdit(group, &pickup, 0, 420, 55, -1));
        EXPECT_EQ(editor.EditText(), u"1.20");
        for (const std::u16string& text : c.typed)
            editor.OnEditChange(text);
        if (c.enter)
            EXPECT_TRUE(editor.OnKeyEnter());
        else
            editor.OnEditKillFocus();
        // The group has just this one row, so Enter finds no next row to open and the editor ends
        // closed.
        EXPECT_EQ(editor.GetState(), State::Closed);
        EXPECT_EQ(pickup.GetValue(0), c.stored);
        EXPECT_EQ(Changed(pickup), c.stored != u"1.20");
    }
    // Only the first three cases store a value, and each tells the document once. Enter without a
    // usable text must not make the document count as modified.
    EXPECT_EQ(document.modified, 3);
    EXPECT_EQ(document.touched, 3);

    ASSERT_TRUE(editor.BeginEdit(group, &pickup, 0, 420, 55, -1));
    editor.OnEditChange(u"5");
    EXPECT_TRUE(editor.OnKeyEscape());
    EXPECT_EQ(pickup.GetValue(0), u"1.20");
    // With no editor open both keys are reported as not handled, so the caller can use them for
    // something else.
    EXPECT_FALSE(editor.OnKeyEscape());
    EXPECT_FALSE(editor.OnKeyEnter());
}

// Two limits apply to the 250 typed characters. The item's own length leaves one character less
// than its number, so 11 gives 10; a length of 0 sets no limit of its own, and the general limit
// of 200 remains.
TEST_F(ParamViewEditorTest, ATextIsKeptToTwoHundredCharactersAfterClamping)
{
    CParameter& free = Add("Note", "STRING", "x");
    free.SetLength(0);
    CParameter& limited = Add("Name", "STRING", "x");
    limited.SetLength(11);
    const std::u16string typed(250, u'a');
    editor.CommitValue(&free, 0, typed, -1);
    editor.CommitValue(&limited, 0, typed, -1);
    EXPECT_EQ(free.GetValue(0), std::u16string(200, u'a'));
    EXPECT_EQ(limited.GetValue(0), std::u16string(10, u'a'));

    // Without a device model nothing is stored.
    document.hasModel = false;
    editor.CommitValue(&free, 0, u"b", -1);
    EXPECT_EQ(free.GetValue(0), std::u16string(200, u'a'));
}

// BeginEdit returns true because the click was handled, though no editor opens and the core does
// not stay busy. Each call stores the other choice with its index and marks the item, so a second
// call brings Off back.
TEST_F(ParamViewEditorTest, ATwoChoiceValueSwitchesAtOnceWithoutAnEditor)
{
    CParameter& flag = Add("Force", "ENUM Off On", "Off", kTypeToggle);
    EXPECT_TRUE(editor.BeginEdit(group, &flag, 0, 420, 55, -1));
    EXPECT_EQ(editor.GetState(), State::Closed);
    EXPECT_FALSE(core.IsBusy());
    EXPECT_EQ(flag.GetValue(0), u"On");
    EXPECT_EQ(flag.GetChoiceIndex(), 1);
    EXPECT_TRUE(Changed(flag));
    EXPECT_TRUE(editor.BeginEdit(group, &flag, 0, 420, 55, -1));
    EXPECT_EQ(flag.GetValue(0), u"Off");
    EXPECT_EQ(flag.GetChoiceIndex(), 0);
}

// The rows are A, B, S, C, D from 0 to 4, with tops at 60, 100, 140, 180 and 220. Enter stores the
// typed value, skips the ENUM and SET rows and opens the next plain value at the place worked out
// from the group's row tables, which here are filled by hand because nothing is painted.
TEST_F(ParamViewEditorTest, EnterMovesToTheNextRowThatIsNoChoice)
{
    // Rows 40 pixels apart, values ending at x 420; the page is scrolled 10 down.
    CParameter& a = Add("A", "RANGE 0 9", "1");
    Add("B", "ENUM Off On", "Off");
    Add("S", "SET x y", "x");
    CParameter& c = Add("C", "RANGE 0 9", "2\r\n3");
    CParameter& d = Add("D", "RANGE 0 9", "4");
    d.ClearWriteFlags(kWriteWithChanges); // written at once: the last row to move to
    group->ClearRowTables();
    for (int row = 0; row < group->GetItemCount(); ++row) {
        group->SetRowTop(row, 60 + 40 * row);
        // The two elements end at different edges, so the x of the box tells which element was
        // opened.
        group->SetCellEdge(row, 0, 420);
        group->SetCellEdge(row, 1, 380);
    }
    core.View().scroll = {0, 10};

    // The editor's top is the row's top less the scroll and 5: 60 - 10 - 5 = 45. The same sum
    // gives 165 for C and 245 for E.
    ASSERT_TRUE(editor.BeginEdit(group, &a, 0, 420, 45, -1));
    editor.OnEditChange(u"5");
    EXPECT_TRUE(editor.OnKeyEnter());
    EXPECT_EQ(a.GetValue(0), u"5");
    // B and S are choices: C's editor opens at its row, 5 above the row's top.
    ASSERT_EQ(editor.GetState(), State::EditBox);
    EXPECT_EQ(editor.CurrentItem(), &c);
    EXPECT_EQ(editor.EditPlace().x, 420 - 150);
    EXPECT_EQ(editor.EditPlace().y, 60 + 120 - 10 - 5 + 4 - 6);
    // Moving on also when nothing was typed, on the same element.
    EXPECT_TRUE(editor.OnKeyEnter());
    EXPECT_EQ(editor.CurrentItem(), &d);
    EXPECT_EQ(editor.GetState(), State::EditBox);
    // D is written at once: Enter does not move on from it.
    EXPECT_TRUE(editor.OnKeyEnter());
    EXPECT_EQ(editor.GetState(), State::Closed);

    // The second element moves to the second element of the next row; an element past the next
    // item's length starts at its first.
    ASSERT_TRUE(editor.BeginEdit(group, &a, 0, 420, 45, -1));
    editor.EndEdit();
    CParameter& e = Add("E", "RANGE 0 9", "1");
    group->SetRowTop(5, 260);
    group->SetCellEdge(5, 0, 420);
    ASSERT_TRUE(editor.BeginEdit(group, &c, 1, 380, 165, -1));
    EXPECT_TRUE(editor.OnKeyEnter());
    EXPECT_EQ(editor.CurrentItem(), &d);
    EXPECT_EQ(editor.CurrentElement(), 0);
    // D has a single value, so the edit falls back to element 0 with its edge at 420. Had the
    // element number been kept, the edge 380 would have put the box at 230 and not at 270.
    EXPECT_EQ(editor.EditPlace().x, 420 - 150);
    editor.EndEdit();
    ASSERT_TRUE(editor.BeginEdit(group, &e, 0, 420, 245, -1));
    EXPECT_TRUE(editor.OnKeyEnter());
    EXPECT_EQ(editor.GetState(), State::Closed) << "no row follows";
}

// Opening a two-choice item switches it, so moving on with Enter must stop in front of one.
// Otherwise a user who only pressed Enter in A would have turned Force from Off to On.
TEST_F(ParamViewEditorTest, EnterStopsBeforeATwoChoiceRow)
{
    CParameter& a = Add("A", "RANGE 0 9", "1");
    CParameter& flag = Add("Force", "ENUM Off On", "Off", kTypeToggle);
    flag.SetTypeKeyword("RANGE"); // not skipped as a choice, refused as a two-choice item
    group->ClearRowTables();
    group->SetRowTop(0, 60);
    group->SetRowTop(1, 80);
    ASSERT_TRUE(editor.BeginEdit(group, &a, 0, 420, 55, -1));
    EXPECT_TRUE(editor.OnKeyEnter());
    EXPECT_EQ(editor.GetState(), State::Closed);
    EXPECT_EQ(flag.GetValue(0), u"Off");
}

// Undo is offered only while an editor is open and the element differs from a device value that is
// not empty. It changes just the editor, so the user still has to confirm it with Enter or by
// closing the list.
TEST_F(ParamViewEditorTest, UndoPutsTheDeviceValueBackIntoTheEditor)
{
    CParameter& pickup = Add("Pickup", "RANGE 0 9", "1");
    CParameter& curve = Add("Curve", "ENUM DT NI VI", "DT");
    EXPECT_FALSE(editor.IsUndoEnabled()) << "no editor";
    ASSERT_TRUE(editor.BeginEdit(group, &pickup, 0, 420, 55, -1));
    EXPECT_FALSE(editor.IsUndoEnabled()) << "the value is the device's";
    pickup.SetValue(0, u"4");
    EXPECT_TRUE(editor.IsUndoEnabled());
    editor.OnUndo();
    EXPECT_EQ(editor.EditText(), u"1");
    // The text put back must count as typed, because Enter ignores an unmodified box; without the
    // mark the item would keep 4.
    EXPECT_TRUE(editor.IsEditModified());
    EXPECT_TRUE(editor.OnKeyEnter());
    EXPECT_EQ(pickup.GetValue(0), u"1");

    curve.SetValue(0, u"VI");
    ASSERT_TRUE(editor.BeginEdit(group, &curve, 0, 420, 55, -1));
    EXPECT_EQ(editor.ListSelection(), 2);
    editor.OnUndo();
    EXPECT_EQ(editor.ListSelection(), 0);
    editor.OnListCloseUp();
    EXPECT_EQ(curve.GetValue(0), u"DT");

    // A device value that is empty gives nothing to go back to.
    curve.GetDeviceValueList().SetText(u"");
    ASSERT_TRUE(editor.BeginEdit(group, &curve, 0, 420, 55, -1));
    EXPECT_FALSE(editor.IsUndoEnabled());
}

// The device keeps the names of the items that supply its location and custom name. Committing
// such an item copies its value into the device's own name and repaints the caption once; the
// other name stays as it was.
TEST_F(ParamViewEditorTest, TheDeviceNamesFollowTheirItems)
{
    CParameter& location = Add("Loc", "STRING", "Old");
    CParameter& name = Add("Cust", "STRING", "A");
    location.SetLength(40);
    name.SetLength(40);
    document.device.GetMainLocationItem().SetText(u"Loc");
    document.device.GetCustomNameItem().SetText(u"Cust");
    document.device.GetSubLocationItem().SetText(u"-");
    editor.CommitValue(&location, 0, u"Substation 4", -1);
    EXPECT_EQ(document.device.GetMainLocation().GetText(), u"Substation 4");
    EXPECT_EQ(frame.captionRepaints, 1);
    editor.CommitValue(&name, 0, u"Feeder 7", -1);
    EXPECT_EQ(document.device.GetCustomName().GetText(), u"Feeder 7");
    EXPECT_EQ(document.device.GetMainLocation().GetText(), u"Substation 4");
    EXPECT_EQ(frame.captionRepaints, 2);
}

// With WriteAutom on, each way to store a value asks the worker exactly once: the direct commit,
// Enter in the edit box and the two-choice switch. A second request from a path that passes
// through another would show here as a count too high.
TEST_F(ParamViewEditorTest, AnAutomaticWriteIsAskedOncePerCommit)
{
    TempFolder folder;
    std::unique_ptr<platform::CProfile> profile = platform::CProfile::FromFile(folder.File("zolt.ini"));
    platform::CProfile::SetCurrent(profile.get());
    CCountingWorker worker;
    CParameter& pickup = Add("Pickup", "RANGE 0 9", "1");
    CParameter& flag = Add("Force", "ENUM Off On", "Off", kTypeToggle);
    editor.CommitValue(&pickup, 0, u"2", -1);
    EXPECT_EQ(worker.silentWrites, 0) << "off by default";
    profile->WriteInt("Settings", "WriteAutom", 1);
    editor.CommitValue(&pickup, 0, u"3", -1);
    EXPECT_EQ(worker.silentWrites, 1);
    ASSERT_TRUE(editor.BeginEdit(group, &pickup, 0, 420, 55, -1));
    editor.OnEditChange(u"4");
    editor.OnKeyEnter();
    EXPECT_EQ(worker.silentWrites, 2);
    editor.BeginEdit(group, &flag, 0, 420, 55, -1);
    EXPECT_EQ(worker.silentWrites, 3);
    // The profile is owned by this test, so the global pointer is cleared before the profile is
    // destroyed.
    platform::CProfile::SetCurrent(nullptr);
}

// Without kWriteWithChanges a value goes to the device as part of the commit. The frame is not
// connected here, so the commit stops with a message before the item is stored or marked.
TEST_F(ParamViewEditorTest, AnImmediateValueNeedsAConnection)
{
    CParameter& mode = Add("Mode", "RANGE 0 9", "1");
    mode.ClearWriteFlags(kWriteWithChanges);
    editor.CommitValue(&mode, 0, u"2", -1);
    ASSERT_EQ(host.Messages().size(), 1u);
    EXPECT_EQ(host.Messages()[0].text, "Device not connected!");
    EXPECT_EQ(host.Messages()[0].caption, "Cannot write value to parameter");
    EXPECT_EQ(mode.GetValue(0), u"1");
    EXPECT_FALSE(Changed(mode));
}

// A mask is a bit set over the choices a, b, c: 3 leaves a and b, 5 leaves a and c. Element 0 of
// the selector is Two, index 1, which picks the mask 3; element 1 is Three, index 2, which picks
// 5. The names shown come from the Masks item, not from the target's own x, y, z.
TEST_F(ParamViewEditorTest, TheGroupsChoiceMaskLeavesChoicesOut)
{
    // The block after marker 41: the masks by the selector's choice of each element.
    Add("A", "RANGE 0 9", "0");
    group->AddTextItem("41", "", "", 0);
    Add("Masks", "SET a b c", "7\r\n3\r\n5");
    Add("Selector", "ENUM One Two Three", "Two\r\nThree");
    CParameter& target = Add("Target", "SET x y z", "a\r\nc");
    ASSERT_TRUE(editor.BeginEdit(group, &target, 0, 420, 55, -1));
    EXPECT_EQ(editor.ListEntries(), (std::vector<std::u16string>{u"a", u"b"}));
    editor.EndEdit();
    ASSERT_TRUE(editor.BeginEdit(group, &target, 1, 420, 55, -1));
    EXPECT_EQ(editor.ListEntries(), (std::vector<std::u16string>{u"a", u"c"}));
    // "c" is the third choice of the set but the second entry shown, so its index is 1.
    EXPECT_EQ(editor.ListSelection(), 1);
    // The index stored is the entry's place in the list shown.
    editor.OnListSelChange(1);
    editor.OnListCloseUp();
    EXPECT_EQ(target.GetValue(1), u"c");
    EXPECT_EQ(target.GetChoiceIndex(), 1);
    // Without a group the item's own format gives every choice.
    ASSERT_TRUE(editor.BeginEdit(nullptr, &target, 1, 420, 55, -1));
    EXPECT_EQ(editor.ListEntries(), (std::vector<std::u16string>{u"x", u"y", u"z"}));
}
