/*
 * Checks what CSclModel holds after construction from a device: identity, addresses, logical
 * nodes, GOOSE and report controls, subscription rows and dynamic datasets. Devices come either
 * from a settings document through LoadDeviceModel or from a handful of parameters given to
 * DeviceWith, and each test then compares the model's getters with literal values. The feeder
 * document supplies configured values, the plain relay document and a null device supply the
 * defaults. The last tests call the name and text splitting helpers directly and vary the edition.
 * A device is declared ahead of the model that takes its pointer, so it outlives that model.
 */
#include "iec61850/SclModel.h"

#include "SclModelFixtures.h"
#include "SclWriterSupport.h"

#include "model/ParamGroup.h"
#include "model/Parameter.h"

#include <gtest/gtest.h>

namespace {

// Flattens an entry to "name=value" texts in stored order, so a comparison also fixes the order of
// the attributes. An attribute that is present but empty shows as "prefix=", while one that was
// left out gives no text at all.
std::vector<std::string> AttrValues(const IcdElementEntry& entry)
{
    std::vector<std::string> texts;
    for (const auto& [name, value] : entry.attributes)
        texts.push_back(name + "=" + value);
    return texts;
}

using Texts = std::vector<std::string>;

} // namespace

TEST(SclModel, TheFeederModelIsReadFromEveryItem)
{
    const std::unique_ptr<CDevice> device = LoadDeviceModel("feeder-ied.zf2");
    // LoadDeviceModel returns an empty device when the document cannot be opened. Stopping here
    // tells a missing data file apart from a model that reads its items wrongly.
    ASSERT_NE(device->FindParamByName(u"PrgVersion"), nullptr);
    const CSclModel model(device.get());

    EXPECT_EQ(model.IedName(), "FEEDER1");
    EXPECT_EQ(model.AccessPointName(), "AP1");
    EXPECT_EQ(model.Manufacturer(), "Korvalis Electric");
    EXPECT_EQ(model.DeviceType(), "ZF-610");
    EXPECT_EQ(model.GetSwRev(), "10.5");
    EXPECT_EQ(model.Edition(), kSclEdition2_0);
    // These four numbers differ from the defaults 0, 2, 1 and 16 expected of a device without
    // items, so they can only come from the document.
    EXPECT_EQ(model.ControlModel(), 2);
    EXPECT_EQ(model.CounterType(), 1);
    EXPECT_EQ(model.SboType(), 0);
    EXPECT_EQ(model.ArraySize(), 32);
    EXPECT_TRUE(model.SdoInDataSets());
    EXPECT_TRUE(model.ResvTms());
    EXPECT_FALSE(model.Owner());
    EXPECT_FALSE(model.RcbsMode());
    EXPECT_FALSE(model.GoIdVNames());
    EXPECT_EQ(model.GooseMaxTime(), 10000);

    // Selectors as hexadecimal digits, the title with commas.
    const IcdApAddress& address = model.ApAddress();
    EXPECT_EQ(address.osiApTitle, "1,1,1,999,1");
    EXPECT_EQ(address.osiAeQualifier, "23");
    // The selectors have fixed widths with leading zeros: eight digits here for 10, four for the
    // other two, where 012C is 300.
    EXPECT_EQ(address.osiPsel, "0000000A");
    EXPECT_EQ(address.osiSsel, "0001");
    EXPECT_EQ(address.osiTsel, "012C");
    EXPECT_EQ(address.ip, "192.168.0.10");
    EXPECT_EQ(address.ipSubnet, "255.255.0.0");
    EXPECT_EQ(address.ipGateway, "192.168.0.1");

    // XCBR1 has no description; the fourth in-use element has no row and changes nothing.
    const std::vector<IcdLogicalNode>& lns = model.LogicalNodes();
    ASSERT_EQ(lns.size(), 3u);
    EXPECT_EQ(lns[0].lnName, "PTOC1");
    EXPECT_EQ(lns[0].description, "Overcurrent stage 1");
    // The flags join the in-use bit with the report dataset, 1 for dataset 1 and 2 for dataset 2.
    // Comparing the whole value also shows that no other bit is set.
    EXPECT_EQ(lns[0].flags, IcdLogicalNode::kInUse | 1);
    EXPECT_EQ(lns[1].lnName, "MMXU1");
    EXPECT_EQ(lns[1].flags, 2);  // not in use, in report dataset 2
    EXPECT_EQ(lns[2].lnName, "XCBR1");
    EXPECT_EQ(lns[2].description, "");
    EXPECT_EQ(lns[2].flags, IcdLogicalNode::kInUse);
    EXPECT_TRUE(model.IsLnEnabled("PTOC1"));
    EXPECT_FALSE(model.IsLnEnabled("MMXU1"));
    // Neither GGIO1 nor ZoltLPHD1 is among the three nodes above, yet only the first counts as
    // disabled. Absence from the list therefore does not settle the answer by itself.
    EXPECT_FALSE(model.IsLnEnabled("GGIO1"));
    EXPECT_TRUE(model.IsLnEnabled("ZoltLPHD1"));

    // Report datasets 1 (LLN0 and PTOC1) and 2 (MMXU1), and gcb1's dataset.
    EXPECT_EQ(model.DataSetsInUse(), 3);
}

