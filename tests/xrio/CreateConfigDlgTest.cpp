// "Create configuration", headless: the options file and templates of tests/data/xrio/configs
// (types ALPHA with versions 1.0 and 2.0, BETA, and GAMMA without templates), typing into the
// order-code edits, forced positions, switching types and the generated document.

#include "xrio/CreateConfigDlg.h"

#include "FakeHost.h"
#include "TempFolder.h"

#include "common/Utf8.h"
#include "platform/ProgramFiles.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using Dlg = CCreateConfigDlg;

// Points the program folder at `folder` (and the share folder at an empty one) for a test.
class ProgramFolderScope {
public:
    // Both old folders are read in the initialiser list, before the body changes them. m_empty is
    // already built when the body asks for its path, although it is declared last.
    explicit ProgramFolderScope(const QString& folder)
        : m_program(platform::CProgramFiles::ProgramFolder()), m_share(platform::CProgramFiles::ShareFolder())
    {
        platform::CProgramFiles::SetProgramFolder(folder);
        platform::CProgramFiles::SetShareFolder(m_empty.Path());
    }
    ~ProgramFolderScope()
    {
        // A destructor's body runs before the members go, so the share folder is switched back
        // while m_empty still exists. With nested scopes each one brings back what it found.
        platform::CProgramFiles::SetProgramFolder(m_program);
        platform::CProgramFiles::SetShareFolder(m_share);
    }

private:
    QString m_program;
    QString m_share;
    // An empty folder keeps anything in the machine's own share folder out of the results.
    TempFolder m_empty;
};

class CreateConfigDlgTest : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse, so the program folder and the fake
    // host are in place before the dialog is made and outlast it.
    ProgramFolderScope m_folder{TestDataPath("xrio")};
    ScopedFakeHost m_host;
    Dlg m_dlg;

    // Each test body starts with the dialog already open on its first type.
    void SetUp() override { m_dlg.StartModal(); }

    // Positions count from 0, and the edits' ids follow one another.
    int Edit(int position) const { return Dlg::kIdFirstOrderCode + position; }
    // The control's state is used without a test, so `id` has to be a control of the dialog.
    std::string Text(int id) const { return Utf16ToUtf8(m_dlg.ControlState(id)->text); }
    std::string OrderCode() const
    {
        std::string code;
        // Goes by the edits in use for the current type. An emptied position adds nothing, so the
        // code is then shorter than the number of positions.
        for (int id : m_dlg.OrderCodeEditIds())
            code += Text(id);
        return code;
    }
    std::vector<std::string> Items(int id) const
    {
        std::vector<std::string> items;
        for (const std::u16string& item : m_dlg.ControlState(id)->items)
            items.push_back(Utf16ToUtf8(item));
        return items;
    }
    std::string Selected(int id) const
    {
        const DialogControl& c = *m_dlg.ControlState(id);
        // A negative selection means that nothing is chosen. at() throws for an index past the
        // items, so a stale selection cannot pass unnoticed.
        return c.selection < 0 ? std::string() : Utf16ToUtf8(c.items.at(c.selection));
    }
    bool ReadOnly(int position) const { return m_dlg.ControlState(Edit(position))->readOnly; }
    bool Assigned(const std::string& text) const
    {
        // Compares the whole "key=value" text; HasKey below is for when the value does not matter.
        const auto& items = m_dlg.Assignments().Items();
        return std::find(items.begin(), items.end(), text) != items.end();
    }
    bool HasKey(const std::string& key) const
    {
        for (const std::string& item : m_dlg.Assignments().Items())
            if (CConfigAssignments::KeyOf(item) == key)
                return true;
        return false;
    }
    // Focuses position `position` and types `text` into it.
    bool Type(int position, std::u16string_view text)
    {
        EXPECT_TRUE(m_dlg.UserFocus(Edit(position)));
        // False means that the edit took no typing at all, as when it is read-only. A character
        // that is typed and then refused still gives true and has to be seen in the text or in
        // BeepCount().
        return m_dlg.UserType(Edit(position), text);
    }
    int SelectType(const std::string& type)
    {
        const std::vector<std::string> types = Items(Dlg::kIdDeviceType);
        // A name that is not listed gives an index one past the last item.
        const int index = static_cast<int>(std::find(types.begin(), types.end(), type) - types.begin());
        EXPECT_TRUE(m_dlg.UserSelect(Dlg::kIdDeviceType, index)) << type;
        return index;
    }
    std::vector<std::string> Generate()
    {
        // The lines belong to a finished dialog only if OK was accepted; the click itself also
        // succeeds when OK is refused, so tests look at IsEnded() where that matters.
        EXPECT_TRUE(m_dlg.UserClick(CDialogModel::kIdOk));
        return m_dlg.OutputLines();
    }
};

