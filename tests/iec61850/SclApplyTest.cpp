// The configuration's rules that need no relay: the item setters, the MAC column search, the
// sources of an input and the external-reference file and its lines.
#include "iec61850/SclConfigurator.h"

#include "FakeHost.h"
#include "Gunzip.h"
#include "TempFolder.h"

#include "common/Utf8.h"
#include "model/Device.h"
#include "model/ParamAccess.h"
#include "model/ParamGroup.h"
#include "model/Parameter.h"

#include <gtest/gtest.h>

#include <QDir>

#include <fstream>

namespace {

// Builds an item as it looks after a read: values in place, element count set and marked
// synchronised. The setters under test must clear that mark on a change, so it has to be there at
// the start.
std::unique_ptr<CParameter> Item(const std::string& name, const std::string& format, std::vector<std::u16string> values)
{
    auto item = std::make_unique<CParameter>();
    item->SetName(name);
    // The keyword is the format's first word, "RANGE" for "RANGE 0 100". A format without a space,
    // such as "STRING", is taken whole, because find gives npos then.
    item->SetTypeKeyword(format.substr(0, format.find(' ')));
    item->GetFormatText().SetText(Utf8ToUtf16(format));
    for (size_t i = 0; i < values.size(); ++i)
        item->SetValue(static_cast<int>(i), values[i]);
    item->SetElementCount(static_cast<int32_t>(values.size()));
    item->SetReadFlags(kReadSynchronised);
    return item;
}

// A plain group filled by the test, as a read fills it.
struct FilledGroup : CParamGroup {
    using CParamGroup::AppendItem;
};

// Puts the items into one group, which the device then owns. The tests look them up by name
// through the device, so the group's own name does not matter.
std::unique_ptr<CDevice> Device(std::vector<std::unique_ptr<CParameter>> items)
{
    auto device = std::make_unique<CDevice>();
    auto group = std::make_unique<FilledGroup>();
    group->SetName("G");
    for (auto& item : items)
        group->AppendItem(std::move(item));
    device->AddGroup(std::move(group));
    return device;
}

} // namespace