TEST(SclModel, GooseControlsPublishTheirMembersWithQualityAndTime)
{
    const std::unique_ptr<CDevice> device = LoadDeviceModel("feeder-ied.zf2");
    const CSclModel model(device.get());
    const IcdGooseControl& gcb1 = model.GooseControls()[0];
    EXPECT_EQ(gcb1.macAddress, "01-0C-CD-01-00-01");
    EXPECT_EQ(gcb1.vlanId, "5");
    EXPECT_EQ(gcb1.vlanPriority, "6");
    EXPECT_EQ(gcb1.appId, "0001");
    EXPECT_EQ(gcb1.goId, "FEEDER1_GO1");
    EXPECT_EQ(gcb1.confRev, "3");
    EXPECT_EQ(gcb1.flags, IcdGooseControl::kAddQuality);
    // Two values, each with its quality; "None" ends the list.
    ASSERT_EQ(gcb1.memberCount, 4);
    // The count is held apart from the vector, so both are checked; the size must also be right
    // before the members are indexed.
    ASSERT_EQ(gcb1.members.size(), 4u);
    EXPECT_EQ(AttrValues(gcb1.members[0]),
              (Texts{"ldInst=Relay", "prefix=", "lnClass=LLN0", "doName=Mod", "daName=stVal", "fc=ST"}));
    // The quality entry repeats the node, data object and constraint of its value and changes only
    // daName, from stVal to q. LLN0 has no lnInst attribute, whereas its empty prefix is still
    // written.
    EXPECT_EQ(AttrValues(gcb1.members[1]),
              (Texts{"ldInst=Relay", "prefix=", "lnClass=LLN0", "doName=Mod", "daName=q", "fc=ST"}));
    // For a reference that goes through phsA, the sub data object stays in doName and only cVal
    // becomes daName.
    EXPECT_EQ(AttrValues(gcb1.members[2]), (Texts{"ldInst=Relay", "prefix=", "lnClass=MMXU", "lnInst=1",
                                                  "doName=A.phsA", "daName=cVal", "fc=MX"}));
    EXPECT_EQ(gcb1.members[0].name, "FCDA");

    // A status other than "OK" empties the block.
    const IcdGooseControl& gcb2 = model.GooseControls()[1];
    EXPECT_EQ(gcb2.memberCount, 0);
    EXPECT_TRUE(gcb2.members.empty());
    // Only the members are dropped: the block keeps its place in the list and still has an
    // identifier.
    EXPECT_EQ(gcb2.goId, "ZOLT");
}

