// Bit-list items: the catalogue of labels at the end of the list, entries that hold a label and
// span elements, editing them, and writing each entry as its label's number to the relay.

#include "GroupTestSupport.h"

#include "model/Parameter.h"

namespace {

// Separator ";", two heading rows, six entry elements and three labels; "Wide;3" spans three
// elements.
const std::vector<std::u16string> kList = {
    u";",          u"H1",       u"H2",         u"Trip A;x01", u"-;x02",        u";x03",
    u"Wide;3;x04", u";x05",     u"Trip;x06",   u"L0000:Trip", u"L0001:Trip A", u"L0002:Wide;3",
};

std::unique_ptr<CParameter> BitList(const std::vector<std::u16string>& elements = kList)
{
    auto item = std::make_unique<CParameter>();
    item->SetName("Bits");
    item->SetFormatFlags(kTypeBitList);
    for (size_t i = 0; i < elements.size(); ++i)
        item->SetValue(static_cast<int>(i), elements[i]);
    item->SetElementCount(static_cast<int32_t>(elements.size()));
    item->GetDeviceValueList().Assign(item->GetValueList());
    return item;
}

std::vector<std::u16string> Elements(const CParameter& item)
{
    std::vector<std::u16string> elements;
    for (int i = 0; i < item.GetElementCount(); ++i)
        elements.push_back(item.GetValue(i));
    return elements;
}

TEST(BitList, HeadersAreNumberedLabels)
{
    const std::pair<std::u16string, bool> cases[] = {
        {u"L0000:Trip", true}, {u"L12:x", true},    {u"L0001:", true},   {u"L-001:x", false},
        {u"L0001;x", false},   {u"Lxyz:x", false},  {u"Trip", false},    {u"", false},
    };
    for (const auto& [text, header] : cases) {
        SCOPED_TRACE(Utf16ToUtf8(text));
        EXPECT_EQ(BitList({u";", text})->IsBitListHeader(1), header);
    }
    const auto item = BitList();
    EXPECT_TRUE(item->HasBitListPrefix(5));
    EXPECT_FALSE(item->HasBitListPrefix(3));
    EXPECT_TRUE(item->IsClearedEntry(4));
    EXPECT_FALSE(item->IsClearedEntry(5));
    // Without a separator nothing continues an entry.
    EXPECT_FALSE(BitList({u"", u"H1", u"H2", u"x"})->HasBitListPrefix(3));
}

TEST(BitList, LabelsTheirSpansAndTheLastUsedEntry)
{
    const auto item = BitList();
    EXPECT_EQ(item->FormatBitLabel(1), u"Trip A");
    EXPECT_EQ(item->FormatBitLabel(2), u"Wide;3");
    EXPECT_EQ(item->FormatBitLabel(7), u"");
    EXPECT_EQ(item->GetHeaderSearchStart(), 9);
    EXPECT_EQ(item->BitLabelSpan(2), 3);
    EXPECT_EQ(item->BitLabelSpan(0), 0);
    EXPECT_EQ(item->LastUsedEntry(), 8);
    EXPECT_EQ(BitList({u";", u"H1", u"H2", u"-;x01", u"-;x02", u"L0000:Trip"})->LastUsedEntry(), 2);
}

TEST(BitList, AnEntryIsTheLabelItBeginsWithAsAWholeName)
{
    const auto item = BitList();
    const std::pair<std::u16string, int> cases[] = {
        // "Trip" begins the text of "Trip A" too; the whole name wins.
        {u"Trip A;x01", 2}, {u"Trip;x06", 1}, {u"Wide;3;x04", 3},
        {u"Tripod;x07", 0}, {u"Trip", 0},     {u"-;x02", 0},      {u";x05", 0},
    };
    for (const auto& [entry, number] : cases) {
        SCOPED_TRACE(Utf16ToUtf8(entry));
        EXPECT_EQ(item->ParseBitLabel(entry), number);
    }
}

TEST(BitList, SettingAndClearingEntriesWithTheirContinuations)
{
    // A label of span 3 makes the next two elements its continuations.
    auto item = BitList();
    item->EditBitListEntry(2, 3);
    EXPECT_EQ(Elements(*item), (std::vector<std::u16string>{u";", u"H1", u"H2", u"Wide;3;x01", u";x02", u";x03",
                                                            u"Wide;3;x04", u";x05", u"Trip;x06", u"L0000:Trip",
                                                            u"L0001:Trip A", u"L0002:Wide;3"}));
    // A label of one element clears what is left of the entry that was there.
    item = BitList();
    item->EditBitListEntry(0, 6);
    EXPECT_EQ(item->GetValue(6), u"Trip;x04");
    EXPECT_EQ(item->GetValue(7), u"-;x05");
    EXPECT_EQ(item->GetValue(8), u"Trip;x06");
    // Cleared: the entry and every continuation after it.
    item = BitList();
    item->EditBitListEntry(-1, 6);
    EXPECT_EQ(Elements(*item), (std::vector<std::u16string>{u";", u"H1", u"H2", u"Trip A;x01", u"-;x02", u";x03",
                                                            u"-;-;x04", u"-;x05", u"Trip;x06", u"L0000:Trip",
                                                            u"L0001:Trip A", u"L0002:Wide;3"}));
    // Headers, the separator and heading rows, and labels that do not exist change nothing.
    item = BitList();
    for (const auto& [label, element] : std::vector<std::pair<int, int>>{{1, 9}, {1, 0}, {1, 2}, {7, 3}, {-1, 11}, {1, 40}})
        item->EditBitListEntry(label, element);
    EXPECT_EQ(Elements(*item), kList);
}

class BitListThreads : public GroupTest {
protected:
    void Start(const std::string& range)
    {
        StartRelay(R"({"identity": ["ZOLT 815"], "prompt": "plain", "items": [
            {"name": "Bits", "access": "R OpW", "range": ")" + range + R"(", "values": ["0", "0", "0", "0", "0", "0"]}]})");
        relay->Transcript().Clear();
    }
};