bool Contains(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

} // namespace

TEST_F(CreateConfigDlgTest, OpensWithTheFirstTypeItsHighestVersionAndTheDefaults)
{
    EXPECT_EQ(Items(Dlg::kIdDeviceType), (std::vector<std::string>{"ALPHA", "BETA", "GAMMA"}));
    EXPECT_EQ(Selected(Dlg::kIdDeviceType), "ALPHA");
    EXPECT_EQ(Items(Dlg::kIdFirmwareVersion), (std::vector<std::string>{"1.0", "2.0"}));
    EXPECT_EQ(Selected(Dlg::kIdFirmwareVersion), "2.0");
    EXPECT_TRUE(Contains(m_dlg.TemplateLinesLoaded(), "     Value:ZA20-XXXXXX"));
    EXPECT_EQ(m_dlg.FocusId(), Dlg::kIdDeviceType);

    EXPECT_EQ(OrderCode(), "ANA10E");
    ASSERT_EQ(m_dlg.OrderCodeEditIds().size(), 6u);
    // The single-option last position is read-only; the others are editable.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(ReadOnly(i), i == 5) << i;
    EXPECT_EQ(m_dlg.ControlState(Edit(0))->maxLength, 1);

    EXPECT_EQ(Items(Dlg::kIdApplication), (std::vector<std::string>{"Feeder", "Motor"}));
    EXPECT_EQ(Selected(Dlg::kIdApplication), "Feeder");
    EXPECT_TRUE(m_dlg.ControlState(Dlg::kIdApplication)->enabled);
    EXPECT_EQ(Items(Dlg::kIdVoltageMode), (std::vector<std::string>{"3LN", "2LL+U0"}));

    const char* labels[kConfigPortCount] = {"Rear port", "Front port", "", "", "Ethernet", ""};
    for (int i = 0; i < kConfigPortCount; ++i)
        EXPECT_EQ(Text(Dlg::kPortLabelIds[i]), labels[i]) << i;
    EXPECT_EQ(Items(Dlg::kPortListIds[0]), (std::vector<std::string>{"SPA", "IEC103", "Modbus"}));
    EXPECT_FALSE(m_dlg.ControlState(Dlg::kPortListIds[1])->enabled);  // no parameter: no port
    // Housing=Small by the first position's default: the Ethernet port has one choice only.
    EXPECT_EQ(Items(Dlg::kPortListIds[4]), std::vector<std::string>{"None"});
    EXPECT_FALSE(m_dlg.ControlState(Dlg::kPortListIds[4])->enabled);

    // These are assigned by opening alone, before the user has chosen anything.
    for (const char* text : {"Housing=Small", "IO=6DI+4DO", "ApplOption=Feeder", "VoltageMeasMode=3LN",
                             "RearProtocol=SPA", "EthProtocol=None"})
        EXPECT_TRUE(Assigned(text)) << text;
    // The ports without a parameter must not leave an assignment with an empty key.
    EXPECT_FALSE(HasKey(""));
}