TEST(SclModel, ReportControlsTakeTheirReferencesAndBits)
{
    const std::unique_ptr<CDevice> device = LoadDeviceModel("feeder-ied.zf2");
    const CSclModel model(device.get());
    const auto& rcbs = model.ReportControls();
    const IcdReportControl& brcb1 = rcbs[0];
    // The reference can be a bare dataset name, as here, or a full path with the logical device
    // and node, as urcb1 has below. Code that uses it must accept both forms, and the empty text
    // too.
    EXPECT_EQ(brcb1.dataSetRef, "DS1");
    EXPECT_EQ(brcb1.intgPd, "1000");
    EXPECT_EQ(brcb1.confRev, "2");
    EXPECT_EQ(brcb1.bufTm, "100");
    EXPECT_EQ(brcb1.rptId, "FEEDER1/brcb1");
    EXPECT_EQ(brcb1.trgOps, IcdReportControl::kDataChange | IcdReportControl::kIntegrity);
    EXPECT_EQ(brcb1.optFields, IcdReportControl::kSeqNum | IcdReportControl::kBufOvfl | IcdReportControl::kEntryId);
    // Buffer overflow and entry id are read for buffered blocks only.
    const IcdReportControl& urcb1 = rcbs[8];
    EXPECT_EQ(urcb1.dataSetRef, "FEEDER1Relay/MMXU1.DS7");
    EXPECT_EQ(urcb1.optFields, IcdReportControl::kDataSet);
    EXPECT_EQ(rcbs[9].dataSetRef, "");   // "None"
    EXPECT_EQ(rcbs[15].dataSetRef, "");  // missing
    EXPECT_EQ(rcbs[15].intgPd, "0");
}

TEST(SclModel, SubscriptionRowsCarryTheSourceIdentity)
{
    const std::unique_ptr<CDevice> device = LoadDeviceModel("feeder-ied.zf2");
    const CSclModel model(device.get());
    const std::vector<IcdGooseInput>& ni = model.NiRows();
    ASSERT_EQ(ni.size(), 3u);
    EXPECT_TRUE(ni[0].inUse);
    EXPECT_EQ(ni[0].sourceIdentity, ":01-0C-CD-01-00-02:0002:1:1:PEER_GO");
    EXPECT_EQ(ni[0].description, "Bit0");
    // A row that is not in use keeps its position and description and only has an empty identity,
    // so the row index still matches the input.
    EXPECT_FALSE(ni[1].inUse);
    EXPECT_EQ(ni[1].sourceIdentity, "");
    EXPECT_EQ(ni[1].description, "Bit1");
    // The closing colon stays when the GoID is empty. The analogue row below, which has no GoID
    // column, ends without one.
    EXPECT_EQ(ni[2].sourceIdentity, ":01-0C-CD-01-00-02:0003:2:4:");
    // Only the device's columns: no publisher reference yet.
    EXPECT_FALSE(model.HasGooseInputs());

    // The analogue rows have no GoID column here and no description; missing columns give "0".
    const std::vector<IcdGooseInput>& ani = model.AniRows();
    ASSERT_EQ(ani.size(), 1u);
    EXPECT_EQ(ani[0].sourceIdentity, ":01-0C-CD-01-00-02:0005:0:0");
    EXPECT_EQ(ani[0].description, "");
}

TEST(SclModel, DynamicDataSetsTakeTheLinesAfterTheHeader)
{
    const std::unique_ptr<CDevice> device = LoadDeviceModel("feeder-ied.zf2");
    const CSclModel model(device.get());
    const auto& dds = model.DynamicDataSets();
    EXPECT_EQ(dds[0].lnName, "LLN0");
    EXPECT_EQ(dds[0].dataSetName, "DynDS1");
    // Lines that are no complete reference, such as "bad-member" and "MMXU1 MX", are kept as they
    // stand. Whoever uses the members has to cope with them.
    EXPECT_EQ(dds[0].members, (Texts{"MMXU1.A.phsA.cVal MX", "LLN0.Mod.stVal ST", "bad-member", "MMXU1 MX"}));
    EXPECT_EQ(dds[1].lnName, "MMXU1");
    EXPECT_EQ(dds[1].members, (Texts{"MMXU1.TotW.mag MX"}));
    // Type "Fixed" is not a dynamic dataset.
    EXPECT_TRUE(dds[2].members.empty());
    EXPECT_EQ(dds[2].dataSetName, "");
}

