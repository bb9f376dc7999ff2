// Items without a device: marker names, access words by level, type keywords, choice lists, the
// marker codes over a run of items, attribute sharing, twins and the value merge.

#include "model/Parameter.h"

#include "comm/AccessState.h"
#include "common/ProgramContext.h"
#include "model/DeviceModelState.h"

#include "FreshModelState.h"
#include "FakeHost.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace {

// Fixture for tests that drive CParameter objects directly. Access level, write options and
// program context are reached through static Current accessors, so a test that sets them leaves
// them changed for whatever runs next in the process unless they are put back. Members are built
// in declaration order and destroyed in reverse, so freshState exists before host and outlives it.
class ParameterTest : public ::testing::Test {
protected:
    FreshModelState freshState;

    void SetUp() override
    {
        // The program name set here comes back as the caption of the message that
        // TypeKeywordAndFormatKind expects, so the two must be changed together.
        ProgramContext context;
        context.programName = "Zoltcfg";
        ProgramContext::SetCurrent(context);
    }
    void TearDown() override
    {
        // The context is static, so a default one is put back to keep the name from reaching later
        // tests.
        ProgramContext::SetCurrent({});
    }

    // An item as a group makes it before its description applies: reset flags, then described.
    static std::unique_ptr<CParameter> Item(const std::string& name, const std::string& access,
                                            std::u16string_view format, std::u16string_view values = u"",
                                            int32_t length = 1)
    {
        auto item = std::make_unique<CParameter>();
        item->ResetFlags();
        item->SetName(name);
        item->SetAccessText(access);
        item->GetFormatText().SetText(format);
        item->GetValueList().SetText(values);
        item->SetLength(length);
        // ApplyAccessWords changes nothing while this flag is set, as the lock-exempt test shows.
        // It must therefore be clear before a test applies the access words.
        item->ClearReadFlags(kReadDescriptionPending);
        return item;
    }

    ScopedFakeHost host;
};

TEST_F(ParameterTest, ANewItemIsNeitherReadableNorWritable)
{
    const CParameter item;
    EXPECT_EQ(item.GetReadAccess(), 0u);
    EXPECT_EQ(item.GetWriteAccess(), 0u);
    EXPECT_EQ(item.GetDeviceValueList().GetText(), u"");
    // An empty mask counts as met even on a zero word. A check for a nonzero overlap of word and
    // mask would return false here.
    EXPECT_TRUE(item.TestReadFlags(0));
}

TEST_F(ParameterTest, MarkersAreNamesThatAreANonzeroNumberAlone)
{
    // Blanks before or after the number are allowed, but any other character makes the text an
    // ordinary name. Numbers too large for 32 bits are held at the maximum, so "99999999999" gives
    // 2147483647 instead of wrapping.
    struct Case {
        const char* name;
        std::optional<int32_t> code;
        bool offline;  // described offline: only a number alone is refused
    } const cases[] = {
        {"33", 33, false},   {"12 ", 12, false},  {" 7", 7, false},    {"-5", -5, false},
        {"255", 255, false}, {"0", {}, false},    {"33abc", {}, true}, {"12 x", {}, true},
        {"Iset", {}, true},  {"", {}, true},      {"99999999999", 2147483647, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CParameter::MarkerCode(c.name), c.code);
        auto item = Item(c.name, "R", u"STRING");
        EXPECT_EQ(item->IsMarker(), c.code.has_value());
        // "0" is the row where the two questions part: it has no marker code, yet it is still
        // refused as a description because it is a number alone.
        EXPECT_EQ(item->InitOffline(nullptr), c.offline);
    }
}