TEST_F(CreateConfigDlgTest, TypingIntoThePositions)
{
    struct Case {
        int position;
        std::u16string_view typed;
        const char* shown;   // the position's character afterwards
        int beeps;
        int focus;           // the position focused afterwards (-1: the Application list)
    };
    // Two refusals differ here. 'x' never gets into a digit position, so there is no beep; '3' is
    // a digit and gets in, but is no option there, so it beeps and the old '1' comes back. Both
    // leave the focus where it was, while an accepted character moves it on.
    const Case cases[] = {
        {0, u"B", "B", 0, 1},   // an option: accepted, on to the next position
        {0, u"b", "B", 0, 1},   // a letter position takes upper case
        {0, u"C", "A", 1, 0},   // not an option: beep, the character back, the focus stays
        {3, u"x", "1", 0, 3},   // a digit position does not take the key
        {3, u"3", "1", 1, 3},
        {4, u"5", "5", 0, 5},
        {2, u"", "", 0, 2},     // an emptied position waits for the focus to leave
    };
    // A new dialog for each case, so that characters and beeps do not carry over from the case
    // before.
    for (const Case& c : cases) {
        Dlg dlg;
        dlg.StartModal();
        ASSERT_TRUE(dlg.UserFocus(Edit(c.position)));
        ASSERT_TRUE(dlg.UserType(Edit(c.position), c.typed));
        EXPECT_EQ(Utf16ToUtf8(dlg.ControlState(Edit(c.position))->text), c.shown) << c.position;
        EXPECT_EQ(dlg.BeepCount(), c.beeps) << c.position;
        // The sum comes to the edit at c.focus: for position 0 and focus 1 it is the id after the
        // first edit.
        EXPECT_EQ(dlg.FocusId(), Edit(c.position) + (c.focus - c.position)) << c.position;
    }
}

TEST_F(CreateConfigDlgTest, FocusShowsTheOptionsAndAnEmptiedPositionGetsItsCharacterBack)
{
    ASSERT_TRUE(m_dlg.UserFocus(Edit(3)));
    // The list is the field's name, then a line "value - name" for each option.
    EXPECT_EQ(Text(Dlg::kIdOptionList), "Inputs and outputs\n1 - 6 inputs, 4 outputs\n2 - No extra I/O");
    ASSERT_TRUE(m_dlg.UserType(Edit(3), u""));
    // The focus request is accepted, but leaving the empty position brings the focus straight
    // back, with the old '1' and a beep.
    ASSERT_TRUE(m_dlg.UserFocus(Dlg::kIdApplication));
    EXPECT_EQ(m_dlg.FocusId(), Edit(3));
    EXPECT_EQ(Text(Edit(3)), "1");
    EXPECT_EQ(m_dlg.BeepCount(), 1);
    // The position has a character again, so this second try goes through, and the list of options
    // is cleared.
    ASSERT_TRUE(m_dlg.UserFocus(Dlg::kIdApplication));
    EXPECT_EQ(m_dlg.FocusId(), Dlg::kIdApplication);
    EXPECT_EQ(Text(Dlg::kIdOptionList), "");
}

TEST_F(CreateConfigDlgTest, ASingleOptionPositionOpensAfterAnAcceptedChangeButTakesOnlyItsOption)
{
    EXPECT_FALSE(Type(5, u"F"));  // read-only as created
    // The change is made at another position; the single-option one opens all the same.
    ASSERT_TRUE(Type(0, u"B"));
    EXPECT_FALSE(ReadOnly(5));
    ASSERT_TRUE(Type(5, u"F"));
    EXPECT_EQ(Text(Edit(5)), "E");
    // Only the refused 'F' beeped; the first try on the read-only edit made no sound.
    EXPECT_EQ(m_dlg.BeepCount(), 1);
    EXPECT_EQ(m_dlg.FocusId(), Edit(5));
}