TEST(SclModel, WithoutAnyItemEveryDefaultHolds)
{
    const std::unique_ptr<CDevice> plain = LoadDeviceModel("plain-relay.zf2");
    // An empty device would also give every default, so without this check the test would pass
    // even if the document had not been read.
    ASSERT_NE(plain->FindParamByName(u"I>_Start"), nullptr);
    // A null device is a valid argument and must give the same values as a device without the
    // items. The casts give both list elements one type, which the braced list needs.
    for (const CDevice* device : {static_cast<const CDevice*>(plain.get()), static_cast<const CDevice*>(nullptr)}) {
        SCOPED_TRACE(device != nullptr ? "plain relay" : "no device");
        const CSclModel model(device);
        EXPECT_EQ(model.IedName(), "TEMPLATE");
        EXPECT_EQ(model.AccessPointName(), "S1");
        EXPECT_EQ(model.DeviceType(), "ZOLT 7xx");
        EXPECT_EQ(model.GetSwRev(), "1.0");
        EXPECT_EQ(model.Edition(), kSclEdition1);
        EXPECT_EQ(model.ControlModel(), 0);
        EXPECT_EQ(model.CounterType(), 2);
        EXPECT_EQ(model.SboType(), 1);
        EXPECT_EQ(model.ArraySize(), 16);
        EXPECT_TRUE(model.SdoInDataSets());
        EXPECT_FALSE(model.ResvTms());
        EXPECT_FALSE(model.Owner());
        EXPECT_EQ(model.GooseMaxTime(), 20000);
        EXPECT_EQ(model.DataSetsInUse(), 0);
        EXPECT_TRUE(model.LogicalNodes().empty());
        EXPECT_TRUE(model.NiRows().empty());
        EXPECT_TRUE(model.AniRows().empty());
        const IcdApAddress& a = model.ApAddress();
        EXPECT_EQ((Texts{a.osiApTitle, a.osiAeQualifier, a.osiPsel, a.osiSsel, a.osiTsel, a.ip, a.ipGateway, a.ipSubnet}),
                  (Texts{"1,1,1,999,1", "12", "00000001", "0001", "0000", "127.0.0.1", "127.0.0.1", "255.255.255.0"}));
        for (const IcdGooseControl& g : model.GooseControls()) {
            EXPECT_EQ((Texts{g.vlanId, g.vlanPriority, g.appId, g.goId, g.confRev, g.macAddress}),
                      (Texts{"0", "4", "1", "ZOLT", "1", "00-00-00-00-00-00"}));
            EXPECT_EQ(g.memberCount, 0);
            EXPECT_EQ(g.flags, 0u);
        }
        for (const IcdReportControl& rc : model.ReportControls()) {
            EXPECT_EQ((Texts{rc.intgPd, rc.bufTm, rc.dataSetRef, rc.rptId, rc.confRev}), (Texts{"0", "0", "", "", "0"}));
            // Joining both fields with OR makes a stray bit in either one fail the check.
            EXPECT_EQ(rc.trgOps | rc.optFields, 0u);
        }
    }
}