TEST_F(ParameterTest, AccessWordsGiveRightsByLoginLevel)
{
    // W is the plain write right and C adds the command bit. C is also the mask for the comparison
    // below, so a row expecting W fails if the command bit is set as well.
    constexpr uint32_t W = kWriteWritable | kWriteGranted;
    constexpr uint32_t C = kWriteWritable | kWriteGranted | kWriteCommand;
    // In these rows W asks for level 1001, OpW for 1002 and CoW for 1003, and the command words
    // follow the same steps. Where an item has both, the write word wins once the level is high
    // enough: "R W C" gives command rights at 1002 but plain write at 1003. The order of the words
    // does not matter, as "R C W" at 1002 shows.
    struct Case {
        const char* access;
        int level;
        // The two "R W" rows at level 1001 differ only in this option: without it the item gets no
        // rights, with it the full write right.
        bool userWrite;
        // At 1003 the cap holds nothing back in these rows. At 1000 even a level 1003 login gets
        // no rights for "R CoW", unless the item is named in the exempt list.
        int32_t cap;
        bool exempt;
        bool readable;
        // Follows the write words only. An item with just a command word, or with no right word
        // among its first four, stays at 1000, so "R CoC" reports 1000 although the command itself
        // is granted only at 1003.
        int32_t required;
        uint32_t rights;    // of 0x181
        // Dropped exactly in the rows where command rights are granted, so a command is left out
        // of a write of everything. A command word that the level does not reach, such as "R OpC"
        // at 1001, leaves the flag in place.
        bool inWriteAll;    // 0x8 kept
    } const cases[] = {
        {"R OpW", 1002, true, 1003, false, true, 1002, W, true},
        {"R OpW", 1001, true, 1003, false, true, 1002, 0, true},
        {"R OpW", 1003, true, 1003, false, true, 1002, W, true},
        {"R W C", 1002, true, 1003, false, true, 1001, C, false},
        {"R W C", 1003, true, 1003, false, true, 1001, W, true},
        {"R C W", 1002, true, 1003, false, true, 1001, C, false},
        {"R CoW", 1003, true, 1000, false, true, 1003, 0, true},
        {"R CoW", 1003, true, 1000, true, true, 1003, W, true},
        {"R OpW", 1002, true, 1000, true, true, 1002, W, true},
        {"R W", 1001, false, 1003, false, true, 1001, 0, true},
        {"R W", 1001, true, 1003, false, true, 1001, W, true},
        {"R C", 1001, true, 1003, false, true, 1000, C, false},
        {"R OpC", 1001, true, 1003, false, true, 1000, 0, true},
        {"R CoC", 1002, true, 1003, false, true, 1000, 0, true},
        {"R CoC", 1003, true, 1003, false, true, 1000, C, false},
        {"R W", 1000, true, 1003, false, true, 1001, 0, true},
        {"OpW", 1003, true, 1003, false, false, 1002, W, true},
        {"R a b c W", 1003, true, 1003, false, true, 1000, 0, true},  // only four words count
        {"", 1003, true, 1003, false, false, 1000, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.access) + " at " + std::to_string(c.level) + " cap " + std::to_string(c.cap));
        CAccessState::Current().SetLevel(c.level);
        CDeviceModelState::Current().SetUserWriteOption(c.userWrite);
        CDeviceModelState::Current().SetWriteLevelCap(c.cap);
        auto item = Item("Iset", c.access, u"RANGE 0 10");
        // The item's name comes second so that the lookup has to go past the first entry. Rows
        // that are not exempt still pass a list with entries, just without this name.
        const std::vector<std::string> exempt = {"Other", c.exempt ? "Iset" : "Nothing"};
        item->ApplyAccessWords(&exempt);
        EXPECT_EQ(item->TestReadFlags(kReadReadable | kReadFullRefresh), c.readable);
        EXPECT_EQ(item->GetRequiredLevel(), c.required);
        EXPECT_EQ(item->GetWriteAccess() & C, c.rights);
        EXPECT_EQ(item->TestWriteFlags(kWriteInWriteAll), c.inWriteAll);
    }
}

TEST_F(ParameterTest, TheLockExemptListIsRememberedAndAutoBootSetsItsFlag)
{
    CAccessState::Current().SetLevel(kAccessConfigurator);
    CDeviceModelState::Current().SetWriteLevelCap(kAccessReadOnly);
    const std::vector<std::string> exempt = {"Password", "Iset"};
    // Only this call passes the list, and the item it is made on is gone at the end of the
    // statement. The next item is applied without a list and is still exempt, so the list is
    // remembered outside the item. The vector lives to the end of the test, so the check does not
    // depend on whether a pointer or a copy is kept.
    Item("First", "R CoW", u"RANGE 0 1")->ApplyAccessWords(&exempt);
    auto item = Item("Iset", "R CoW AutoBoot", u"RANGE 0 10");
    item->ApplyAccessWords();
    EXPECT_TRUE(item->TestWriteFlags(kWriteWritable));
    EXPECT_TRUE(item->TestFormatFlags(kTypeAutoBoot));

    // AutoBoot counts at any level; the flag goes again with the word.
    CAccessState::Current().SetLevel(kAccessReadOnly);
    item->ApplyAccessWords();
    EXPECT_TRUE(item->TestFormatFlags(kTypeAutoBoot));
    item->SetAccessText("R CoW");
    item->ApplyAccessWords();
    EXPECT_FALSE(item->TestFormatFlags(kTypeAutoBoot));

    // While the description is pending nothing changes.
    CAccessState::Current().SetLevel(kAccessConfigurator);
    // If the words were applied now, "W AutoBoot" would take away the read right and set the
    // AutoBoot flag. The unchanged access words and the clear flag therefore show that the call
    // stopped early.
    item->SetReadFlags(kReadDescriptionPending);
    const uint32_t read = item->GetReadAccess();
    const uint32_t write = item->GetWriteAccess();
    item->SetAccessText("W AutoBoot");
    item->ApplyAccessWords();
    EXPECT_EQ(item->GetReadAccess(), read);
    EXPECT_EQ(item->GetWriteAccess(), write);
    EXPECT_FALSE(item->TestFormatFlags(kTypeAutoBoot));
}

