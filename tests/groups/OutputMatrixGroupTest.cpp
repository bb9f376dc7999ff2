// The output matrix without a relay: the element map by LENGTH, the output kinds, the logic
// editor's connection services, the visible rows and the frame's clearing.

#include "groups/OutputMatrixGroup.h"

#include "../model/PageFixtures.h"

#include "model/Device.h"

#include <gtest/gtest.h>

namespace {

// Turns numbers into the text of a value list, one element per line.
std::string Values(const std::vector<int>& values)
{
    std::vector<std::string> lines;
    for (int v : values)
        lines.push_back(std::to_string(v));
    return ValueLines(lines);
}

// The description drops the first four characters of the name: "OMC_Start1" becomes "Signal
// Start1", so a name needs at least four. LENGTH and the element count both follow the number of
// values, because LENGTH decides which elements a row has.
CParameter& AddConnectionRow(CParamGroup& group, const std::string& name, const std::vector<int>& values)
{
    CParameter& row = AddRow(group, name, "Signal " + name.substr(4), Values(values));
    row.SetLength(static_cast<int32_t>(values.size()));
    row.SetElementCount(static_cast<int32_t>(values.size()));
    return row;
}

// A type-4 group: masks (relays 1-3 and LEDs 1-2 in use, one flexible relay), the output list
// T1 T2 T3 T4 | L1 L2 | F1 | - | V1 (V1 without a description), a column list, and rows of
// `elements` elements with a marker among them.
struct MatrixFixture {
    // Owns the group; the pointer below stays valid only as long as this device.
    CDevice device;
    COutputMatrixGroup* matrix = nullptr;

    // Needs at least 8 elements, since element 7 is written whatever the size. Element 10 is
    // filled only in longer rows.
    explicit MatrixFixture(int elements)
    {
        auto group = std::make_unique<COutputMatrixGroup>();
        group->SetName("OutputMatrix");
        AddRow(*group, "MatrixInfo", "", "1");
        // One mask per kind, in the order of the output list: 7 puts T1 to T3 in use and leaves T4
        // out, 3 covers L1 and L2, 1 covers F1, 0 goes with the empty kind and the last 1 covers
        // V1.
        CParameter& masks = AddRow(*group, "MatrixMasks", "", Values({7, 3, 1, 0, 1}));
        masks.SetLength(5);
        // Each "1" ends a kind. The two in a row after F1 leave the fourth kind empty, which makes
        // V1 the fifth.
        AddRow(*group, "MatrixOutputs", "", "T1\r\nT2\r\nT3\r\nT4\r\n1\r\nL1\r\nL2\r\n1\r\nF1\r\n1\r\n1\r\nV1");
        AddRow(*group, "MatrixColumns", "", "C1\r\nC2");
        std::vector<int> first(static_cast<std::size_t>(elements), 0);
        // Bits 0 and 2 of the relay word: T1 and T3 are connected. Element 7 belongs to the
        // searches of the logic editor and does not count as an output connection.
        first[1] = 0x5;
        first[7] = 0x4;
        AddConnectionRow(*group, "OMC_Start1", first);
        // A marker between the connection rows. The lists expected below never contain it, so
        // searching, filtering and clearing have to step over it.
        AddRow(*group, "12", "", "");
        std::vector<int> second(static_cast<std::size_t>(elements), 0);
        // Bit 1 of the LED word, so L2 is connected; element 3 latches T1.
        second[0] = 0x2;
        second[3] = 0x1;
        second[7] = 0x5;
        // The upper half of the 32-bit word whose lower half is element 7: 2 here stands for mask
        // 0x20000.
        if (elements > 10)
            second[10] = 0x2;
        AddConnectionRow(*group, "OMC_Trip1", second);
        // All zero: the row that a filtered list drops and that the bit tests start from.
        AddConnectionRow(*group, "OMC_Trip2", std::vector<int>(static_cast<std::size_t>(elements), 0));
        matrix = static_cast<COutputMatrixGroup*>(device.AddGroup(std::move(group)));
        auto outputs = std::make_unique<CSubGroup>();
        // Same names and order as the output item above, as an output's kind depends on its place
        // among the separators. Separators and V1 get no description, which the listing test
        // relies on.
        for (const char* name : {"T1", "T2", "T3", "T4", "1", "L1", "L2", "1", "F1", "1", "1", "V1"}) {
            const std::string text = name[0] == '1' || name[0] == 'V' ? "" : std::string("Output ") + name;
            AddRow(*outputs, name, text, "0");
        }
        matrix->SetOutputList(std::move(outputs));
    }