TEST_F(CreateConfigDlgTest, AForcedPositionTakesItsValueAndStaysReadOnlyUntilAnotherOption)
{
    // R at the second position forces B into the third, and the focus passes over it.
    ASSERT_TRUE(Type(1, u"R"));
    // Starting from "ANA10E", R goes into the second place and the forced B into the third.
    EXPECT_EQ(OrderCode(), "ARB10E");
    EXPECT_TRUE(ReadOnly(2));
    EXPECT_EQ(m_dlg.FocusId(), Edit(3));
    EXPECT_FALSE(m_dlg.UserType(Edit(2), u"A"));
    // The summed inputs: 6DI+4DO from the fourth position, the arc from the second.
    EXPECT_TRUE(Assigned("IO=6DI+4DO+ARC"));
    ASSERT_TRUE(Type(4, u"5"));
    // The fifth position adds ten inputs to the six of the fourth, while the four outputs stay as
    // they are.
    EXPECT_TRUE(Assigned("IO=16DI+4DO+ARC"));
    // The option's addCondition is assigned separately from its part of the sum.
    EXPECT_TRUE(Assigned("Extra=Yes"));
    // Going back to N unlocks the third position but does not undo the forced value: it still
    // shows B, not the A it had at the start.
    ASSERT_TRUE(Type(1, u"N"));
    EXPECT_FALSE(ReadOnly(2));
    EXPECT_EQ(Text(Edit(2)), "B");
    // Neither the forcing nor the attempt on the read-only edit beeps.
    EXPECT_EQ(m_dlg.BeepCount(), 0);
}

TEST_F(CreateConfigDlgTest, AnOrderCodeChoiceRefreshesTheChoiceLists)
{
    ASSERT_TRUE(Type(0, u"B"));
    EXPECT_TRUE(Assigned("Housing=Large"));
    // The second choice lies behind Housing=Large. A list is enabled once it has more than one
    // choice, so this one opens along with it.
    EXPECT_EQ(Items(Dlg::kPortListIds[4]), (std::vector<std::string>{"None", "IEC61850"}));
    EXPECT_TRUE(m_dlg.ControlState(Dlg::kPortListIds[4])->enabled);
    ASSERT_TRUE(m_dlg.UserSelect(Dlg::kPortListIds[4], 1));
    // The list already had EthProtocol=None assigned; with one assignment per key, the new choice
    // replaces it.
    EXPECT_TRUE(Assigned("EthProtocol=IEC61850"));
    ASSERT_TRUE(m_dlg.UserSelect(Dlg::kIdApplication, 1));
    EXPECT_TRUE(Assigned("ApplOption=Motor"));
}

TEST_F(CreateConfigDlgTest, SwitchingTypesLeavesNoConditionsOrTemplateOfTheOldType)
{
    ASSERT_TRUE(Type(0, u"B"));  // Housing=Large, which BETA's template asks about
    SelectType("BETA");
    // A leftover Housing=Large would decide conditions of BETA's template, a type that has no such
    // position.
    EXPECT_FALSE(HasKey("Housing"));
    EXPECT_FALSE(HasKey("IO"));
    EXPECT_EQ(Items(Dlg::kIdFirmwareVersion), std::vector<std::string>{"1"});
    // A lower-case option is shown as the options file has it.
    EXPECT_EQ(OrderCode(), "x");
    // Filling the new type's positions must not take the focus from the list the user is working
    // in.
    EXPECT_EQ(m_dlg.FocusId(), Dlg::kIdDeviceType);
    EXPECT_EQ(Text(Dlg::kPortLabelIds[0]), "Service port");
    EXPECT_EQ(Text(Dlg::kPortLabelIds[4]), "");
    EXPECT_FALSE(m_dlg.ControlState(Dlg::kPortListIds[4])->enabled);
    EXPECT_FALSE(HasKey("EthProtocol"));

    // GAMMA has no templates: no versions, no lines, and OK says why and keeps the dialog open.
    SelectType("GAMMA");
    EXPECT_TRUE(Items(Dlg::kIdFirmwareVersion).empty());
    EXPECT_TRUE(m_dlg.TemplateLinesLoaded().empty());
    EXPECT_TRUE(m_dlg.OrderCodeEditIds().empty());
    // A type without positions hides the edits instead of leaving the old type's characters in
    // view.
    EXPECT_FALSE(m_dlg.ControlState(Edit(0))->visible);
    ASSERT_TRUE(m_dlg.UserClick(CDialogModel::kIdOk));
    // The click counts as done although the dialog refuses to end, so the message is what tells
    // the user.
    EXPECT_FALSE(m_dlg.IsEnded());
    ASSERT_EQ(m_host.Messages().size(), 1u);
    EXPECT_EQ(m_host.Messages()[0].text, kCreateConfigNoTemplate);

    // The refused OK has left the dialog usable, so another type can still be chosen and
    // generated.
    SelectType("BETA");
    const std::vector<std::string> lines = Generate();
    EXPECT_TRUE(m_dlg.IsEnded());
    EXPECT_TRUE(Contains(lines, "     PARAMETER:Frame"));  // Housing is no longer assigned
    // The order code takes the place of the part after the dash in the template's value.
    EXPECT_TRUE(Contains(lines, "     Value:ZB-x"));
}