TEST_F(ParameterTest, TypeKeywordAndFormatKind)
{
    // The same text as the row that expects kFormatToggle. "enum Off On Test", with a third
    // choice, is expected to be an ordinary kFormatChoice.
    CDeviceModelState::Current().SetForceFlagChoices(u"ENUM Off On");
    // The first word is upper-cased and compared as a whole, so "SETS" is not taken for SET.
    // "merkkijono" is a second spelling of STRING. The last row has 14 characters, the longest
    // keyword that is kept.
    struct Case {
        std::u16string format;
        std::string keyword;
        FormatKind kind;
    } const cases[] = {
        {u"RANGE 0 10", "RANGE", kFormatRange},
        {u"merkkijono", "STRING", kFormatString},
        {u"String", "STRING", kFormatString},
        {u"enum Off On Test", "ENUM", kFormatChoice},
        {u"ENUM Off On", "ENUM", kFormatToggle},
        {u"SET a b c", "SET", kFormatChoice},
        {u"SETS a b", "SETS", kFormatOther},
        {u"U16", "U16", kFormatOther},
        {u"ABCDEFGHIJKLMN 1", "ABCDEFGHIJKLMN", kFormatOther},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.format));
        auto item = Item("X", "R", c.format);
        item->ParseTypeKeyword();
        EXPECT_EQ(item->GetTypeKeyword(), c.keyword);
        EXPECT_EQ(item->GetFormatKind(), c.kind);
    }
    // Unknown keywords such as U16 are accepted silently; only an overlong one raises a message.
    EXPECT_TRUE(host.Messages().empty());

    // A format text without a first word leaves the keyword alone; one of 15 characters or more
    // empties it and tells the user.
    auto item = Item("Iset", "R", u"RANGE 0 10");
    item->ParseTypeKeyword();
    // The leading blank makes the first word empty, so the RANGE from the earlier parse must
    // survive.
    item->GetFormatText().SetText(u" 0 10");
    item->ParseTypeKeyword();
    EXPECT_EQ(item->GetTypeKeyword(), "RANGE");
    item->GetFormatText().SetText(u"abcdefghijklmno 1");
    item->ParseTypeKeyword();
    EXPECT_EQ(item->GetTypeKeyword(), "");
    EXPECT_EQ(item->GetFormatKind(), kFormatOther);
    const auto messages = host.Messages();
    // An assertion that ends the test, because the lines below index the first message.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "RANGE TYPE ERROR\r\nParam:Iset\r\nRange:ABCDEFGHIJKLMNO");
    EXPECT_EQ(messages[0].caption, "Zoltcfg");
}

TEST_F(ParameterTest, OfflineDescriptionAppliesEverythingAndSynchronises)
{
    CAccessState::Current().SetLevel(kAccessOperator);
    auto item = Item("Mode", "R OpW", u"ENUM Off On \"Very high\"", u"\"Very high\"", 3);
    item->SetUnit("A");
    // Set beforehand so that the later check shows InitOffline clearing it, not merely never
    // setting it.
    item->SetWriteFlags(kWriteChanged);
    ASSERT_TRUE(item->InitOffline(nullptr));
    EXPECT_EQ(item->GetTypeKeyword(), "ENUM");
    // The quoted "Very high" is one choice despite its blank, so the indexes are Off 0, On 1 and
    // Very high 2.
    EXPECT_EQ(item->GetChoiceIndex(), 2);
    EXPECT_EQ(item->GetElementCount(), 3);
    EXPECT_TRUE(item->TestFormatFlags(kTypeHasUnit));
    EXPECT_TRUE(item->TestWriteFlags(kWriteWritable));
    EXPECT_FALSE(item->TestWriteFlags(kWriteChanged));
    EXPECT_TRUE(item->TestReadFlags(kReadSynchronised));
    // The device list is filled from the item's own values, so the two agree and the item counts
    // as synchronised without any device.
    EXPECT_EQ(item->GetDeviceValueList().GetText(), u"\"Very high\"");

    item->SetUnit("");
    // A length of 701 is beyond what is accepted, and the count then becomes 0 instead of being
    // cut to a limit. The unit flag is worked out anew in the same call, so emptying the unit
    // clears it.
    item->SetLength(701);
    item->ApplyInfo();
    EXPECT_FALSE(item->TestFormatFlags(kTypeHasUnit));
    EXPECT_EQ(item->GetElementCount(), 0);
}