TEST(SclApply, SettersChangeAndMarkOnlyWhatTheDeviceCanHold)
{
    // One row for one setter call. `number` is the value itself for 'i' and the position in the
    // ENUM list for 'e'; `element` is used by all three kinds.
    struct Case {
        const char* what;
        char kind;  // 't' text, 'i' number, 'e' choice
        std::string name;
        std::u16string text;
        int number;
        int element;
        int result;
        std::u16string value;  // element afterwards
        bool marked;
    };
    // A value the item already has counts as success, 0, but must not mark it, or the next write
    // would send it needlessly. Refusals give -1 and leave the old value. N has the elements 0 to
    // 2, so element 3 is past the end and reads as empty; E has the choices 0 and 1, so 2 is
    // refused.
    const Case cases[] = {
        {"new text", 't', "T", u"new", 0, 0, 0, u"new", true},
        {"same text", 't', "T", u"old", 0, 0, 0, u"old", false},
        {"empty text", 't', "T", u"", 0, 0, -1, u"old", false},
        {"line end", 't', "T", u"a\r\nb", 0, 0, -1, u"old", false},
        {"missing item", 't', "Nope", u"x", 0, 0, -1, u"", false},
        {"number", 'i', "N", u"", 7, 2, 0, u"7", true},
        {"same number", 'i', "N", u"", 3, 1, 0, u"3", false},
        {"past the elements", 'i', "N", u"", 7, 3, -1, u"", false},
        {"choice", 'e', "E", u"", 1, 0, 0, u"Yes", true},
        {"same choice", 'e', "E", u"", 0, 0, 0, u"No", false},
        {"no such choice", 'e', "E", u"", 2, 0, -1, u"No", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh device, since the change marks of one case would otherwise show
        // up in the next.
        std::vector<std::unique_ptr<CParameter>> items;
        items.push_back(Item("T", "STRING", {u"old"}));
        items.push_back(Item("N", "RANGE 0 100", {u"2", u"3", u"4"}));
        items.push_back(Item("E", "ENUM No Yes", {u"No"}));
        const auto device = Device(std::move(items));
        CSclConfigurator scl(device.get());
        // The setters take an item name in two pieces. The test leaves the second piece empty for
        // text and number and the first piece empty for the choice, so both ways of composing a
        // name are used.
        const int result = c.kind == 't'   ? scl.SetParamText(c.name, {}, c.text, c.element)
                           : c.kind == 'i' ? scl.SetParamInt(c.name.substr(0, 1), c.name.substr(1), c.number, c.element)
                                           : scl.SetParamEnum({}, c.name, c.number, c.element);
        EXPECT_EQ(result, c.result);
        const CParameter* item = device->FindParam(c.name);
        // For the unknown name the result is all there is to check, as no item may have appeared
        // under it.
        if (item == nullptr)
            continue;
        EXPECT_EQ(item->GetValue(c.element), c.value);
        // Setting one element must not shorten or lengthen the item, even when the call names an
        // element past the end.
        EXPECT_EQ(item->GetElementCount(), c.name == "N" ? 3 : 1);
        // A change does two things together: it sets the write mark and takes away the
        // synchronised mark. Both are compared with `marked`, so an item with just one of them
        // done fails.
        EXPECT_EQ((item->GetWriteAccess() & kWriteChanged) != 0, c.marked);
        EXPECT_EQ((item->GetReadAccess() & kReadSynchronised) == 0, c.marked);
    }
}

// The configurator reads the relay's abilities from the items it has. The row counts are element
// counts, 16 and 8, while the number of MAC columns is the number of choices in the ENUM format,
// 3, although that item has 16 elements too.
TEST(SclApply, TheDeviceTellsItsRowsAndMacColumns)
{
    std::vector<std::unique_ptr<CParameter>> items;
    items.push_back(Item("GOOSE_SUB_IU_COL", "ENUM No Yes", std::vector<std::u16string>(16, u"No")));
    items.push_back(Item("GOOSE_ASUB_IU_COL", "ENUM No Yes", std::vector<std::u16string>(8, u"No")));
    items.push_back(Item("GOOSE_SUB_MAC_COL", "ENUM M1 M2 M3", std::vector<std::u16string>(16, u"M1")));
    items.push_back(Item("GOOSE_GCB1_GOIDV", "STRING", {u"x"}));
    const auto device = Device(std::move(items));
    const CSclConfigurator full(device.get());
    EXPECT_EQ(full.NiCount(), 16);
    EXPECT_EQ(full.AniCount(), 8);
    EXPECT_EQ(full.MacColumns(), 3);
    EXPECT_TRUE(full.GoIdVNames());

    // Without the items there are no rows, but one MAC column is still assumed.
    const auto bare = Device({});
    const CSclConfigurator none(bare.get());
    EXPECT_EQ(none.NiCount(), 0);
    EXPECT_EQ(none.AniCount(), 0);
    EXPECT_EQ(none.MacColumns(), 1);
    EXPECT_FALSE(none.GoIdVNames());
}

TEST(SclApply, TheMacColumnsCoverEveryInputWithAsFewSearchesAsTheyNeed)
{
    using Mask = std::set<int>;
    // A mask is the set of inputs that one MAC can supply. `slots` has one entry for each column:
    // the index of the mask chosen for it, or -1 if the column stays unused.
    struct Case {
        const char* what;
        int columns;
        std::vector<Mask> masks;
        bool found;
        std::vector<int> slots;
    };
    // In the case with the last candidate, mask 3 covers 0, 1 and 2 by itself, so the second
    // column stays at -1. In the last case three separate inputs would need three columns and
    // there are two.
    const Case cases[] = {
        {"nothing to cover", 2, {}, true, {-1, -1}},
        {"as many as columns", 2, {{0}, {1}}, true, {0, 1}},
        {"one covers all", 1, {{0}, {0, 1}}, true, {1}},
        // A = {0}, B = {1}, C = {0, 2}: A with B or C does not cover, B with C does.
        {"search", 2, {{0}, {1}, {0, 2}}, true, {1, 2}},
        {"the last is a candidate too", 2, {{0}, {1}, {2}, {0, 1, 2}}, true, {3, -1}},
        {"too many", 2, {{0}, {1}, {2}}, false, {-1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The target is the union of the masks, so every input that has a source at all must be
        // covered.
        Mask target;
        for (const Mask& m : c.masks)
            target.insert(m.begin(), m.end());
        std::vector<int> slots(static_cast<size_t>(c.columns), -1);
        EXPECT_EQ(CSclConfigurator::FindMaskCover(1, c.columns, 0, target, {}, c.masks, slots), c.found);
        // The slots are compared after a success only; what a failed search leaves in them is not
        // part of the rule.
        if (c.found) {
            EXPECT_EQ(slots, c.slots);
        }
    }
}

// The digits after the equals sign are the line number in hex, at least two digits, followed by 16
// file bytes. There are size / 16 + 1 lines, so 32 bytes make two full lines and a third that is
// nothing but filler, and an empty file still makes one line.
TEST(SclApply, FileLinesCarrySixteenBytesAndEndInFiller)
{
    struct Case {
        size_t size;
        size_t lines;
        std::string last;
    };
    const Case cases[] = {
        {0, 1, "s extrefiid=0000000000000000000000000000000000"},
        {17, 2, "s extrefiid=0111000000000000000000000000000000"},
        {32, 3, "s extrefiid=0200000000000000000000000000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        std::vector<uint8_t> file(c.size);
        // The bytes count up from 1, which makes a position visible in the text: the 17th byte is
        // 0x11 and follows the line number 01 in the second case.
        for (size_t i = 0; i < c.size; ++i)
            file[i] = static_cast<uint8_t>(i + 1);
        const std::vector<std::string> lines = CSclConfigurator::ExtRefLines(file);
        ASSERT_EQ(lines.size(), c.lines);
        EXPECT_EQ(lines.back(), c.last);
        if (c.size >= 16) {
            EXPECT_EQ(lines[0], "s extrefiid=000102030405060708090a0b0c0d0e0f10");
        }
    }
    // Past line 255 the number takes more digits.
    const std::vector<std::string> big = CSclConfigurator::ExtRefLines(std::vector<uint8_t>(16 * 256, 0xAB));
    EXPECT_EQ(big.back(), "s extrefiid=10000000000000000000000000000000000");
}

class SclApplyFile : public ::testing::Test {
protected:
    // Wraps the inputs in the smallest relay file, parses it from disk and gives the relay's one
    // logical device, or null if the parse failed. The pointer leads into `m_scl`, so it must not
    // be kept beyond it.
    SclLDevice* Parse(const std::string& inputs, const std::string& publishers = {})
    {
        const std::string text = "<SCL><IED name=\"R\" manufacturer=\"ZOLT Ltd.\"><AccessPoint name=\"A\"><Server>"
                                 "<LDevice inst=\"LD0\"><LN lnClass=\"GGIO\" inst=\"1\"><Inputs>" + inputs +
                                 "</Inputs></LN></LDevice></Server></AccessPoint></IED>" + publishers + "</SCL>";
        const QString path = m_temp.File("in.scd");
        std::ofstream(path.toStdString(), std::ios::binary) << text;
        if (m_scl.ParseFile(path.toStdString()) != 0 || m_scl.Ieds().empty())
            return nullptr;
        // The indexes need no check of their own, because the text above contains one access point
        // and one logical device whatever the caller passes.
        return &m_scl.Ieds()[0]->accessPoints[0].lDevices[0];
    }

    TempFolder m_temp;
    // No device is needed here: parsing, finding sources and building the file work on the SCL
    // tree alone.
    CSclConfigurator m_scl{nullptr};
};

TEST_F(SclApplyFile, AnInputWithoutPublisherTakesItsSourceFromItsAddress)
{
    // The address fields are separated by colons: the row name, MAC, APPID, configuration revision
    // and dataset index. The first input has a further field "x", which is passed over, and its
    // bit comes from the desc "Bit4". The last input has a row name and nothing else, so no source
    // can be made of it.
    SclLDevice* ld = Parse("<ExtRef intAddr=\"NI3:01-0C-CD-01-00-05:0005:2:7:x\" desc=\"Bit4\"/>"
                           "<ExtRef iedName=\"GONE\" intAddr=\"NI4:01-0C-CD-01-00-06:0006:3:1\" desc=\"Status\"/>"
                           "<ExtRef iedName=\"R\" doName=\"X\" intAddr=\"NI5:01-0C-CD-01-00-07:0007:1:1\"/>"
                           "<ExtRef intAddr=\"NI6\"/>");
    ASSERT_NE(ld, nullptr);
    ASSERT_EQ(ld->extRefs.size(), 4u);
    const std::vector<SclGooseSource> first = m_scl.ResolveExtRef(ld->extRefs[0]);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].macAddress, u"01-0C-CD-01-00-05");
    EXPECT_EQ(first[0].appId, u"0005");
    EXPECT_EQ(first[0].confRev, 2);
    EXPECT_EQ(first[0].datasetIndex, 7);
    EXPECT_EQ(first[0].bitIndex, 4);
    EXPECT_TRUE(first[0].valid);
    // A publisher the file lacks: the address tells; a desc that is no bit gives bit 0.
    const std::vector<SclGooseSource> second = m_scl.ResolveExtRef(ld->extRefs[1]);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].macAddress, u"01-0C-CD-01-00-06");
    EXPECT_EQ(second[0].bitIndex, 0);
    // A publisher of the file that sends no such point: no source, whatever the address says.
    EXPECT_TRUE(m_scl.ResolveExtRef(ld->extRefs[2]).empty());
    EXPECT_TRUE(m_scl.ResolveExtRef(ld->extRefs[3]).empty());
}