TEST_F(BitListThreads, EachEntryIsWrittenAsItsLabelsNumber)
{
    Start("RANGE 0 9");
    const auto item = BitList();
    EXPECT_TRUE(item->WriteBitList(&port, &dlg, true));
    EXPECT_EQ(Commands(), (std::vector<std::string>{"s Bits[0]=2", "s Bits[1]=0", "s Bits[2]=0", "s Bits[3]=3",
                                                    "s Bits[4]=0", "s Bits[5]=1"}));
    EXPECT_TRUE(Contains(Log(), "...[3/11]"));

    // Only what changed; the labels are never written, even when they differ.
    relay->Transcript().Clear();
    item->SetValue(8, u"Trip A;x06");
    item->SetValue(11, u"L0002:Other");
    EXPECT_TRUE(item->WriteBitList(&port, &dlg, false));
    EXPECT_EQ(Commands(), (std::vector<std::string>{"s Bits[5]=2"}));
    EXPECT_EQ(item->GetDeviceValue(8), u"Trip A;x06");
    EXPECT_EQ(item->GetDeviceValue(11), u"L0002:Wide;3");

    // Three elements hold no entry.
    relay->Transcript().Clear();
    EXPECT_TRUE(BitList({u";", u"H1", u"H2"})->WriteBitList(&port, &dlg, true));
    EXPECT_TRUE(Commands().empty());
}

TEST_F(BitListThreads, ARefusedEntryIsMarkedAndASilentDeviceFails)
{
    Start("RANGE 0 2");
    const auto item = BitList();
    EXPECT_TRUE(item->WriteBitList(&port, &dlg, true));
    EXPECT_EQ(relay->Value("Bits", 5), "1");
    EXPECT_EQ(item->GetValue(6), u"ERROR Wide;3;x04");
    dlg.AddErrorSummary();
    EXPECT_TRUE(Contains(Log(), "ERROR [1] = \"s Bits[6]=Wide;3;x04\" FAILED"));

    QuickTimeouts();
    relay->Faults().OnCommand(relay->Transcript().CommandCount() + 1, {.kind = sim::FaultKind::Silence}, 1000);
    EXPECT_FALSE(BitList()->WriteBitList(&port, &dlg, true));
}

} // namespace