TEST_F(ParameterTest, EnumChoices)
{
    auto item = Item("Mode", "R", u"ENUM Off On \"Very high\"", u"On");
    item->ParseTypeKeyword();
    EXPECT_EQ(item->GetEnumList(), u"Off On \"Very high\"");
    EXPECT_EQ(item->GetEnumChoiceCount(), 3);
    // Quotes round a value are ignored, but case and full length count: "on" and "Offf" match
    // nothing. 999 is the answer for no match, also for an empty value.
    struct Case {
        std::u16string value;
        int32_t index;
    } const cases[] = {{u"On", 1},  {u"\"On\"", 1}, {u"Very high", 2}, {u"Off", 0},
                       {u"", 999},  {u"\"\"", 999}, {u"on", 999},      {u"Offf", 999}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.value));
        item->SetValue(1, c.value);
        EXPECT_EQ(item->FindEnumIndex(1), c.index);
        // FindEnumIndex also stores its result in the item, so a failed search overwrites the
        // earlier index with 999.
        EXPECT_EQ(item->GetChoiceIndex(), c.index);
    }
    EXPECT_EQ(item->SelectEnumChoice(2, 0), 0);
    EXPECT_EQ(item->GetValue(0), u"Very high");
    // Valid choices run from 0 to 2 here. An index outside them returns -1 and leaves the value
    // alone, as the check after the next line shows.
    EXPECT_EQ(item->SelectEnumChoice(3, 0), -1);
    EXPECT_EQ(item->SelectEnumChoice(-1, 0), -1);
    EXPECT_EQ(item->GetValue(0), u"Very high");

    auto toggle = Item("Flag", "R", u"ENUM Off On", u"Off\r\nOn\r\nother");
    toggle->ParseTypeKeyword();
    EXPECT_EQ(toggle->GetOtherChoice(0), u"On");
    EXPECT_EQ(toggle->GetOtherChoice(1), u"Off");
    // Only a value equal to the first choice switches to the second. Anything else, even text that
    // is no choice at all, goes to the first.
    EXPECT_EQ(toggle->GetOtherChoice(2), u"Off");
    EXPECT_TRUE(toggle->IsFirstChoice(0));
    EXPECT_FALSE(toggle->IsFirstChoice(1));
    auto single = Item("One", "R", u"ENUM Only", u"Only");
    single->ParseTypeKeyword();
    // A single choice has no counterpart, so the result is empty rather than the same choice
    // again.
    EXPECT_EQ(single->GetOtherChoice(0), std::nullopt);

    // No list without the ENUM keyword or without anything after the blank.
    for (const auto& format : {u"SET Off On", u"ENUM ", u"ENUM"}) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(format)));
        auto none = Item("N", "R", format, u"Off");
        none->ParseTypeKeyword();
        EXPECT_EQ(none->GetEnumList(), std::nullopt);
        EXPECT_EQ(none->GetEnumChoiceCount(), 0);
        // A missing list gives the same answers as a failed search, 999 and -1, so callers cannot
        // tell the two apart by these results.
        EXPECT_EQ(none->FindEnumIndex(0), 999);
        EXPECT_EQ(none->GetOtherChoice(0), std::nullopt);
        EXPECT_EQ(none->SelectEnumChoice(0, 0), -1);
    }
}

