// The IEC-103 mapping group without a relay: its page against a golden call list, the signal
// references shown in place, adding lines, clicks on the page, and both item dialogs driven by
// scripted answers.

#include "Iec103TestSupport.h"

#include "../model/GoldenCalls.h"
#include "FakeDialogHost.h"

#include "groups/Iec103AnalogItemDlg.h"
#include "groups/Iec103DigitalItemDlg.h"
#include "model/GroupTypeRegistry.h"

#include <gtest/gtest.h>

namespace {

// The recorded drawing of a group holding `mapping`.
std::string DrawMapping(const std::vector<std::string>& mapping, PageViewState& view)
{
    // The group lives only for this call. What a case keeps is the recorded text and whatever the
    // drawing left in `view`.
    auto group = MakeIec103Group(mapping);
    return RecordPage(*group, view);
}

} // namespace

TEST(Iec103Page, BothTablesWithTheirNewItemRowsAsRecorded)
{
    auto group = MakeIec103Group(Iec103Mapping());
    PageViewState view;
    EXPECT_TRUE(MatchesGolden(RecordPage(*group, view), "page-iec103.txt"));
    EXPECT_EQ(view.pageKind, 31);
    // Title, heads, three lines and "New item" for each table: 12 rows.
    EXPECT_EQ(view.pageWidth, 550);
    // This gives 350, which is the top of the last row, 280, plus its 20 and a margin of 50.
    EXPECT_EQ(view.pageHeight, 12 * 20 + 110);
    EXPECT_EQ(group->GetRowTop(1), 100);
    EXPECT_EQ(group->GetRowTop(4), 220);
    EXPECT_EQ(group->GetDigitalNewRowY(), 160);
    EXPECT_EQ(group->GetAnalogNewRowY(), 280);

    // Printed: no boxes and no "New item" rows, so the analog table moves up a row.
    PageViewState printing;
    printing.printing = true;
    const std::string printed = RecordPage(*group, printing);
    EXPECT_EQ(printed.find("New item"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("Rectangle"), std::string::npos) << printed;
    EXPECT_EQ(group->GetRowTop(4), 200);
}

// A reference reads D=list/code,code and so on, where list 0 is the digital list, 1 the integer
// one and 2 the float one. Code 255 is an empty slot and shows as " - " with spaces, while a code
// the list lacks shows as a bare "-".
TEST(Iec103Page, SignalReferencesAreShownInPlace)
{
    struct Case {
        const char* what;
        std::string line;
        std::string shown; // the text of the line's last cell
    };
    const Case cases[] = {
        {"ASDU 3.3 with an empty third slot", "5: F=1 I=2 T=A ASDU=3.3 D=1/0,1,255,3", "IL1, IL2,  - , Io"},
        {"a measurand list outside 0 to 7", "5: F=1 I=2 T=A ASDU=3.1 D=9/0", "ERROR1"},
        {"a code above 255", "5: F=1 I=2 T=A ASDU=3.1 D=1/256", "ERROR1"},
        {"a list item the group lacks", "5: F=1 I=2 T=A ASDU=3.1 D=5/0", "ERROR2"},
        {"a code the list does not hold", "5: F=1 I=2 T=A ASDU=3.2 D=1/0,9", "IL1, -"},
        {"a digital code the list does not hold", "001: F=1 I=2 T=D E=GEC D=0/9", "-"},
        {"a digital signal", "001: F=1 I=2 T=D E=--- D=0/4", "Start I>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PageViewState view;
        const std::string calls = DrawMapping({"", c.line}, view);
        // The quotes and the line end are part of the search, so the whole text of a cell has to
        // match. Otherwise "-" would also be found inside " - " or any longer text.
        EXPECT_NE(calls.find("\"" + c.shown + "\"\n"), std::string::npos) << calls;
    }

    // A list item without a value, and a code whose line holds no "D=".
    auto group = MakeIec103Group({"", "5: F=1 I=2 T=A ASDU=3.2 D=1/0,7", "6: F=1 I=3 T=A ASDU=3.1 D=2/1"});
    // The new list has no line for code 0, which gives "-", and its line for code 7 has no name,
    // which gives ERROR5. Both stand in one cell because the mapping line asks for 1/0,7.
    group->GetParam(CIec103Group::kFirstListItem + 1)->GetValueList().SetText(u"ANALOG INTEGER\r\n7: X=nothing");
    // List 2 is still present as an item but empty, so 2/1 gives ERROR3 and not the ERROR2 of a
    // list that is absent.
    group->GetParam(CIec103Group::kFirstListItem + 2)->GetValueList().SetText(u"");
    const std::string calls = RecordPage(*group);
    EXPECT_NE(calls.find("\"-, ERROR5\""), std::string::npos) << calls;
    EXPECT_NE(calls.find("\"ERROR3\""), std::string::npos) << calls;
}

TEST(Iec103Page, DrawingStopsAtTheFirstLineThatDoesNotParse)
{
    auto group = MakeIec103Group({"", "001: F=160 I=016 T=D E=GE- D=0/1", "002: F=160 I=017 E=GEC D=0/2",
                                  "003: F=160 I=018 T=D E=--C D=0/3"});
    const std::string calls = RecordPage(*group);
    EXPECT_NE(calls.find("\"[001]\""), std::string::npos) << calls;
    EXPECT_EQ(calls.find("\"[003]\""), std::string::npos) << calls;
    // A row top of 0 tells that the last drawing did not reach the line.
    EXPECT_EQ(group->GetRowTop(3), 0);
}

// A new line copies FUN from the last line of its kind and takes that line's INF plus one, so
// I=016 leads to I=17, written without padding. With no such line it starts at F=0 I=1. Lines that
// move get a new three-digit number, and the rest of their text stays as it was; lines that keep
// their place keep their unpadded number too.
TEST(Iec103Editing, AddingLinesKeepsTheNumbersRunning)
{
    struct Case {
        const char* what;
        bool digital;
        std::vector<std::string> before;
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {"a digital line moves both analog lines down and raises their numbers", true,
         {"", "001: F=160 I=016 T=D E=GE- D=0/1", "2: F=160 I=144 T=A ASDU=3.1 D=1/0",
          "3: F=160 I=145 T=A ASDU=3.1 D=1/1"},
         {"", "001: F=160 I=016 T=D E=GE- D=0/1", "002: F=160 I=17 T=D E=--- D=0/0",
          "003: F=160 I=144 T=A ASDU=3.1 D=1/0", "004: F=160 I=145 T=A ASDU=3.1 D=1/1"}},
        {"an analog line goes after the last", false,
         {"", "001: F=160 I=016 T=D E=GE- D=0/1", "2: F=160 I=144 T=A ASDU=3.1 D=1/0"},
         {"", "001: F=160 I=016 T=D E=GE- D=0/1", "2: F=160 I=144 T=A ASDU=3.1 D=1/0",
          "003: F=160 I=145 T=A ASDU=3.1 D=1/0"}},
        {"the first digital line of an empty mapping", true, {""}, {"", "001: F=0 I=1 T=D E=--- D=0/0"}},
        {"the first analog line of an empty mapping", false, {""}, {"", "001: F=0 I=1 T=A ASDU=3.1 D=1/0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Adding changes the mapping in place, so each case builds its own group.
        auto group = MakeIec103Group(c.before);
        EXPECT_TRUE(c.digital ? group->AddDigitalItem() : group->AddAnalogItem());
        EXPECT_EQ(MappingLines(*group), c.after);
        EXPECT_TRUE(group->GetParam(CIec103Group::kMappingItem)->TestWriteFlags(kWriteChanged));
    }
    // This group has no items at all, unlike the empty mapping above, whose item holds one empty
    // line. Without a mapping item both calls refuse.
    CIec103Group empty;
    EXPECT_FALSE(empty.AddAnalogItem());
    EXPECT_FALSE(empty.AddDigitalItem());
}

// A click is matched with the rows of the last drawing. The first RecordPage makes the lines
// clickable, and the one after the digital line was added brings the heights up to date.
TEST(Iec103Editing, ClicksAddInTheNewItemRowsAndOpenALineInItsDialog)
{
    ScopedFakeDialogHost dialogs;
    auto group = MakeIec103Group(Iec103Mapping());
    RecordPage(*group);
    const auto lines = MappingLines(*group);

    // Outside the table's columns nothing happens.
    EXPECT_FALSE(group->OnClick(10, group->GetRowTop(2) + 5));
    // The accepted clicks below use x from 20 to 300, while 10 and 501 fall to the left and right
    // of the table.
    EXPECT_FALSE(group->OnClick(501, group->GetRowTop(2) + 5));

    // The second digital line in its dialog, the third analog one in the other.
    std::u16string fun;
    // The script has to be registered before the click, since the dialog runs inside OnClick. It
    // copies the INF text while the dialog still exists, and the check follows after it has
    // closed.
    dialogs.Expect<CIec103DigitalItemDlg>([&](CIec103DigitalItemDlg& d) {
        fun = d.ControlState(CIec103DigitalItemDlg::kIdInf)->text;
        d.UserClick(CDialogModel::kIdCancel);
    });
    // An offset of 19 is the last height that belongs to a row of 20; the analog click below uses
    // the first, offset 0.
    EXPECT_TRUE(group->OnClick(300, group->GetRowTop(2) + 19));
    // The line holds I=017, but the edit field shows the number without its leading zero.
    EXPECT_EQ(fun, u"17");
    dialogs.Expect<CIec103AnalogItemDlg>([&](CIec103AnalogItemDlg& d) {
        fun = d.ControlState(CIec103AnalogItemDlg::kIdInf)->text;
        d.UserClick(CDialogModel::kIdCancel);
    });
    EXPECT_TRUE(group->OnClick(20, group->GetRowTop(6)));
    EXPECT_EQ(fun, u"146");
    EXPECT_EQ(MappingLines(*group), lines) << "cancelled: nothing changes";
    EXPECT_FALSE(group->GetParam(CIec103Group::kMappingItem)->TestWriteFlags(kWriteChanged));

    // A digital line in its "New item" row, then an analog one in the row that moved down.
    EXPECT_TRUE(group->OnClick(250, group->GetDigitalNewRowY() + 10));
    EXPECT_EQ(MappingLines(*group)[4], "004: F=160 I=19 T=D E=--- D=0/0");
    // The added digital line pushes the analog table down by 20, so the "New item" height from the
    // drawing before would hit another row.
    RecordPage(*group);
    EXPECT_TRUE(group->OnClick(250, group->GetAnalogNewRowY()));
    // With seven lines in place the new one gets number 8, and its INF is the 146 of the last
    // analog line plus one.
    EXPECT_EQ(MappingLines(*group).back(), "008: F=160 I=147 T=A ASDU=3.1 D=1/0");
    // Both runs come from the cancelled dialogs: a click in a "New item" row adds its line without
    // opening one.
    EXPECT_EQ(dialogs.Runs().size(), 2u);
}

// Entry 0 of a measurand box is the empty slot, written as 255, and entry n is the nth signal of
// the list. As the analog codes start at 0, entry 5 is written as code 4. The chosen ASDU sets how
// many slots are enabled and written: two for 3.2, four for 3.3, nine for 9.
TEST(Iec103Dialogs, TheAnalogDialogOffersTheMeasurandsOfTheAsduAndWritesItsLine)
{
    ScopedFakeDialogHost dialogs;
    struct Case {
        const char* what;
        int line;
        std::function<void(CIec103AnalogItemDlg&)> answer;
        std::string written;
    };
    const Case cases[] = {
        {"unchanged: the number is not padded and the empty slot stays 255", 5,
         [](CIec103AnalogItemDlg& d) {
             // The third code of the line is 255, so its box stands on the empty entry.
             EXPECT_EQ(d.ControlState(CIec103AnalogItemDlg::kIdMeasurands[2])->selection, 0);
             EXPECT_TRUE(d.ControlState(CIec103AnalogItemDlg::kIdMeasurands[3])->enabled);
             EXPECT_FALSE(d.ControlState(CIec103AnalogItemDlg::kIdMeasurands[4])->enabled);
             d.UserClick(CDialogModel::kIdOk);
         },
         "5: F=160 I=145 T=A ASDU=3.3 D=1/1,2,255,3"},
        {"ASDU 3.2 with new FUN and INF and the second slot emptied", 5,
         [](CIec103AnalogItemDlg& d) {
             d.UserSelect(CIec103AnalogItemDlg::kIdAsdu, 1);
             // The slots follow the ASDU as soon as it is selected, before OK. The two codes the
             // line held in its third and fourth slots are therefore missing from the written
             // text.
             EXPECT_FALSE(d.ControlState(CIec103AnalogItemDlg::kIdMeasurands[2])->enabled);
             d.UserType(CIec103AnalogItemDlg::kIdFun, u"161");
             d.UserType(CIec103AnalogItemDlg::kIdInf, u"99");
             d.UserSelect(CIec103AnalogItemDlg::kIdMeasurands[0], 5);
             d.UserSelect(CIec103AnalogItemDlg::kIdMeasurands[1], 0);
             d.UserClick(CDialogModel::kIdOk);
         },
         "5: F=161 I=99 T=A ASDU=3.2 D=1/4,255"},
        {"ASDU 4 takes the float signals", 4,
         [](CIec103AnalogItemDlg& d) {
             d.UserSelect(CIec103AnalogItemDlg::kIdAsdu, 4);
             // Two float signals and the empty entry make three. ASSERT_EQ leaves just this lambda
             // when it fails, and the checks after the click still run.
             ASSERT_EQ(d.ControlState(CIec103AnalogItemDlg::kIdMeasurands[0])->items.size(), 3u);
             d.UserSelect(CIec103AnalogItemDlg::kIdMeasurands[0], 2);
             d.UserClick(CDialogModel::kIdOk);
         },
         "4: F=160 I=144 T=A ASDU=4 D=2/1"},
        {"ASDU 9 enables all nine slots", 4,
         [](CIec103AnalogItemDlg& d) {
             // The line had one code, 0, under ASDU 3.1. It stays in the first slot, and the eight
             // slots that become enabled are written as 255.
             d.UserSelect(CIec103AnalogItemDlg::kIdAsdu, 5);
             for (int id : CIec103AnalogItemDlg::kIdMeasurands)
                 EXPECT_TRUE(d.ControlState(id)->enabled);
             d.UserClick(CDialogModel::kIdOk);
         },
         "4: F=160 I=144 T=A ASDU=9 D=1/0,255,255,255,255,255,255,255,255"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto group = MakeIec103Group(Iec103Mapping());
        RecordPage(*group);
        dialogs.Expect<CIec103AnalogItemDlg>(c.answer);
        EXPECT_TRUE(group->OnClick(100, group->GetRowTop(c.line) + 5));
        EXPECT_EQ(MappingLines(*group)[static_cast<std::size_t>(c.line)], c.written);
        // A script left over would mean that the click opened no analog dialog.
        EXPECT_EQ(dialogs.PendingScripts(), 0u);
    }
}

// The signal's "E=" in the list limits which of G, E and C a line may carry. The signal box has no
// empty entry and the digital codes start at 1, so entry 1 is code 2. OK writes FUN, INF and the
// line number with three digits.
TEST(Iec103Dialogs, TheDigitalDialogEnablesOnlyTheFlagsTheSignalAllows)
{
    ScopedFakeDialogHost dialogs;
    struct Case {
        const char* what;
        int line;
        std::function<void(CIec103DigitalItemDlg&)> answer;
        std::string written;
    };
    const Case cases[] = {
        {"a signal that allows only control: GI and Event stay off", 3,
         [](CIec103DigitalItemDlg& d) {
             EXPECT_FALSE(d.ControlState(CIec103DigitalItemDlg::kIdGi)->enabled);
             EXPECT_FALSE(d.ControlState(CIec103DigitalItemDlg::kIdEvent)->enabled);
             // A click on a disabled control returns false and leaves its check as it was, so the
             // line keeps E=--C.
             EXPECT_FALSE(d.UserClick(CIec103DigitalItemDlg::kIdGi));
             d.UserClick(CDialogModel::kIdOk);
         },
         "003: F=160 I=018 T=D E=--C D=0/3"},
        {"another signal: its flags enabled, the unchecked one written as a dash", 1,
         [](CIec103DigitalItemDlg& d) {
             EXPECT_EQ(d.ControlState(CIec103DigitalItemDlg::kIdItem)->selection, 0);
             d.UserSelect(CIec103DigitalItemDlg::kIdItem, 1);
             EXPECT_TRUE(d.ControlState(CIec103DigitalItemDlg::kIdControl)->enabled);
             d.UserClick(CIec103DigitalItemDlg::kIdControl);
             d.UserClick(CIec103DigitalItemDlg::kIdEvent);
             d.UserType(CIec103DigitalItemDlg::kIdFun, u"7");
             d.UserClick(CDialogModel::kIdOk);
         },
         "001: F=007 I=016 T=D E=G-C D=0/2"},
        {"a checked flag the new signal does not allow is dropped", 2,
         [](CIec103DigitalItemDlg& d) {
             // Entry 3 is code 4, whose list line reads E=GE-. The line had E=GEC, and its C is
             // lost as control becomes disabled.
             d.UserSelect(CIec103DigitalItemDlg::kIdItem, 3);
             EXPECT_FALSE(d.ControlState(CIec103DigitalItemDlg::kIdControl)->enabled);
             d.UserClick(CDialogModel::kIdOk);
         },
         "002: F=160 I=017 T=D E=GE- D=0/4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto group = MakeIec103Group(Iec103Mapping());
        RecordPage(*group);
        dialogs.Expect<CIec103DigitalItemDlg>(c.answer);
        EXPECT_TRUE(group->OnClick(100, group->GetRowTop(c.line) + 5));
        EXPECT_EQ(MappingLines(*group)[static_cast<std::size_t>(c.line)], c.written);
        // OK marks the item changed even in the first case, where the written line equals the old
        // one.
        EXPECT_TRUE(group->GetParam(CIec103Group::kMappingItem)->TestWriteFlags(kWriteChanged));
    }
}

// A line can be removed only when the line before it is of the same kind, so the first line of
// each table stays. Nothing changes in the first two attempts, which is why one drawing serves all
// three clicks.
TEST(Iec103Dialogs, RemoveDeletesALineAfterOneOfItsKindAndRenumbersTheRest)
{
    ScopedFakeDialogHost dialogs;
    auto group = MakeIec103Group(Iec103Mapping());
    RecordPage(*group);
    // The first digital line: nothing happens and the dialog stays open.
    bool open = false;
    dialogs.Expect<CIec103DigitalItemDlg>([&](CIec103DigitalItemDlg& d) {
        d.UserClick(CIec103DigitalItemDlg::kIdRemove);
        // The state is read between the two clicks, because the Cancel that follows ends the
        // dialog in any case.
        open = !d.IsEnded();
        d.UserClick(CDialogModel::kIdCancel);
    });
    group->OnClick(100, group->GetRowTop(1) + 5);
    EXPECT_TRUE(open);
    EXPECT_EQ(MappingLines(*group), Iec103Mapping());
    // The first analog line follows a digital one: kept too.
    dialogs.Expect<CIec103AnalogItemDlg>([](CIec103AnalogItemDlg& d) { d.UserClick(CIec103AnalogItemDlg::kIdRemove); });
    group->OnClick(100, group->GetRowTop(4) + 5);
    EXPECT_EQ(MappingLines(*group), Iec103Mapping());

    // The second analog line goes; the one after it becomes number 5.
    dialogs.Expect<CIec103AnalogItemDlg>([](CIec103AnalogItemDlg& d) { d.UserClick(CIec103AnalogItemDlg::kIdRemove); });
    group->OnClick(100, group->GetRowTop(5) + 5);
    std::vector<std::string> expected = Iec103Mapping();
    // Index 0 is the empty first line, so index 5 is the line numbered 5.
    expected.erase(expected.begin() + 5);
    expected[5] = "005: F=160 I=146 T=A ASDU=4 D=2/0";
    EXPECT_EQ(MappingLines(*group), expected);
    ASSERT_EQ(dialogs.Runs().size(), 3u);
    EXPECT_EQ(dialogs.Runs()[2].result, CIec103AnalogItemDlg::kIdRemove);
}

TEST(Iec103Signals, TablesGatherTheirListsUpToTheirCapacity)
{
    auto group = MakeIec103Group(Iec103Mapping());
    // A second digital list repeating its last name, and a name longer than an entry keeps.
    AddRow(*group, "I103Digital2", "More digital signals",
           ValueLines({"DIGITAL", "1: E=G-- D=Start I>", "2: E=GE- D=" + std::string(230, 'x'), "bad line"}));
    // The first list gives four entries. The second adds just the long name, as the repeated name
    // and the line that does not parse are left out; with the end entry that makes six.
    const std::vector<Iec103SignalEntry> digital = group->ListDigitalSignals(CIec103Group::kDigitalDialogCapacity);
    ASSERT_EQ(digital.size(), 6u);
    EXPECT_EQ(digital[3].name, u"Start I>");
    // The added item is the fourth list, and lists are numbered from 0.
    EXPECT_EQ(digital[4].list, 3);
    EXPECT_EQ(digital[4].name.size(), Iec103SignalEntry::kMaxDigitalName);
    EXPECT_TRUE(digital[5].IsEnd());
    // The entry takes its flags from E=--C of the remote command.
    EXPECT_TRUE(digital[2].allowC && !digital[2].allowG && !digital[2].allowE);

    // The capacity includes the end entry, so a capacity of 3 keeps two of the five integer
    // signals.
    EXPECT_EQ(group->ListAnalogSignals(false, 3).size(), 3u) << "two entries and the end";
    const std::vector<Iec103SignalEntry> floats = group->ListAnalogSignals(true, CIec103Group::kAnalogTableCapacity);
    ASSERT_EQ(floats.size(), 3u);
    EXPECT_EQ(floats[1].list, 2);
    EXPECT_EQ(floats[1].code, 1);
    EXPECT_EQ(floats[1].name, u"Power factor");
}

TEST(Iec103Group, RegistersUnderTypeThirtyOneAndItsName)
{
    // The registration has to come first, since both lookups go through the registry. Each made
    // group is a temporary that is gone after its statement, so the cast pointer is compared with
    // null and not kept.
    RegisterIec103Group();
    EXPECT_NE(dynamic_cast<CIec103Group*>(CGroupTypeRegistry::Instance().MakeForType(31).get()), nullptr);
    EXPECT_NE(dynamic_cast<CIec103Group*>(CGroupTypeRegistry::Instance().MakeForClass("CIec103Group").get()), nullptr);
}