    // For names known to exist: an unknown one gives a null pointer, which is dereferenced here.
    CParameter& Row(const std::string& name) { return *matrix->FindRowByName(name); }
    CParameter& Output(const std::string& name) { return *matrix->GetOutputList()->FindParam(name); }
};

// Keeps the order, so comparing names also checks the order of the rows or outputs.
std::vector<std::string> NamesOf(const std::vector<CParameter*>& items)
{
    std::vector<std::string> names;
    for (const CParameter* item : items)
        names.push_back(item->GetName());
    return names;
}

using Names = std::vector<std::string>;

} // namespace

// An element exists when its number is below LENGTH. At 12 the flexible relays have their
// connected element 11 but not the latched element 12.
TEST(OutputMatrixKinds, ElementsExistByTheRowsLength)
{
    // Per LENGTH, the elements of each kind's pair that a row holds; a latched element at the
    // row's own LENGTH lies past its end and does not exist.
    const struct {
        int32_t length;
        std::vector<int> present;
        std::vector<int> absent;
    } cases[] = {
        {10, {0, 1, 2, 3, 7, 9}, {10, 11, 12, 14, 15, 17, 18}},
        {11, {0, 1, 2, 3, 10}, {11, 12, 14, 15, 17, 18}},
        {12, {11}, {12, 14, 15, 17, 18}},
        {16, {11, 12, 14, 15}, {16, 17, 18}},
        {18, {11, 12, 14, 15, 17}, {18}},
        {19, {17, 18}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        for (int element : c.present)
            EXPECT_TRUE(MatrixElementPresent(element, c.length)) << element;
        for (int element : c.absent)
            EXPECT_FALSE(MatrixElementPresent(element, c.length)) << element;
    }
    // The connected element alone decides: LENGTH 12 is enough although the latched element is
    // still absent.
    EXPECT_FALSE(MatrixKindPresent(kKindFlexRelay, 11));
    EXPECT_TRUE(MatrixKindPresent(kKindFlexRelay, 12));
    // Only the connected element of a pair leads to its kind; element 3 is the latched one of the
    // relays and gives nothing.
    EXPECT_EQ(KindOfConnectedElement(14), kKind8xxRelay);
    EXPECT_EQ(KindOfConnectedElement(3), std::nullopt);
}

TEST(OutputMatrixKinds, OutputsTakeTheirKindIndexAndUseFromTheMasks)
{
    // Rows of 10 elements have no room for flexible relays, yet F1 gets its kind and counts as in
    // use: both come from the list and the masks, not from the rows.
    MatrixFixture f(10);
    const struct {
        const char* name;
        const char* kind;
        int index;
        bool inUse;
    } cases[] = {
        {"T1", "RELAY", 0, true}, {"T3", "RELAY", 2, true},  {"T4", "RELAY", 3, false},
        {"L2", "LED", 1, true},   {"F1", "FLEXRELAY", 0, true}, {"V1", "VO20VO7", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The index counts within the kind and is also the bit in its mask. T4 has index 3, and
        // bit 3 of mask 7 is clear.
        const MatrixItemState& state = f.Output(c.name).Matrix();
        EXPECT_EQ(state.kindName, c.kind);
        EXPECT_EQ(state.kindIndex, c.index);
        EXPECT_EQ(state.Has(MatrixItemState::kInUse), c.inUse);
    }
    // The separators (an empty run of kind 3 between two of them) belong to no kind.
    for (const auto& item : f.matrix->GetOutputList()->Items()) {
        // The separators share one name, so a search by name could not reach each of them; the
        // loop does.
        if (item->GetName() == "1") {
            EXPECT_TRUE(item->Matrix().kindName.empty());
            EXPECT_FALSE(item->Matrix().Has(MatrixItemState::kInUse));
        }
    }
    // An output list named "...[1]" holds the LED mask in its element 0.
    f.matrix->GetParam(COutputMatrixGroup::kOutputListItem)->SetName("MatrixOutputs[1]");
    // Element 0 of that item still holds "T1", which is no number and reads as 0. Once it holds 2,
    // the mask is 2, whatever the masks item says.
    EXPECT_EQ(f.matrix->KindMask(kKindLed), 0);
    f.matrix->GetParam(COutputMatrixGroup::kOutputListItem)->SetValue(0, u"2");
    EXPECT_EQ(f.matrix->KindMask(kKindLed), 2);
}

// A row is found when it has all bits of the mask, which is why mask 0 finds every connection row.
// For 0x20000 the upper half, 2, is looked up in element 10, where only OMC_Trip1 holds it.
TEST(OutputMatrixLogicServices, RowsFoundByBits)
{
    const struct {
        int elements;
        int element;
        uint32_t mask;
        Names found;
    } cases[] = {
        {10, 7, 0x4, {"OMC_Start1", "OMC_Trip1"}},
        {10, 7, 0x1, {"OMC_Trip1"}},
        // Only the low 16 bits of a smaller mask count.
        {10, 7, 0x0, {"OMC_Start1", "OMC_Trip1", "OMC_Trip2"}},
        // A mask of 0x10000 or more searches element 10, which 10-element rows do not have.
        {10, 7, 0x20000, {}},
        {12, 7, 0x20000, {"OMC_Trip1"}},
        {12, 7, 0x10000, {}},
        {10, 1, 0x5, {"OMC_Start1"}},
        {10, 0, 0x0, {"OMC_Start1", "OMC_Trip1", "OMC_Trip2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.elements << " elements, element " << c.element << " mask " << c.mask);
        MatrixFixture f(c.elements);
        // Element 10 exists only in rows of more than 10 elements, and it is what widens the word
        // to 32 bits.
        EXPECT_EQ(f.matrix->GetConnectionWordBits(), c.elements > 10 ? 32 : 16);
        std::vector<CParameter*> rows;
        EXPECT_EQ(f.matrix->FindRowsWithBits(rows, c.element, c.mask), static_cast<int>(c.found.size()));
        EXPECT_EQ(NamesOf(rows), c.found);
    }
}

// Mask 0x30001 splits into 1 for element 7 and 3 for element 10. Where rows have no element 10,
// the upper half is dropped.
TEST(OutputMatrixLogicServices, BitsSetAndClearedInRowsAndTheirTwins)
{
    const struct {
        const char* what;
        int elements;
        bool set;
        int element;
        uint32_t mask;
        int low;      // element 7 of OMC_Trip2 afterwards
        int high;     // element 10 (0 when absent)
        bool twinUpdated;
    } cases[] = {
        {"high and low half with 32-bit words", 12, true, 7, 0x30001, 0x1, 0x3, true},
        {"the high half dropped with 16-bit words", 10, true, 7, 0x30001, 0x1, 0, true},
        {"a low mask", 12, true, 7, 0x8, 0x8, 0, true},
        {"cleared, twins left alone", 12, false, 7, 0xFFFFFFFF, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MatrixFixture f(c.elements);
        CParameter& row = f.Row("OMC_Trip2");
        // Clearing needs bits to remove, so both halves start filled.
        if (!c.set) {
            row.SetValueInt(7, 0x9);
            if (c.elements > 10)
                row.SetValueInt(10, 0x7);
        }
        // The row starts equal to its device values, so the changed mark checked below comes from
        // the call.
        row.GetDeviceValueList().Assign(row.GetValueList());
        // A twin in another group (the logic's output item of the same name).
        CParamGroup logic;
        CParameter& twin = AddConnectionRow(logic, "OMC_Trip2", std::vector<int>(static_cast<std::size_t>(c.elements), 0));
        // The twin starts with the row's value. In the clearing case that is 9, so a twin left
        // alone differs from the row's 0 and can be told from an updated one.
        twin.SetValue(7, row.GetValue(7));
        // The link is made on both sides, the row naming its twin and the twin naming the row.
        row.SetTwins(std::nullopt, &twin);
        twin.SetTwins(&row, std::nullopt);

        const int count = c.set ? f.matrix->SetBitsInRows({&row}, c.element, c.mask)
                                : f.matrix->ClearBitsInRows({&row}, c.element, c.mask);
        EXPECT_EQ(count, 1);
        EXPECT_EQ(row.GetValueInt(7), c.low);
        EXPECT_EQ(row.GetValueInt(10), c.high);
        // Guards against a write to element 10 that would lengthen a 10-element row.
        if (c.elements <= 10) {
            EXPECT_EQ(row.GetValueList().CountLines(), c.elements);
        }
        EXPECT_TRUE(row.TestWriteFlags(kWriteChanged));
        EXPECT_FALSE(row.TestReadFlags(kReadSynchronised));
        EXPECT_EQ(twin.GetValueInt(7) == c.low, c.twinUpdated);
    }
}

TEST(OutputMatrixLogicServices, OutputsListedAndConnectionsSetAndRead)
{
    // With 12 elements the rows can hold a connection to F1, in element 11.
    MatrixFixture f(12);
    std::vector<CParameter*> outputs;
    // An output is listed when in use or without a description (T4 is neither), with the
    // named-only flag when it has one; a separator never is.
    ASSERT_TRUE(f.matrix->ListOutputs(outputs, false));
    EXPECT_EQ(NamesOf(outputs), (Names{"T1", "T2", "T3", "L1", "L2", "F1", "V1"}));
    // Here the description decides and not the mask: T4 joins although not in use, and V1 drops
    // out.
    ASSERT_TRUE(f.matrix->ListOutputs(outputs, true));
    EXPECT_EQ(NamesOf(outputs), (Names{"T1", "T2", "T3", "T4", "L1", "L2", "F1"}));

    CParameter& row = f.Row("OMC_Trip1");
    // Latched LED bits, and element 3 already latches T1. Setting new connections has to remove
    // both.
    row.SetValueInt(2, 0x3);
    row.SetValueInt(11, 0x0);
    CParamGroup logic;
    CParameter& twin = AddConnectionRow(logic, "OMC_Trip1", std::vector<int>(12, 0));
    row.SetTwins(std::nullopt, &twin);
    twin.SetTwins(&row, std::nullopt);
    // The logic's own item of the row's name: the matrix's row follows it.
    f.matrix->SetRowConnections(twin, {&f.Output("T2"), &f.Output("L1"), &f.Output("F1")});
    // T2 is bit 1 of element 1, L1 bit 0 of element 0 and F1 bit 0 of element 11. The earlier 2 in
    // element 0, for L2, is gone: the given outputs replace the old ones.
    for (CParameter* item : {&row, &twin}) {
        EXPECT_EQ(item->GetValueInt(1), 0x2);
        EXPECT_EQ(item->GetValueInt(0), 0x1);
        EXPECT_EQ(item->GetValueInt(11), 0x1);
        EXPECT_EQ(item->GetValueInt(2), 0);
        EXPECT_EQ(item->GetValueInt(3), 0);
        // Element 12 lies past a 12-element row: never written.
        EXPECT_EQ(item->GetValueList().CountLines(), 12);
        EXPECT_TRUE(item->TestWriteFlags(kWriteChanged));
    }
    std::vector<CParameter*> connected;
    f.matrix->GetRowConnections(twin, connected);
    EXPECT_EQ(NamesOf(connected), (Names{"T2", "L1", "F1"}));
    CParameter stranger;
    stranger.SetName("OMC_Nowhere");
    // The vector still holds the three outputs from before, so an unknown row must empty it and
    // not merely add nothing.
    f.matrix->GetRowConnections(stranger, connected);
    EXPECT_TRUE(connected.empty());
    // A name has to match whole; the start of OMC_Trip1 is not enough.
    EXPECT_EQ(f.matrix->FindRowByName("OMC_Trip"), nullptr);

    COutputMatrixGroup empty;
    EXPECT_FALSE(empty.ListOutputs(outputs, false));
}

TEST(OutputMatrixRows, VisibleRowsFilteredByPage)
{
    MatrixFixture f(10);
    // Element 5 belongs to the page of type 5, so this row passes the filter there but not on page
    // 4, where it has no connection.
    f.Row("OMC_Trip2").SetValueInt(5, 0x10);
    const struct {
        int32_t page;
        bool filter;
        Names rows;
    } cases[] = {
        {4, false, {"OMC_Start1", "OMC_Trip1", "OMC_Trip2"}},
        {4, true, {"OMC_Start1", "OMC_Trip1"}},
        {5, true, {"OMC_Trip2"}},
        {16, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << c.page << (c.filter ? " filtered" : ""));
        EXPECT_EQ(NamesOf(f.matrix->BuildRows(&f.device, c.filter, c.page)), c.rows);
    }
    PageViewState view;
    EXPECT_EQ(f.matrix->GetPrintPageCount(view), 1);
    // The factor 2 agrees with the two rows that the filter leaves on page 4; the height comes to
    // 186.
    EXPECT_EQ(view.pageHeight, 2 * 23 + 140);

    // A page of type 5 works through the device's type-4 group.
    auto page = std::make_unique<COutputMatrixGroup>();
    // Set before the group joins the device, so that it is never there as a second type-4 group.
    page->SetGroupType(COutputMatrixGroup::kBitsPageType);
    auto* bits = static_cast<COutputMatrixGroup*>(f.device.AddGroup(std::move(page)));
    EXPECT_EQ(bits->MatrixGroup(), f.matrix);
    EXPECT_EQ(NamesOf(bits->BuildRows(&f.device, true, 5)), (Names{"OMC_Trip2"}));
}

// All elements are filled first, so the test shows both what clearing removes and what it must
// leave.
TEST(OutputMatrixRows, ClearingTakesEveryKindTheRowHolds)
{
    for (const int elements : {10, 12, 18}) {
        SCOPED_TRACE(elements);
        MatrixFixture f(elements);
        for (CParameter* row : f.matrix->BuildRows(&f.device, false, 4)) {
            for (int e = 0; e < elements; ++e)
                row->SetValueInt(e, 0x3);
            // Without this the fill itself would be an unsaved change, and the changed mark below
            // would prove nothing.
            row->GetDeviceValueList().Assign(row->GetValueList());
        }
        EXPECT_EQ(f.matrix->ClearMatrixConnections(), 3);
        for (CParameter* row : f.matrix->BuildRows(&f.device, false, 4)) {
            for (int e = 0; e < elements; ++e) {
                // The connected and latched elements of the output kinds. The others, such as 5
                // for the bit page or 7 and 10 for the logic, keep their 3. Rows of 18 elements
                // end at 17, so there a connected element is cleared without a latched partner.
                const bool pair = e <= 3 || e == 11 || e == 12 || e == 14 || e == 15 || e == 17 || e == 18;
                EXPECT_EQ(row->GetValueInt(e), pair ? 0 : 0x3) << e;
            }
            // Clearing must not write past the row: with 12 elements, a zero put into element 12
            // would add a line.
            EXPECT_EQ(row->GetValueList().CountLines(), elements);
            EXPECT_TRUE(row->TestWriteFlags(kWriteChanged));
        }
        // The elements left at 3 do not count as connections on page 4, so no row passes the
        // filter.
        EXPECT_TRUE(f.matrix->BuildRows(&f.device, true, 4).empty());
    }
}