TEST_F(ParameterTest, ChoicesByMaskFitTheRoom)
{
    // The bits of the mask follow these positions: Off 0, the empty choice 1, On 2, Very high 3
    // and the last one 4.
    auto item = Item("Sel", "R", u"ENUM Off  On \"Very high\" \u00c4ly");
    item->ParseTypeKeyword();
    ASSERT_EQ(item->GetEnumChoiceCount(), 5);  // the double blank makes an empty choice
    using List = std::vector<std::u16string>;
    // The empty choice is left out of the result even when its bit is set, but it still takes up a
    // bit, so the choices after it keep their numbers.
    EXPECT_EQ(item->GetEnumChoices(0xFFFFFFFF, 100), (List{u"Off", u"On", u"Very high", u"\u00c4ly"}));
    EXPECT_EQ(item->GetEnumChoices(0b10101, 100), (List{u"Off", u"On", u"\u00c4ly"}));
    // Each choice takes its length and a terminator, and one place stays for the end.
    EXPECT_EQ(item->GetEnumChoices(0b1101, 5), (List{u"Off"}));
    // Off needs 3 + 1 places plus 1 for the end, 5 in all, so it no longer fits. It is skipped and
    // the search goes on: On needs 2 + 1 + 1 = 4 and fits exactly. With room for 3 not even On
    // fits.
    EXPECT_EQ(item->GetEnumChoices(0b1101, 4), (List{u"On"}));
    EXPECT_EQ(item->GetEnumChoices(0b1101, 3), List{});
    EXPECT_EQ(item->CopyEnumChoices(0b10001, 100), (std::vector<std::string>{"Off", "\xc3\x84ly"}));

    // Each choice takes 301 places with its terminator. One fits in 512, but two need 603 with the
    // end, so the room of 10000 asked for below has no effect on the UTF-8 variant.
    const std::u16string longChoice(300, u'x');
    auto wide = Item("Wide", "R", u"ENUM " + longChoice + u" " + longChoice);
    wide->ParseTypeKeyword();
    EXPECT_EQ(wide->GetEnumChoices(0b11, 10000).size(), 2u);
    EXPECT_EQ(wide->CopyEnumChoices(0b11, 10000).size(), 1u) << "the room is cut to 512";
}

// The loop of a group: a marker sets the code in force, an item applies it.
using Entry = std::variant<int32_t, CParameter*>;

// ApplyTypeCode returns the code for the next item: 0 when the marker is used up, or the same code
// while its block goes on. The run object carries the position within a block from item to item,
// so one must serve the whole sequence.
void RunCodes(const std::vector<Entry>& entries)
{
    CTypeCodeRun run;
    int32_t code = 0;
    for (const Entry& e : entries) {
        if (const auto* marker = std::get_if<int32_t>(&e))
            code = *marker;
        else
            code = std::get<CParameter*>(e)->ApplyTypeCode(code, run);
    }
}

