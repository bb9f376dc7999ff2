// One item's elements written to the device: the set commands, the legacy texts of older firmware,
// the clamping of typed texts, and against the relay simulator the multi-set blocks, the element
// by element writes and their refusals.

#include "GroupTestSupport.h"

#include "comm/ComPort.h"
#include "model/Parameter.h"

namespace {

// Builds an item without a device: its texts go straight into the value list, and the format falls
// back to the bare keyword when none is given. The element count follows the number of values, so
// a test that needs element 2 has to pass at least three. The name is fixed, which is why the
// expected commands all speak of X.
std::unique_ptr<CParameter> Item(const std::string& keyword, std::vector<std::u16string> values,
                                 const std::u16string& format = {})
{
    auto item = std::make_unique<CParameter>();
    item->SetName("X");
    item->SetTypeKeyword(keyword);
    item->GetFormatText().SetText(format.empty() ? Utf8ToUtf16(keyword) : format);
    for (size_t i = 0; i < values.size(); ++i)
        item->SetValue(static_cast<int>(i), values[i]);
    item->SetElementCount(static_cast<int32_t>(values.size()));
    return item;
}

// Quotes are not put round every text or choice: they appear where the value holds a space, a tab
// or an apostrophe, or is empty. A plain "On" and the UTF-8 bytes of a non-ASCII word go bare. An
// empty text is sent as one quoted space, while an empty RANGE value leaves nothing after the
// equals sign.
TEST(ElementWrite, SetCommandsQuoteOnlyTextsAndChoices)
{
    struct Case {
        const char* keyword;
        std::u16string value;
        int element;
        const char* command;
    };
    const Case cases[] = {
        {"ENUM", u"IEC NI", 0, "s X=\"IEC NI\""},
        {"STRING", u"two words", 0, "s X=\"two words\""},
        {"STRING", u"it's", 0, "s X=\"it's\""},
        {"STRING", u"a\tb", 0, "s X=\"a\tb\""},
        {"STRING", u"", 0, "s X=\" \""},
        {"ENUM", u"", 0, "s X=\" \""},
        {"STRING", u"\u00e4iti", 0, "s X=\xc3\xa4iti"},
        // Other types are never quoted, whatever the value holds.
        {"RANGE", u"2 50", 0, "s X=2 50"},
        {"RANGE", u"", 0, "s X="},
        {"SET", u"a b", 2, "s X[2]=a b"},
        // Element 0 goes without an index, any other with it.
        {"ENUM", u"On", 1, "s X[1]=On"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // Three elements are made so that the cases with element 1 or 2 replace an existing value.
        const auto item = Item(c.keyword, {u"On", u"On", u"On"});
        item->SetValue(c.element, c.value);
        EXPECT_EQ(item->FormatCommand(kCommandSet, c.element), c.command);
    }
    // The index follows the element asked for and not the element count: this item has one value,
    // yet a get of element 2 still names [2].
    const auto item = Item("RANGE", {u"1"});
    EXPECT_EQ(item->FormatCommand(kCommandGet, 0), "g X");
    EXPECT_EQ(item->FormatCommand(kCommandGet, 2), "g X[2]");
    EXPECT_EQ(item->FormatCommand(kCommandDescribe, 0), "?? X");
}

// Io and Io1 stand for each other, but the other pairs go one way: 2Side+Uo gives 1LL+Uo/LLy, and
// 2LL+Uo gives nothing back. For the directional stages only the front is exchanged, so the rest
// of the text survives: IDir>>2 becomes I>>2.
TEST(ElementWrite, LegacyTextsOfOlderFirmware)
{
    const std::pair<std::u16string, std::optional<std::u16string>> cases[] = {
        {u"Io", u"Io1"},          {u"Io1", u"Io"},           {u"2Line+Uo", u"2LL+Uo"},
        {u"3Phase", u"3LN"},      {u"2Side+Uo", u"1LL+Uo/LLy"}, {u"2Side", u"2LL/LLy"},
        {u"3Side", u"LL/LLy/LLz"}, {u"IDir>", u"I>"},         {u"IDir>>2", u"I>>2"},
        {u"IoDir>", u"Io>"},      {u"2LL+Uo", std::nullopt}, {u"Io2", std::nullopt},
        // A digital input is asked of the device, which is not there.
        {u"DI3", std::nullopt},   {u"", std::nullopt},
    };
    // This port is never opened. The table texts need no device and still find their alias,
    // whereas DI3 has nobody to ask and ends without one.
    CComPort closed;
    for (const auto& [value, alias] : cases) {
        SCOPED_TRACE(Utf16ToUtf8(value));
        EXPECT_EQ(Item("ENUM", {value})->GetLegacyAlias(closed, 0), alias);
    }
}

// A STRING keeps one UTF-16 unit fewer than its length: length 5 leaves four letters and length 1
// leaves none. With length 3 the limit of two units would split the surrogate pair after "a", so
// the whole pair is dropped. A RANGE value outside its limits becomes the limit's own text,
// decimals included (5.5 gives 5.0), while one inside stays as typed (5 stays 5). Exponents and
// inf count as numbers; text that is no number, nan included, is left alone, as is any value when
// the limits are not numbers.
TEST(ElementWrite, TypedTextsAreClampedExactly)
{
    struct Case {
        const char* format;
        int32_t length;
        std::u16string text;
        std::u16string clamped;
    };
    const Case cases[] = {
        {"STRING", 5, u"abcdef", u"abcd"},
        {"STRING", 5, u"abcde", u"abcd"},
        {"STRING", 5, u"abcd", u"abcd"},
        {"STRING", 1, u"a", u""},
        {"STRING", 0, u"abc", u"abc"}, // no length, no limit
        {"STRING", 3, u"a\U0001F600b", u"a"}, // never half a character
        {"RANGE 0.0 5.0", 1, u"5.5", u"5.0"},
        {"RANGE 0.0 5.0", 1, u"-1", u"0.0"},
        {"RANGE 0.0 5.0", 1, u"4.99", u"4.99"},
        {"RANGE 0.0 5.0", 1, u"5", u"5"},
        {"RANGE 0.0 5.0", 1, u"high", u"high"},
        {"RANGE 0.0 5.0", 1, u"1e3", u"5.0"},
        {"RANGE 0.0 5.0", 1, u"inf", u"5.0"},
        {"RANGE 0.0 5.0", 1, u"nan", u"nan"},
        // Limits that single precision cannot tell from their neighbours.
        {"RANGE 0 4200000000", 1, u"4200000001", u"4200000000"},
        {"RANGE -2100000000 2100000000", 1, u"-2100000001", u"-2100000000"},
        {"RANGE -2100000000 2100000000", 1, u"2100000000", u"2100000000"},
        {"RANGE -21000000.00 21000000.00", 1, u"21000000.01", u"21000000.00"},
        // Nor double precision.
        {"RANGE 0.05 40.00", 1, u"40.0000000000000001", u"40.00"},
        {"RANGE 0.05 40.00", 1, u"0.0499999999999999999", u"0.05"},
        {"RANGE a b", 1, u"7", u"7"},
        {"ENUM Off On", 1, u"Maybe", u"Maybe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format + std::string(" ") + Utf16ToUtf8(c.text));
        const std::string format = c.format;
        // The keyword is the format up to its first space; a format without one, such as STRING,
        // is taken whole because substr accepts npos as the length.
        const auto item = Item(format.substr(0, format.find(' ')), {u"0"}, Utf8ToUtf16(format));
        item->SetLength(c.length);
        std::u16string text = c.text;
        item->ClampValueText(text);
        EXPECT_EQ(text, c.clamped);
    }
}

// The ranges decide what the relay refuses in the tests below: Iset takes nothing above 40.00,
// Table nothing above 99, and Conn3 knows 2LL+Uo but not 2Line+Uo. SGrp offers In2, which is the
// label of DI2, so that label can replace the text DI2.
constexpr const char* kElementRelay = R"({
  "identity": ["ZOLT 815"],
  "prompt": "plain",
  "items": [
    {"name": "Iset", "access": "R OpW", "range": "RANGE 0.05 40.00", "values": ["1.20", "4.00", "10.00"]},
    {"name": "Table", "access": "R OpW", "range": "RANGE 0 99", "values": ["0", "0", "0", "0", "0", "0"]},
    {"name": "Conn3", "access": "R OpW", "range": "ENUM 3LN 2LL+Uo", "values": ["3LN", "3LN", "3LN"]},
    {"name": "SGrp", "access": "R OpW", "range": "ENUM - In1 In2", "values": ["-"]},
    {"name": "DI2", "label": "In2", "access": "R", "range": "ENUM Off On", "values": ["Off"]},
    {"name": "OMC_Out", "access": "R OpW", "range": "RANGE 0 1",
     "values": ["0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0"]},
    {"name": "LCDButtons", "access": "R W", "range": "RANGE 0 1", "values": ["1"]}
  ]
})";

// An item "Names" of `count` elements "n0", "n1", ... in the fixture format.
std::string NamesItem(int count)
{
    std::string values;
    for (int i = 0; i < count; ++i)
        values += std::string(i == 0 ? "" : ", ") + "\"n" + std::to_string(i) + "\"";
    return R"({"name": "Names", "access": "R OpW", "range": "TEXTS", "values": [)" + values + "]}";
}

class ElementWriteThreads : public GroupTest {
protected:
    // The relay, with its multi-set command taken or not; `extra` adds top-level fields and
    // `item` one more item.
    void Start(bool multiSet, const std::string& extra = {}, const std::string& item = {})
    {
        // Both insertions are plain text edits of the JSON. The 10 is the length of the searched
        // "items" opening, so the extra item lands first in the list and gets its comma here. The
        // extra top-level fields must bring their own trailing comma.
        std::string json = kElementRelay;
        if (!item.empty())
            json.insert(json.find("\"items\": [") + 10, item + ",");
        json.insert(json.find('{') + 1, extra);
        StartRelay(json);
        if (multiSet) {
            ASSERT_TRUE(port.DetectSetMultiple());
        }
        // Commands() is compared as a whole list, so whatever was sent before this point must not
        // remain in the transcript.
        relay->Transcript().Clear();
    }
    // An item as a group's description makes it.
    std::unique_ptr<CParameter> Described(const std::string& name)
    {
        // The description also fills in the values and what the device is known to hold. A test
        // therefore starts with both sides equal, and only its own SetValue calls make a
        // difference to write. The transcript is cleared again to drop the queries this took.
        auto item = std::make_unique<CParameter>();
        item->SetName(name);
        item->ResetFlags();
        EXPECT_TRUE(item->ReadInfo(&port, 0, nullptr));
        relay->Transcript().Clear();
        return item;
    }
};

TEST_F(ElementWriteThreads, AllElementsGoInBlocksOrOneByOne)
{
    // The port remembers a relay that takes blocks: that relay comes second.
    for (const bool multiSet : {false, true}) {
        SCOPED_TRACE(multiSet ? "multi-set" : "one by one");
        Start(multiSet);
        auto iset = Described("Iset");
        iset->SetValue(1, u"5.00");
        // The last argument chooses between all elements (true) and only those that differ from
        // the device (false). The result is 2 when something was written, 1 when nothing was,
        // whether unneeded or refused, and 0 when the device stopped answering.
        EXPECT_EQ(iset->WriteToDevice(&port, &dlg, true), 2);
        const std::vector<std::string> blocks{"sm Iset[0]=1.20;5.00;10.00"};
        const std::vector<std::string> elements{"s Iset=1.20", "s Iset[1]=5.00", "s Iset[2]=10.00"};
        EXPECT_EQ(Commands(), multiSet ? blocks : elements);
        EXPECT_EQ(relay->Value("Iset", 1), "5.00");
        EXPECT_EQ(iset->GetDeviceValueList().GetText(), iset->GetValueList().GetText());
        // The next pass starts another relay for the same port, so this one is ended and the port
        // closed first.
        relay.reset();
        port.Close();
    }
}

TEST_F(ElementWriteThreads, ChangedElementsGoAsRunsInBlocks)
{
    Start(true);
    auto table = Described("Table");
    // Only element 3 differs, but the block takes in a neighbour on each side: elements 2 to 4 go
    // as 0;7;0.
    table->SetValue(3, u"7");
    EXPECT_EQ(table->WriteToDevice(&port, &dlg, false), 2);
    EXPECT_EQ(Commands(), (std::vector<std::string>{"sm Table[2]=0;7;0"}));
    EXPECT_TRUE(Contains(Log(), "Table (2...)"));
    EXPECT_EQ(relay->Value("Table", 3), "7");

    // A block the device refuses: the changed elements go one by one, the refused one marked.
    relay->Transcript().Clear();
    // 100 is above the range, so the block of elements 0 to 2 is refused on both tries. From then
    // on no block is used: element 1 is tried twice alone, and element 4 goes as a single set
    // although its own block was never tried.
    table->SetValue(1, u"100");
    table->SetValue(4, u"8");
    EXPECT_EQ(table->WriteToDevice(&port, &dlg, false), 2);
    EXPECT_EQ(Commands(), (std::vector<std::string>{"sm Table[0]=0;100;0", "sm Table[0]=0;100;0", "s Table[1]=100",
                                                    "s Table[1]=100", "s Table[4]=8"}));
    EXPECT_EQ(relay->Value("Table", 4), "8");
    EXPECT_EQ(table->GetValue(1), u"ERROR 100");
    EXPECT_EQ(table->GetDeviceValue(1), u"0");
}

TEST_F(ElementWriteThreads, AValueTooLongForABlockSendsTheItemElementByElement)
{
    Start(true, {}, NamesItem(40));
    auto names = Described("Names");
    ASSERT_EQ(names->GetElementCount(), 40);
    // One value of 31 characters is enough to turn the whole item away from blocks, so all 40
    // elements go singly even though the others are two or three characters long. The log counts
    // by last index, hence 39/39.
    names->SetValue(5, std::u16string(31, u'v'));
    EXPECT_EQ(names->WriteToDevice(&port, &dlg, true), 2);
    const std::vector<std::string> commands = Commands();
    ASSERT_EQ(commands.size(), 40u);
    EXPECT_EQ(commands[0], "s Names=n0");
    EXPECT_EQ(commands[5], "s Names[5]=" + std::string(31, 'v'));
    EXPECT_TRUE(Contains(Log(), "...39/39"));
}

TEST_F(ElementWriteThreads, ChangesOfALongItemSendOnlyWhatChanged)
{
    // 33 is the smallest count above the limit of 32.
    Start(false, {}, NamesItem(33));
    auto names = Described("Names");
    Edit(*names, 7, u"seven");
    // Writing changes: more than 32 elements send only the changed one.
    EXPECT_EQ(names->WriteValue(&port, CParamGroup::WriteMaskOf(kWriteModeChanged), nullptr, nullptr, nullptr, &dlg), 2);
    EXPECT_EQ(Commands(), (std::vector<std::string>{"s Names[7]=seven"}));
    EXPECT_FALSE(names->TestWriteFlags(kWriteChanged));
    EXPECT_TRUE(names->TestReadFlags(kReadSynchronised));
    // Writing all sends every element.
    relay->Transcript().Clear();
    EXPECT_EQ(names->WriteValue(&port, CParamGroup::WriteMaskOf(kWriteModeAll), nullptr, nullptr, nullptr, &dlg), 2);
    EXPECT_EQ(Commands().size(), 33u);
}

TEST_F(ElementWriteThreads, RefusedElementsAreMarkedAndTheRestIsWritten)
{
    Start(false);
    auto iset = Described("Iset");
    // 50 exceeds the upper limit of 40.00 and is tried twice before it is marked; 20.00 after it
    // is still written, so the result is 2 in spite of the refusal.
    iset->SetValue(1, u"50");
    iset->SetValue(2, u"20.00");
    EXPECT_EQ(iset->WriteToDevice(&port, &dlg, false), 2);
    EXPECT_EQ(Commands(), (std::vector<std::string>{"s Iset[1]=50", "s Iset[1]=50", "s Iset[2]=20.00"}));
    EXPECT_EQ(iset->GetValue(1), u"ERROR 50");
    EXPECT_EQ(relay->Value("Iset", 2), "20.00");
    // The refused command is looked for in the log only after the summary has been added.
    dlg.AddErrorSummary();
    EXPECT_TRUE(Contains(Log(), "ERROR [1] = \"s Iset[1]=50\" FAILED"));
    // Nothing differs but the refused element, which is sent once more unmarked.
    relay->Transcript().Clear();
    // The mark is part of the value text, "ERROR 50", but the command carries 50 alone. Element 2
    // now equals the device's value and is skipped, so nothing gets written and the result is 1.
    EXPECT_EQ(iset->WriteToDevice(&port, &dlg, false), 1);
    EXPECT_EQ(Commands(), (std::vector<std::string>{"s Iset[1]=50", "s Iset[1]=50"}));
}

TEST_F(ElementWriteThreads, AValueNoSetCommandCanHoldIsRefusedUnsent)
{
    Start(false);
    auto iset = Described("Iset");
    // A value of 600 characters never reaches the line, but it is marked like one the device
    // refused, and the known device value stays 4.00.
    iset->SetValue(1, std::u16string(600, u'9'));
    EXPECT_EQ(iset->WriteToDevice(&port, &dlg, false), 1);
    EXPECT_TRUE(Commands().empty());
    EXPECT_TRUE(iset->HasErrorMarkAt(1));
    EXPECT_EQ(iset->GetDeviceValue(1), u"4.00");
}

TEST_F(ElementWriteThreads, LegacyTextsAreTriedForRefusedValues)
{
    Start(false);
    // Three elements: the set command, then the legacy text with an index also for element 0.
    auto conn = Described("Conn3");
    conn->SetValue(0, u"2Line+Uo");
    conn->SetValue(2, u"2Line+Uo");
    EXPECT_EQ(conn->WriteToDevice(&port, &dlg, false), 2);
    EXPECT_EQ(Commands(), (std::vector<std::string>{"s Conn3=2Line+Uo", "s Conn3=2Line+Uo", "s Conn3[0]=2LL+Uo",
                                                    "s Conn3[2]=2Line+Uo", "s Conn3[2]=2Line+Uo",
                                                    "s Conn3[2]=2LL+Uo"}));
    // The accepted legacy text replaces the typed one on both sides, so the item does not count as
    // changed afterwards.
    EXPECT_EQ(conn->GetValueList().GetText(), u"2LL+Uo\r\n3LN\r\n2LL+Uo");
    EXPECT_EQ(conn->GetDeviceValueList().GetText(), u"2LL+Uo\r\n3LN\r\n2LL+Uo");
    EXPECT_FALSE(Contains(Log(), "2Line+Uo ==> 2LL+Uo"));

    // One element: set and read back; a digital input's text is its label on this device.
    relay->Transcript().Clear();
    auto group = Described("SGrp");
    // The relay does not take DI2 as a choice of SGrp. The writer asks the device about DI2, gets
    // the label In2 and writes that instead; unlike the three-element item, this replacement is
    // logged.
    group->SetValue(0, u"DI2");
    EXPECT_EQ(group->WriteToDevice(&port, &dlg, false), 2);
    EXPECT_EQ(relay->Value("SGrp"), "In2");
    EXPECT_EQ(group->GetValue(0), u"In2");
    EXPECT_TRUE(Contains(Log(), "DI2 ==> In2"));
    const std::vector<std::string> commands = Commands();
    EXPECT_NE(std::find(commands.begin(), commands.end(), "? DI2"), commands.end());
}

TEST_F(ElementWriteThreads, MatrixItemsWriteTheirLinesAndSkipWhatTheDeviceHolds)
{
    // The added field lets the relay answer a get without an index with all twelve elements, which
    // the comparison before a matrix write relies on.
    Start(false, R"("getWithoutIndex": "allElements",)");
    auto matrix = Described("OMC_Out");
    ASSERT_EQ(matrix->GetElementCount(), 12);
    // The same lines as on the device: read whole and not written.
    EXPECT_EQ(matrix->WriteToDevice(&port, &dlg, true), 1);
    EXPECT_EQ(Commands(), (std::vector<std::string>{"g OMC_Out"}));

    // Eleven lines of twelve elements: eleven are written.
    relay->Transcript().Clear();
    // One differing line is enough to send them all: the list has one read and eleven sets, the
    // unchanged zeros among them. The item shrinks to eleven elements, and the relay's element 11
    // is not touched.
    matrix->GetValueList().SetText(u"1\r\n0\r\n1\r\n0\r\n1\r\n0\r\n1\r\n0\r\n1\r\n0\r\n1");
    EXPECT_EQ(matrix->WriteToDevice(&port, &dlg, true), 2);
    const std::vector<std::string> commands = Commands();
    ASSERT_EQ(commands.size(), 12u);
    EXPECT_EQ(commands.front(), "g OMC_Out");
    EXPECT_EQ(commands.back(), "s OMC_Out[10]=1");
    EXPECT_EQ(matrix->GetElementCount(), 11);
    EXPECT_EQ(relay->Value("OMC_Out", 10), "1");
    EXPECT_EQ(relay->Value("OMC_Out", 11), "0");
}

TEST_F(ElementWriteThreads, ASilentDeviceEndsTheItem)
{
    Start(false);
    QuickTimeouts();
    auto iset = Described("Iset");
    iset->SetValue(0, u"2.00");
    iset->SetValue(1, u"5.00");
    // The silence begins with the next command and is set for 1000, so repeated tries get no
    // answer either. Neither new value may then be taken for the device's: both known values stay
    // as they were read.
    relay->Faults().OnCommand(relay->Transcript().CommandCount() + 1, {.kind = sim::FaultKind::Silence}, 1000);
    EXPECT_EQ(iset->WriteToDevice(&port, &dlg, false), 0);
    EXPECT_EQ(iset->GetDeviceValue(0), u"1.20");
    EXPECT_EQ(iset->GetDeviceValue(1), u"4.00");
}

} // namespace