TEST_F(CreateConfigDlgTest, TheVersionListLoadsTheChosenTemplate)
{
    // Versions are listed lowest first, so index 0 is 1.0 and not the 2.0 chosen on opening.
    ASSERT_TRUE(m_dlg.UserSelect(Dlg::kIdFirmwareVersion, 0));
    EXPECT_TRUE(Contains(m_dlg.TemplateLinesLoaded(), "     Value:ZA10-XXXXXX"));
    // This version offers one application, and a list with nothing to choose is disabled.
    EXPECT_EQ(Items(Dlg::kIdApplication), std::vector<std::string>{"Feeder"});
    EXPECT_FALSE(m_dlg.ControlState(Dlg::kIdApplication)->enabled);
    // The version change keeps the assignments made so far.
    EXPECT_TRUE(Assigned("Housing=Small"));
    // The six X after the dash are replaced by the six characters of the code, which the change of
    // version has left alone.
    EXPECT_TRUE(Contains(Generate(), "     Value:ZA10-ANA10E"));
}

TEST_F(CreateConfigDlgTest, GeneratesTheGoldenDocument)
{
    // This has to come first: B gives Housing=Large, and without that the Ethernet list chosen
    // from below has only "None" and no index 1.
    ASSERT_TRUE(Type(0, u"B"));
    ASSERT_TRUE(Type(1, u"R"));
    ASSERT_TRUE(Type(4, u"5"));
    ASSERT_TRUE(m_dlg.UserSelect(Dlg::kIdApplication, 1));
    ASSERT_TRUE(m_dlg.UserSelect(Dlg::kPortListIds[0], 1));
    ASSERT_TRUE(m_dlg.UserSelect(Dlg::kPortListIds[4], 1));
    Generate();
    ASSERT_TRUE(m_dlg.IsEnded());
    const QString path = m_dlg.WriteTempDocument();
    ASSERT_FALSE(path.isEmpty());
    EXPECT_TRUE(QFileInfo(path).fileName().startsWith("Untitled"));
    EXPECT_TRUE(path.endsWith(".zf2"));
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    QFile golden(TestDataPath("xrio/created-alpha.zf2"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    // Neither file is opened in text mode, so line ends are compared byte for byte as well.
    EXPECT_EQ(written.readAll().toStdString(), golden.readAll().toStdString());
    // Closed before it is removed, because Windows does not delete an open file.
    written.close();
    QFile::remove(path);
}

TEST(CreateConfigSum, SumOptionValues)
{
    auto sumOption = [](char16_t value, const char* condition) {
        OrderCodeOption o;
        o.value = value;
        o.condition = condition;
        o.sum = true;
        return o;
    };
    // Has a condition with the right key, but summing is off, so choosing 'p' must add nothing.
    OrderCodeOption plain = sumOption(u'p', "IO=10DI");
    plain.sum = false;
    // Each field gives one character of the code. Besides ordinary parts there are options that
    // must add nothing: another key (X), a key without a value, and a key with an empty one.
    const std::vector<OrderCodeField> fields = {
        {"a", {sumOption(u'1', "IO=6DI+4DO"), sumOption(u'2', "IO=None"), sumOption(u'3', "IO=Other=x")}},
        {"b", {sumOption(u'1', "IO=10DI"), sumOption(u'2', "IO=None"), sumOption(u'3', "X=10DI"), plain}},
        {"c", {sumOption(u'1', "IO=ARC"), sumOption(u'2', "IO=None"), sumOption(u'3', "IO"), sumOption(u'4', "IO=")}},
    };
    // "111" adds 6DI+4DO, 10DI and ARC: 6 and 10 inputs make 16DI, the outputs stay 4DO, and ARC
    // follows. "None" disappears beside a real part, as in "211", and remains if there is nothing
    // else, as in "222". "3p2" gives "Other", the value ending at the second '='. A code shorter
    // than the fields is summed as far as it goes, and an unknown character such as '9' adds
    // nothing.
    const std::pair<std::u16string, const char*> cases[] = {
        {u"111", "16DI+4DO+ARC"}, {u"222", "None"},       {u"112", "16DI+4DO"}, {u"211", "10DI+ARC"},
        {u"121", "6DI+4DO+ARC"},  {u"331", "ARC"},         {u"133", "6DI+4DO"},  {u"3p2", "Other"},
        {u"22", "None"},          {u"", ""},               {u"134", "6DI+4DO"},  {u"9", ""},
    };
    for (const auto& [characters, sum] : cases)
        EXPECT_EQ(Dlg::SumOptionValues(fields, characters, "IO"), sum) << Utf16ToUtf8(characters);
}

namespace {

// A program folder whose configs hold `options` and one template "T_1.zfm".
class SmallConfigs {
public:
    explicit SmallConfigs(const std::string& options)
    {
        // QFile does not create folders, so this one has to exist before the first Write.
        QDir(m_folder.Path()).mkdir("configs");
        Write("configs/options.xml", options);
        Write("configs/T_1.zfm", "PARAMETER:OrderCode\r\nValue:T-0\r\n");
    }
    void Write(const QString& name, const std::string& text)
    {
        // The file is closed and flushed when this object goes out of scope, so it is complete
        // when Write returns.
        QFile file(m_folder.File(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.data(), static_cast<qint64>(text.size()));
    }
    QString Path() const { return m_folder.Path(); }

private:
    TempFolder m_folder;
};

std::string Field(const std::string& options) { return "<Field name='f'>" + options + "</Field>"; }

// The type is always 'T', to match the template "T_1.zfm" that SmallConfigs writes.
std::string OneType(const std::string& fields)
{
    return "<Options><Device type='T'><Ordercode>" + fields + "</Ordercode></Device></Options>";
}

std::string EditText(const Dlg& dlg, int position)
{
    return Utf16ToUtf8(dlg.ControlState(Dlg::kIdFirstOrderCode + position)->text);
}

} // namespace

TEST(CreateConfigDlgFiles, WithoutAnOptionsFileOkCreatesNothing)
{
    TempFolder empty;
    // Made before the dialog, which would otherwise open on the real program folder.
    ProgramFolderScope scope(empty.Path());
    ScopedFakeHost host;
    Dlg dlg;
    dlg.StartModal();
    EXPECT_TRUE(dlg.ControlState(Dlg::kIdDeviceType)->items.empty());
    EXPECT_TRUE(dlg.OrderCodeEditIds().empty());
    ASSERT_TRUE(dlg.UserClick(CDialogModel::kIdOk));
    // OK leaves the dialog open with a single message, and Cancel is still a way out.
    EXPECT_FALSE(dlg.IsEnded());
    EXPECT_EQ(host.Messages().size(), 1u);
    EXPECT_TRUE(dlg.UserClick(CDialogModel::kIdCancel));
    EXPECT_EQ(dlg.Result(), CDialogModel::kIdCancel);
}

TEST(CreateConfigDlgFiles, UnusualOrderCodes)
{
    const std::string ab = "<Option value='A'/><Option value='B'/>";
    struct Case {
        const char* name;
        std::string options;
        int typePosition;      // where to type, -1 nowhere
        std::u16string_view typed;
        std::string code;      // the edits' characters afterwards
        int beeps;
        std::vector<bool> readOnly;
    };
    // Two fields more than the 21 positions the dialog shows.
    std::string many;
    for (int i = 0; i < 23; ++i)
        many += Field(ab);
    // The last case shows why forcing ends: X in the first position forces Y into the second, and
    // Y forces X into the first, where it already stands, so nothing changes any more. Each
    // position is then forced by the other, so both are read-only. In the case typed with 'S', the
    // option names its own position 0, so its N does not overwrite the S just typed.
    const Case cases[] = {
        {"a field without options shows '?' and is read-only", OneType(Field("") + Field(ab)), -1, u"", "?A", 0,
         {true, false}},
        {"positions after the 21st are not shown", OneType(many), -1, u"", std::string(21, 'A'), 0,
         std::vector<bool>(21, false)},
        {"a forced value that is no option there is rejected once",
         OneType(Field("<Option value='N'/><Option value='F' forceidx='1' forcevalue='Z'/>") + Field(ab)), 0, u"F",
         "FN", 1, {false, true}},
        {"a forced position beyond the last, or the option's own, is ignored",
         OneType(Field("<Option value='N'/><Option value='F' forceidx='7' forcevalue='B'/>"
                       "<Option value='S' forceidx='0' forcevalue='N'/>") + Field(ab)),
         0, u"S", "SA", 0, {false, false}},
        {"options forcing each other end",
         OneType(Field("<Option value='A'/><Option value='X' forceidx='1' forcevalue='Y'/>") +
                 Field("<Option value='B'/><Option value='Y' forceidx='0' forcevalue='X'/>")),
         0, u"X", "XY", 0, {true, true}},
    };
    for (const Case& c : cases) {
        // Each case has its own program folder. The dialog is declared last and so goes first,
        // before the folder setting and the files it was opened with.
        SmallConfigs configs(c.options);
        ProgramFolderScope scope(configs.Path());
        Dlg dlg;
        dlg.StartModal();
        if (c.typePosition >= 0) {
            ASSERT_TRUE(dlg.UserFocus(Dlg::kIdFirstOrderCode + c.typePosition)) << c.name;
            ASSERT_TRUE(dlg.UserType(Dlg::kIdFirstOrderCode + c.typePosition, c.typed)) << c.name;
        }
        std::string code;
        for (size_t i = 0; i < dlg.OrderCodeEditIds().size(); ++i)
            code += EditText(dlg, static_cast<int>(i));
        // Joining the shown edits also tests how many there are: 23 fields must give 21
        // characters.
        EXPECT_EQ(code, c.code) << c.name;
        EXPECT_EQ(dlg.BeepCount(), c.beeps) << c.name;
        std::vector<bool> readOnly;
        for (int id : dlg.OrderCodeEditIds())
            readOnly.push_back(dlg.ControlState(id)->readOnly);
        EXPECT_EQ(readOnly, c.readOnly) << c.name;
    }
}

TEST(CreateConfigDlgFiles, ATypeNameIsOneFileNamePart)
{
    // Used as a path, '../configs/T' would lead back to the existing "configs/T_1.zfm". The empty
    // version list therefore shows that the name is refused, not that a file is missing.
    SmallConfigs configs("<Options><Device type='../configs/T'/><Device type='T'/></Options>");
    ProgramFolderScope scope(configs.Path());
    Dlg dlg;
    dlg.StartModal();
    EXPECT_TRUE(dlg.ControlState(Dlg::kIdFirmwareVersion)->items.empty());
    EXPECT_TRUE(dlg.TemplateLinesLoaded().empty());
    ASSERT_TRUE(dlg.UserSelect(Dlg::kIdDeviceType, 1));
    // The plain name finds the same template and loads its two lines.
    EXPECT_EQ(dlg.TemplateLinesLoaded().size(), 2u);
    ASSERT_TRUE(dlg.UserClick(CDialogModel::kIdOk));
    // This type has no positions, so its code is empty and nothing takes the place of the 0: "T-0"
    // becomes "T-".
    EXPECT_EQ(dlg.OutputLines(), (std::vector<std::string>{"PARAMETER:OrderCode", "Value:T-"}));
}