TEST_F(ParameterTest, EachMarkerCodeChangesTheItemAfterIt)
{
    // Expected words are written as the reset word less the bits a marker takes away, so a row
    // shows only what the code changes.
    constexpr uint32_t kR = CParamAccess::kReadAccessReset;
    constexpr uint32_t kW = CParamAccess::kWriteAccessReset;
    struct Case {
        int32_t code;
        uint32_t read;
        uint32_t write;
        uint32_t type;
        // The code left in force afterwards. 0 means that the marker served this one item; a
        // repeat of the code means that it goes on to the next item. Codes without an effect of
        // their own, such as 99 and 255, return 0 as well.
        int32_t next;
    } const cases[] = {
        {1, kR, kW, 0x2, 0},
        {2, kR, kW & ~0x20u, 0, 0},
        {3, kR, kW, 0x80, 3},
        {6, kR & ~0x100u, 0, 0x220, 6},
        {9, kR & ~0x80u, 0, 0x3, 0},
        {59, kR & ~0x80u, 0, 0x3, 0},
        {11, kR, kW & ~0x4u, 0, 0},
        {12, kR, kW & ~0x8u, 0, 12},
        {14, kR & ~0x10u, 0, 0x4, 14},
        {15, kR & ~0x10u, 0, 0x4, 15},
        {17, kR, kW, 0x20, 0},
        {18, kR, kW, 0x40, 0},
        {20, kR, kW, 0x120, 20},
        {21, kR, 0, 0xA, 0},
        {22, kR & ~0x8u, kW & ~0x101u, 0, 0},
        {24, 0, 0, 0, 24},
        {27, kR, 0, 0x1000, 0},
        {29, kR, kW, 0x8000, 29},
        {30, kR, kW, 0x14000, 30},
        {33, kR, kW, 0x40000, 0},
        {35, kR, kW, 0x20000, 0},
        {38, kR, kW, 0x80000, 0},
        {41, 0, 0, 0x100020, 41},
        {42, kR, kW, 0x200000, 42},
        {43, 0, kW & ~0x8u, 0x400000, 0},
        {47, kR, kW, 0x800000, 0},
        {48, 0, 0, 0, 48},
        {49, kR, 0, 0x1000002, 0},
        {50, kR, 0, 0x2000002, 0},
        {51, kR, kW, 0x4000000, 0},
        {52, kR, kW, 0x8000000, 0},
        {255, kR, kW, 0, 0},
        {99, kR, kW, 0, 0},
        {0, kR, kW, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        CParameter item;
        item.ResetFlags();
        // A new run for each row, so that every code meets its item as the first of a block. The
        // later positions are covered by BlockMarkersCountTheItemsAfterThem.
        CTypeCodeRun run;
        EXPECT_EQ(item.ApplyTypeCode(c.code, run), c.next);
        EXPECT_EQ(item.GetReadAccess(), c.read);
        EXPECT_EQ(item.GetWriteAccess(), c.write);
        EXPECT_EQ(item.GetTypeFlags(), c.type);
    }
}

TEST_F(ParameterTest, BlockMarkersCountTheItemsAfterThem)
{
    // The effect depends on the position in the block. Code 24 clears items 1, 2 and 5 but not 3
    // and 4, code 41 covers three items and code 48 seven. Codes 6, 29 and 30 give the first item
    // flags of its own and then settle on one pattern for those that follow.
    struct Case {
        int32_t code;
        std::vector<std::pair<bool, uint32_t>> items;  // read word cleared, format flags
    } const cases[] = {
        {24, {{true, 0}, {true, 0}, {false, 0}, {false, 0}, {true, 0}, {false, 0}}},
        {6, {{false, 0x220}, {false, 0xA00}, {false, 0x200}, {false, 0x200}}},
        {29, {{false, 0x8000}, {false, 0x4000}, {false, 0x2000}, {false, 0x2000}}},
        {30, {{false, 0x14000}, {false, 0x12000}, {false, 0x12000}}},
        {41, {{true, 0x100020}, {true, 0x100020}, {true, 0x100020}, {false, 0}}},
        {42, {{false, 0x200000}, {false, 0x200000}, {false, 0x200000}, {false, 0}}},
        {48, {{true, 0}, {true, 0}, {true, 0}, {true, 0}, {true, 0}, {true, 0}, {true, 0}, {false, 0}}},
        {1, {{false, 0x2}, {false, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // The items are held by pointer, so the raw pointers in the entries stay valid while this
        // vector grows.
        std::vector<std::unique_ptr<CParameter>> items;
        std::vector<Entry> entries = {c.code};
        for (size_t i = 0; i < c.items.size(); ++i) {
            items.push_back(std::make_unique<CParameter>());
            items.back()->ResetFlags();
            entries.emplace_back(items.back().get());
        }
        RunCodes(entries);
        for (size_t i = 0; i < c.items.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(items[i]->GetReadAccess() == 0, c.items[i].first);
            EXPECT_EQ(items[i]->GetTypeFlags(), c.items[i].second);
        }
    }

    // Marker 42 ends after an item of several values.
    CParameter first;
    CParameter second;
    // Two values in one item. With single values the block covers three items, as in the table
    // above, so second would otherwise have received the flag too.
    first.GetValueList().SetText(u"a\r\nb");
    RunCodes({42, &first, &second});
    EXPECT_EQ(first.GetTypeFlags(), 0x200000u);
    EXPECT_EQ(second.GetTypeFlags(), 0u);
}

TEST_F(ParameterTest, ConditionBlocks)
{
    CParameter a, b, c, d;
    for (CParameter* item : {&a, &b, &c, &d})
        item->ResetFlags();
    // The item after marker 13 becomes the condition, and the next number is the value to compare
    // with, not a marker: the 2 here does not have the effect of marker 2. Both b and c depend on
    // a being 2, and 255 ends the block.
    RunCodes({13, &a, 2, &b, &c, 255, &d});
    // The condition item itself is taken out of the write of everything, while the items that
    // depend on it stay in.
    EXPECT_FALSE(a.TestWriteFlags(kWriteInWriteAll));
    EXPECT_EQ(a.GetConditionItem(), nullptr);
    for (CParameter* item : {&b, &c}) {
        EXPECT_EQ(item->GetConditionItem(), &a);
        EXPECT_EQ(item->GetConditionValue(), 2);
        EXPECT_FALSE(item->TestWriteFlags(kWriteUnconditional));
        EXPECT_TRUE(item->TestWriteFlags(kWriteInWriteAll));
    }
    EXPECT_EQ(d.GetConditionItem(), nullptr);
    EXPECT_TRUE(d.TestWriteFlags(kWriteUnconditional));

    // A second marker 13 goes on with the same condition; another marker ends the block.
    CParameter e, f, g, h;
    RunCodes({13, &e, 3, &f, 13, &g, 1, &h});
    EXPECT_EQ(f.GetConditionItem(), &e);
    EXPECT_EQ(g.GetConditionItem(), &e);
    // The value 3 given before the second marker 13 still applies to g.
    EXPECT_EQ(g.GetConditionValue(), 3);
    EXPECT_EQ(h.GetConditionItem(), nullptr);
}

TEST_F(ParameterTest, SharingWithTheFirstGroupsItem)
{
    CParameter first;
    CParameter condition;
    first.ResetFlags();
    // Each of these clears one bit that the reset words have set, 0x4 in the write word and 0x100
    // in the read word. The copy can then be told from an item that merely kept its own reset
    // state.
    first.ClearWriteFlags(kWriteWithChanges);
    first.ClearReadFlags(kReadNotEvent);
    first.SetCondition(&condition, 4);
    first.SetFormatFlags(kTypeShared);

    CParameter item;
    item.ResetFlags();
    item.ShareAttributes(first);
    EXPECT_EQ(item.GetReadAccess(), CParamAccess::kReadAccessReset & ~0x100u);
    EXPECT_EQ(item.GetWriteAccess(), CParamAccess::kWriteAccessReset & ~0x4u);
    EXPECT_EQ(item.GetConditionItem(), &condition);
    EXPECT_EQ(item.GetConditionValue(), 4);
    EXPECT_TRUE(item.TestFormatFlags(kTypeShared));

    // The first-group item loses "written with the changes" when the shared word lacks it.
    CParameter keeper;
    keeper.ResetFlags();
    CParameter lacking;
    lacking.ResetFlags();
    lacking.ClearWriteFlags(kWriteWithChanges);
    // ShareAttributes works in both directions: it can also change the item passed to it, here by
    // clearing the bit in keeper.
    lacking.ShareAttributes(keeper);
    EXPECT_FALSE(keeper.TestWriteFlags(kWriteWithChanges));

    // A section heading, or an item without a write word, keeps its own words.
    CParameter heading;
    heading.ResetFlags();
    heading.SetFormatFlags(kTypeSectionHeading);
    heading.ShareAttributes(first);
    EXPECT_EQ(heading.GetWriteAccess(), CParamAccess::kWriteAccessReset);
    CParameter marker;
    // No ResetFlags here, so the write word is still 0, which is what makes ShareAttributes leave
    // the item alone. The 0x7 is an arbitrary pattern to recognise afterwards.
    marker.SetReadFlags(0x7);
    marker.ShareAttributes(first);
    EXPECT_EQ(marker.GetReadAccess(), 0x7u);
}

TEST_F(ParameterTest, TwinsReceiveValuesUpToTheFirstThatAgrees)
{
    CParameter a, b, c, z;
    for (CParameter* item : {&a, &b, &c, &z}) {
        item->ResetFlags();
        item->GetValueList().SetText(u"1\r\n2");
        item->GetDeviceValueList().SetText(u"1\r\n2");
    }
    // The links form the chain z, a, b, c, each item naming the one before and the one after.
    // Starting at b therefore has to reach a and z on one side and c on the other.
    z.SetTwins(std::nullopt, &a);
    a.SetTwins(&z, &b);
    b.SetTwins(&a, &c);
    c.SetTwins(&b, std::nullopt);
    // Leaves c without a write word, for the check that such an item receives the value but no
    // changed flag.
    c.ClearWriteFlags(0xFFFF);

    b.GetValueList().SetText(u"1\r\n5");
    b.SetWriteFlags(kWriteChanged);
    b.ClearReadFlags(kReadSynchronised);
    b.SetChoiceIndex(7);
    b.PropagateToLinked(1);
    for (CParameter* item : {&a, &z, &c}) {
        EXPECT_EQ(item->GetValueList().GetText(), u"1\r\n5");
        // Only the current value travels along the chain. The device list keeps what was last
        // read, so the twins now show the same difference as b.
        EXPECT_EQ(item->GetDeviceValueList().GetText(), u"1\r\n2");
        EXPECT_EQ(item->GetChoiceIndex(), 7);
        EXPECT_FALSE(item->TestReadFlags(kReadSynchronised));
    }
    EXPECT_TRUE(a.TestWriteFlags(kWriteChanged));
    EXPECT_TRUE(z.TestWriteFlags(kWriteChanged));
    EXPECT_FALSE(c.TestWriteFlags(kWriteChanged)) << "an item without a write word gets no changed flag";

    // The chain stops at a twin that already agrees.
    a.GetValueList().SetText(u"8");
    b.GetValueList().SetText(u"8");
    b.GetDeviceValueList().SetText(u"8");
    a.GetDeviceValueList().SetText(u"8");
    // With -1 the whole list is passed on, not one element: z goes from two values to the single
    // "8". On the other side b already agrees, so the walk stops there and c keeps its old values
    // although they differ.
    a.PropagateToLinked(-1);
    EXPECT_EQ(z.GetValueList().GetText(), u"8");
    EXPECT_EQ(c.GetValueList().GetText(), u"1\r\n5");

    // Links that lead round in a ring end where they began.
    CParameter p;
    CParameter q;
    p.SetTwins(&q, &q);
    q.SetTwins(&p, &p);
    p.GetValueList().SetText(u"x");
    p.PropagateToLinked(0);
    EXPECT_EQ(q.GetValueList().GetText(), u"x");
}

TEST_F(ParameterTest, MergedValuesKeepTheUsersChanges)
{
    // Element 1 was edited by the user, 7 against 2 from the device. Only a writable item without
    // overwrite keeps the 7, and then the device list keeps its 2 as well, so the element still
    // counts as changed.
    struct Case {
        const char* name;
        bool writable;
        bool overwrite;
        std::u16string current;
        std::u16string device;
    } const cases[] = {
        {"changed element kept", true, false, u"a\r\n7\r\nc$", u"a\r\n2\r\nc$"},
        {"overwrite", true, true, u"a\r\nb B\r\nc$", u"a\r\nb B\r\nc$"},
        {"not writable", false, false, u"a\r\nb B\r\nc$", u"a\r\nb B\r\nc$"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CParameter item;
        item.ResetFlags();
        if (c.writable)
            item.SetWriteFlags(kWriteWritable);
        item.GetValueList().SetText(u"1\r\n7\r\n3");
        item.GetDeviceValueList().SetText(u"1\r\n2\r\n3");
        // Tabs separate the fields. The quotes round a are removed, $20 is decoded to a blank and
        // a $ with no digits after it stays as it is.
        EXPECT_EQ(item.MergeValuesText(0, "\"a\"\tb$20B\tc$", c.overwrite), 3);
        EXPECT_EQ(item.GetValueList().GetText(), c.current);
        EXPECT_EQ(item.GetDeviceValueList().GetText(), c.device);
    }

    // Fields go on from the first element; elements that neither list holds yet are taken.
    CParameter item;
    item.SetWriteFlags(kWriteWritable);
    item.GetValueList().SetText(u"x");
    item.GetDeviceValueList().SetText(u"x");
    // The result is the index after the last element written, not the number of fields: two fields
    // from element 1 give 3.
    EXPECT_EQ(item.MergeValuesText(1, "\xc3\xa4\tz", false), 3);
    EXPECT_EQ(item.GetValueList().GetText(), u"x\r\n\u00e4\r\nz");
    EXPECT_EQ(item.GetDeviceValueList().GetText(), u"x\r\n\u00e4\r\nz");
    // Element 5 is in neither list, and a missing element counts as unchanged.
    EXPECT_TRUE(item.IsElementUnchanged(5));
    item.SetValue(0, u"y");
    EXPECT_FALSE(item.IsElementUnchanged(0));
    item.ClearWriteFlags(kWriteWritable);
    // The lists still differ at element 0, but without the writable flag a difference is not taken
    // for a user's change. This is why the merge overwrites items that are not writable.
    EXPECT_TRUE(item.IsElementUnchanged(0));
}

// Both conditions are needed: a new item without values is not an empty phasor until the flag is
// set, and a single value ends the state.
TEST_F(ParameterTest, AnEmptyPhasorHasThePhasorFlagAndNoValues)
{
    CParameter item;
    EXPECT_FALSE(item.IsEmptyPhasor());
    item.SetFormatFlags(kTypePhasor);
    EXPECT_TRUE(item.IsEmptyPhasor());
    item.SetValue(0, u"1");
    EXPECT_FALSE(item.IsEmptyPhasor());
}

} // namespace