TEST_F(SclApplyFile, ThePublishersDatasetGivesEverySourceOnce)
{
    // Dataset "d" appears twice. In the first one the entries 0 and 2 name the same point and
    // entry 1 another, lnInst 2. The control "nogse" refers to the same dataset but has no entry
    // in the communication section.
    const std::string publishers =
        "<IED name=\"P\"><AccessPoint name=\"A\"><Server><LDevice inst=\"L\"><LN0 lnClass=\"LLN0\" inst=\"\">"
        "<DataSet name=\"d\"><FCDA ldInst=\"L\" lnClass=\"GGIO\" lnInst=\"1\" doName=\"Ind\" daName=\"stVal\"/>"
        "<FCDA ldInst=\"L\" lnClass=\"GGIO\" lnInst=\"2\" doName=\"Ind\" daName=\"stVal\"/>"
        "<FCDA ldInst=\"L\" lnClass=\"GGIO\" lnInst=\"1\" doName=\"Ind\" daName=\"stVal\"/></DataSet>"
        "<DataSet name=\"d\"><FCDA ldInst=\"L\" lnClass=\"GGIO\" lnInst=\"1\" doName=\"Ind\" daName=\"stVal\"/></DataSet>"
        "<GSEControl name=\"g\" datSet=\"d\" confRev=\"5\"/><GSEControl name=\"nogse\" datSet=\"d\"/>"
        "</LN0></LDevice></Server></AccessPoint></IED>";
    const std::string comm =
        "<Communication><SubNetwork name=\"N\"><ConnectedAP iedName=\"P\" apName=\"A\"><GSE ldInst=\"L\" cbName=\"g\">"
        "<Address><P type=\"MAC-Address\">01-0c-cd-01-00-09</P><P type=\"APPID\">0009</P></Address></GSE>"
        "</ConnectedAP></SubNetwork></Communication>";
    const std::string text = "<SCL>" + comm +
                             "<IED name=\"R\"><AccessPoint name=\"A\"><Server><LDevice inst=\"LD0\"><LN lnClass=\"GGIO\" "
                             "inst=\"1\"><Inputs><ExtRef iedName=\"P\" ldInst=\"L\" lnClass=\"GGIO\" lnInst=\"1\" "
                             "doName=\"Ind\" daName=\"stVal\" desc=\"Bit2\"/></Inputs></LN></LDevice></Server>"
                             "</AccessPoint></IED>" + publishers + "</SCL>";
    const QString path = m_temp.File("pub.scd");
    std::ofstream(path.toStdString(), std::ios::binary) << text;
    ASSERT_EQ(m_scl.ParseFile(path.toStdString()), 0);
    const SclLDevice& ld = m_scl.FindIed(u"R")->accessPoints[0].lDevices[0];
    const std::vector<SclGooseSource> sources = m_scl.ResolveExtRef(ld.extRefs[0]);
    // Positions 0 and 2 of the first dataset; the second dataset's position 0 repeats the first.
    // The control without a GSE address gives none.
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_EQ(sources[0].datasetIndex, 0);
    EXPECT_EQ(sources[1].datasetIndex, 2);
    // The file has the MAC in lower case and the source must give it in upper case. The bit comes
    // from the input's desc "Bit2", so it is the same for both sources.
    for (const SclGooseSource& s : sources) {
        EXPECT_EQ(s.macAddress, u"01-0C-CD-01-00-09");
        EXPECT_EQ(s.appId, u"0009");
        EXPECT_EQ(s.confRev, 5);
        EXPECT_EQ(s.bitIndex, 2);
    }
}