TEST(SclModel, LnNamesSplitIntoPrefixClassAndInstance)
{
    // The four letters before the trailing digits form the class and what precedes them the
    // prefix: ABCPTOC12 gives ABC, PTOC and 12. LLN0 keeps its digit in the class and has no
    // instance. XYZ1 has too few letters for a class, so only its instance 1 remains.
    struct Case {
        const char* name;
        Texts parts;  // prefix, lnClass, lnInst
    } cases[] = {
        {"LLN0", {"", "LLN0", ""}},        {"MMXU1", {"", "MMXU", "1"}},     {"ZoltLPHD1", {"Zolt", "LPHD", "1"}},
        {"ABCPTOC12", {"ABC", "PTOC", "12"}}, {"XYZ1", {"", "", "1"}},        {"GGIO", {"", "GGIO", ""}},
        {"", {"", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The outputs start with old text to show that all three are overwritten, including those
        // that end up empty.
        std::string prefix = "old", lnClass = "old", lnInst = "old";
        CSclModel::SplitLnName(c.name, prefix, lnClass, lnInst);
        EXPECT_EQ((Texts{prefix, lnClass, lnInst}), c.parts);
    }
}

TEST(SclModel, TextsSplitAtEverySeparator)
{
    // The separator is matched as a whole, so "\r\n" is one cut and not two. A separator at the
    // start or end yields an empty part there, but a text without any separator yields no parts at
    // all, not the text itself; callers must handle the count 0.
    struct Case {
        const char* text;
        const char* separator;
        Texts parts;
    } cases[] = {
        {"LLN0.DS1", ".", {"LLN0", "DS1"}},
        {"a\r\nb\r\n", "\r\n", {"a", "b", ""}},
        {".x", ".", {"", "x"}},
        {"none", ".", {}},
        {"", ".", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The stale entry shows that the result replaces the vector's contents, also when there is
        // nothing to split.
        std::vector<std::string> parts{"stale"};
        EXPECT_EQ(SplitString(c.text, c.separator, parts), static_cast<int>(c.parts.size()));
        EXPECT_EQ(parts, c.parts);
    }
    // The beginning of the text decides, so phsAB.x passes with more of the path behind it, while
    // the shorter "ph" does not.
    for (const char* text : {"phsA", "phsAB.x", "neut", "res", "c3"})
        EXPECT_TRUE(CSclModel::IsSubDataObject(text)) << text;
    for (const char* text : {"cVal", "ph", "", "mag"})
        EXPECT_FALSE(CSclModel::IsSubDataObject(text)) << text;
}

TEST(SclModel, PublishedValuesAndIdentifiersFollowTheEdition)
{
    // Eighty characters exceed the 65 that remain under Ed1, so the cut is visible there, while
    // the two later editions keep the full length.
    const std::u16string longId(80, u'G');
    struct Case {
        const char* edition;
        size_t idLength;
    } cases[] = {{"Ed1", 65}, {"Ed2", 80}, {"Ed2.1", 80}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edition);
        const std::unique_ptr<CDevice> device = DeviceWith({
            {"I61850Edition", {Utf8ToUtf16(c.edition)}, "ENUM Ed1 Ed2 Ed2.1"},
            {"GOOSE_GCB1_GOIDV", {longId}},  // the V names
            {"GOOSE_GCB1_GOID", {u"plain"}},
            {"S61850_URCB3_RptIdV", {longId}},
            {"GOOSE_GCB1_ADDQT", {u"On"}, kOffOn},
            {"GOOSE_GCB1_ADDTM", {u"On"}, kOffOn},
            {"GOOSE_GCB1_STAT_COL", {u"OK", u"OK"}},
            {"GOPUB1_1", {u"MMXU1.A.phsA(MX)"}},
            {"GOPUB1_2", {u"LLN0.Mod.stVal(ST)"}},
        });
        const CSclModel model(device.get());
        EXPECT_TRUE(model.GoIdVNames());
        const IcdGooseControl& gcb1 = model.GooseControls()[0];
        // Both GOIDV and GOID are set, and the length shows which one is used: "plain" would give
        // 5 in every edition.
        EXPECT_EQ(gcb1.goId.size(), c.idLength);
        EXPECT_EQ(model.ReportControls()[10].rptId.size(), c.idLength);
        // Each value with its quality and its time stamp.
        ASSERT_EQ(gcb1.memberCount, 6);
        Texts members;
        for (const IcdElementEntry& m : gcb1.members) {
            std::string text;
            for (const auto& [name, value] : m.attributes)
                text += (text.empty() ? "" : " ") + name + "=" + value;
            members.push_back(text);
        }
        // Two values with quality and time make 2 * 3 = 6 entries, grouped by value and not by
        // kind. The first value names no attribute below phsA, so its own entry has no daName,
        // while its q and t entries do.
        EXPECT_EQ(members, (Texts{
                               "ldInst=Relay prefix= lnClass=MMXU lnInst=1 doName=A.phsA fc=MX",
                               "ldInst=Relay prefix= lnClass=MMXU lnInst=1 doName=A.phsA daName=q fc=MX",
                               "ldInst=Relay prefix= lnClass=MMXU lnInst=1 doName=A.phsA daName=t fc=MX",
                               "ldInst=Relay prefix= lnClass=LLN0 doName=Mod daName=stVal fc=ST",
                               "ldInst=Relay prefix= lnClass=LLN0 doName=Mod daName=q fc=ST",
                               "ldInst=Relay prefix= lnClass=LLN0 doName=Mod daName=t fc=ST",
                           }));
        // Only gcb1's dataset counts: URCB3 has an identifier here but no dataset reference.
        EXPECT_EQ(model.DataSetsInUse(), 1);
    }
}