TEST_F(SclApplyFile, TheReferenceFileNamesTheSourcesOfAppliedInputsOnly)
{
    SclLDevice* ld = Parse("<ExtRef iedName=\"P\" ldInst=\"L\" prefix=\"Q\" lnClass=\"XSWI\" lnInst=\"1\" "
                           "doName=\"Pos\" daName=\"stVal\" intAddr=\"NI1:tail\"/>"
                           "<ExtRef iedName=\"P\" lnClass=\"XCBR\" intAddr=\"NI2\"/><ExtRef iedName=\"P\"/>");
    ASSERT_NE(ld, nullptr);
    // The flag is set by hand, as no configuration runs here. The other two inputs stay unapplied:
    // they keep their element in the file, so the count and order of inputs survive, but lose
    // everything that names a source.
    ld->extRefs[0].applied = true;
    const auto file = CSclConfigurator::BuildExtRefFile(*ld);
    ASSERT_TRUE(file.has_value());
    // The row address is cut at its first colon, "NI1:tail" to "NI1". An input with no address
    // becomes an empty element.
    EXPECT_EQ(scltest::Gunzip(*file), "<?xml version=\"1.0\"?>\n<I><ExtRef iedName=\"P\" lnClass=\"XSWI\" lnInst=\"1\" prefix=\"Q\" "
                             "ldInst=\"L\" doName=\"Pos\" daName=\"stVal\" intAddr=\"NI1\"/>"
                             "<ExtRef intAddr=\"NI2\"/><ExtRef/></I>\n");
}

TEST_F(SclApplyFile, TheReferenceFileLeavesNoTemporaryFile)
{
    SclLDevice* ld = Parse("<ExtRef intAddr=\"NI1\"/>");
    ASSERT_NE(ld, nullptr);
    // TMPDIR is pointed at a new, empty folder, so that any file left over by the build would be
    // the only entry in it. The folder has to exist before the build uses it.
    const QByteArray before = qgetenv("TMPDIR");
    const QString folder = m_temp.File("tmp");
    ASSERT_TRUE(QDir().mkpath(folder));
    qputenv("TMPDIR", folder.toUtf8());
    EXPECT_TRUE(CSclConfigurator::BuildExtRefFile(*ld).has_value());
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
    // A null value means that the variable was not set, which differs from an empty one, so it is
    // removed again and not set to "".
    if (before.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", before);
}

