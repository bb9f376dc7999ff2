// Public SCL files made by other tools, read as they are: the values expected were taken from
// the files' text by hand.

#include "iec61850/SclConfigurator.h"

#include "TempFolder.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

// Holds one configurator, so a test that parses several files also checks that each Parse replaces
// what the one before it left.
class SclPublicFiles : public ::testing::Test {
protected:
    void SetUp() override { REQUIRE_SHARED_TESTDATA("scl-openscd"); }

    // Returns the result of ParseFile unchanged: 0 for a file that was read, also when it holds no
    // IED, and -1 for parsererror.iid.
    int Parse(const char* name)
    {
        return m_scl.ParseFile(SharedTestDataPath(QString("scl-openscd/") + name).toStdString());
    }

    // Keeps the order of Ieds(), so one comparison checks the count, the names and their order.
    std::vector<std::u16string> IedNames() const
    {
        std::vector<std::u16string> names;
        for (const auto& ied : m_scl.Ieds())
            names.push_back(ied->name);
        return names;
    }

    // Owns the IEDs and ConnectedAPs; the pointers and references taken in the tests point into
    // it.
    CSclConfigurator m_scl;
};

} // namespace

TEST_F(SclPublicFiles, StationWithGooseReportsAndInputs)
{
    ASSERT_EQ(Parse("valid2007B4.scd"), 0);
    EXPECT_EQ(IedNames(), (std::vector<std::u16string>{u"IED1", u"IED2", u"IED3"}));
    // The ASSERT ends the test when the count is wrong, before the indexes below could run past
    // the end.
    ASSERT_EQ(m_scl.ConnectedAps().size(), 3u);

    const SclConnectedAp& ap1 = *m_scl.ConnectedAps()[0];
    EXPECT_EQ(ap1.subNetworkName, u"StationBus");
    EXPECT_EQ(ap1.address.ip, u"192.168.210.111");
    EXPECT_EQ(ap1.address.ipSubnet, u"255.255.255.0");
    EXPECT_EQ(ap1.address.ipGateway, u"192.168.210.1");
    EXPECT_EQ(ap1.address.osiApTitle, u"1.3.9999.23");
    EXPECT_EQ(ap1.address.osiAeQualifier, u"23");
    EXPECT_EQ(ap1.address.osiPsel, u"00000001");
    ASSERT_EQ(ap1.gses.size(), 1u);
    EXPECT_EQ(ap1.gses[0].ldInst, u"CircuitBreaker_CB1");
    EXPECT_EQ(ap1.gses[0].cbName, u"GCB");
    EXPECT_EQ(ap1.gses[0].macAddress, u"01-0C-CD-01-00-10");
    EXPECT_EQ(ap1.gses[0].vlanId, u"005");
    EXPECT_EQ(ap1.gses[0].vlanPriority, u"4");
    EXPECT_EQ(ap1.gses[0].appId, u"0010");
    // The sampled-value address of IED3 leaves its own address alone.
    const SclConnectedAp& ap3 = *m_scl.ConnectedAps()[2];
    EXPECT_EQ(ap3.iedName, u"IED3");
    EXPECT_EQ(ap3.subNetworkName, u"ProcessBus");
    EXPECT_EQ(ap3.address.ip, u"192.168.0.113");
    EXPECT_TRUE(ap3.gses.empty());

    const SclIed& ied1 = *m_scl.Ieds()[0];
    EXPECT_EQ(ied1.manufacturer, u"DummyManufactorer");
    EXPECT_EQ(ied1.type, u"DummyIED");
    ASSERT_EQ(ied1.accessPoints.size(), 1u);
    // Compares addresses: the access point must refer to the very entry of ConnectedAps(), not to
    // an equal copy.
    EXPECT_EQ(ied1.accessPoints[0].connectedAp, &ap1);
    ASSERT_EQ(ied1.accessPoints[0].lDevices.size(), 2u);
    const SclLDevice& cb1 = ied1.accessPoints[0].lDevices[0];
    EXPECT_EQ(cb1.inst, u"CircuitBreaker_CB1");
    ASSERT_EQ(cb1.dataSets.size(), 1u);
    EXPECT_EQ(cb1.dataSets[0].name, u"GooseDataSet1");
    EXPECT_EQ(cb1.dataSets[0].lnName, u"LLN0");
    ASSERT_EQ(cb1.dataSets[0].fcdas.size(), 5u);
    // A member of a dataset may lie in another logical device than the dataset itself, here
    // Disconnectors inside CircuitBreaker_CB1.
    EXPECT_EQ(cb1.dataSets[0].fcdas[3].ldInst, u"Disconnectors");
    EXPECT_EQ(cb1.dataSets[0].fcdas[3].prefix, u"DC");
    EXPECT_EQ(cb1.dataSets[0].fcdas[3].lnClass, u"XSWI");
    EXPECT_EQ(cb1.dataSets[0].fcdas[3].daName, u"stVal");
    ASSERT_EQ(cb1.gseControls.size(), 2u);
    // This appID belongs to the control block and differs from the 0010 of its network address in
    // ap1.gses[0]; the two must not be mixed up.
    EXPECT_EQ(cb1.gseControls[0].appID, u"0001");
    EXPECT_EQ(cb1.gseControls[0].confRev, 1);
    EXPECT_EQ(cb1.gseControls[0].datSet, u"GooseDataSet1");
    EXPECT_EQ(cb1.gseControls[1].name, u"GCB2");
    // A control block with an empty datSet is still listed.
    EXPECT_EQ(cb1.gseControls[1].datSet, u"");
    const SclLDevice& dis = ied1.accessPoints[0].lDevices[1];
    ASSERT_EQ(dis.extRefs.size(), 3u);
    EXPECT_EQ(dis.extRefs[0].intAddr, u"intAddr");
    EXPECT_EQ(dis.extRefs[0].intAddrTail, u"");
    // A reference that names no IED is kept with that field empty, so it still counts among the
    // three.
    EXPECT_EQ(dis.extRefs[2].iedName, u"");
    EXPECT_EQ(dis.extRefs[2].daName, u"t");
    // A dash does not split an internal address: the text stays whole.
    EXPECT_EQ(dis.extRefs[2].intAddr, u"stVal-t");
    // FindGse is given both the block name and the logical device instance and returns a pointer
    // into the ConnectedAP's own list.
    EXPECT_EQ(CSclConfigurator::FindGse(ied1.accessPoints[0].connectedAp, u"GCB", cb1.inst), &ap1.gses[0]);

    const SclIed& ied2 = *m_scl.Ieds()[1];
    ASSERT_EQ(ied2.accessPoints[0].lDevices.size(), 2u);
    const SclLDevice& cbsw = ied2.accessPoints[0].lDevices[0];
    ASSERT_EQ(cbsw.dataSets.size(), 3u);
    EXPECT_EQ(cbsw.dataSets[1].name, u"dataSet");
    // Datasets of different logical nodes of a device share one list; lnName, class and instance
    // joined, tells which node holds each: XSWI1 and XSWI2 here, LLN0 above.
    EXPECT_EQ(cbsw.dataSets[1].lnName, u"XSWI1");
    EXPECT_EQ(cbsw.dataSets[2].lnName, u"XSWI2");
    ASSERT_EQ(cbsw.reportControls.size(), 2u);
    const SclReportControl& rc = cbsw.reportControls[0];
    EXPECT_EQ(rc.rptID, u"IED2/CBSW/XSWI/SwitchGearBRCB");
    EXPECT_EQ(rc.name, u"ReportCb");
    EXPECT_TRUE(rc.buffered);
    EXPECT_TRUE(rc.indexed);
    EXPECT_EQ(rc.bufTime, 100);
    EXPECT_EQ(rc.intgPd, 0);
    // Joined with && under EXPECT_TRUE and with || under EXPECT_FALSE, so that each flag of the
    // group is checked for its value.
    EXPECT_TRUE(rc.dchg && rc.qchg && rc.gi);
    EXPECT_FALSE(rc.dupd || rc.period);
    EXPECT_TRUE(rc.seqNum && rc.timeStamp && rc.dataSet && rc.reasonCode && rc.configRef);
    EXPECT_FALSE(rc.dataRef || rc.entryID || rc.bufOvfl);
    EXPECT_EQ(cbsw.extRefs.size(), 2u);
    EXPECT_EQ(ied2.accessPoints[0].lDevices[1].extRefs.size(), 2u);

    const SclIed& ied3 = *m_scl.Ieds()[2];
    ASSERT_EQ(ied3.accessPoints.size(), 2u);
    EXPECT_EQ(ied3.accessPoints[0].connectedAp, &ap3);
    EXPECT_EQ(ied3.accessPoints[1].name, u"P2");
    // An access point without a ConnectedAP stays in the list with a null pointer, so users of
    // connectedAp must test it first.
    EXPECT_EQ(ied3.accessPoints[1].connectedAp, nullptr);
    ASSERT_EQ(ied3.accessPoints[0].lDevices.size(), 1u);
    EXPECT_EQ(ied3.accessPoints[0].lDevices[0].dataSets[0].fcdas.size(), 16u);
}

TEST_F(SclPublicFiles, SubnetworksThatConnectTheSameAccessPoint)
{
    ASSERT_EQ(Parse("valid-subnetwork.scd"), 0);
    EXPECT_EQ(IedNames(), (std::vector<std::u16string>{u"B2", u"B1", u"B3"}));
    ASSERT_EQ(m_scl.ConnectedAps().size(), 6u);
    EXPECT_EQ(m_scl.ConnectedAps()[3]->subNetworkName, u"F1");
    // An access point takes the first ConnectedAP of its names.
    EXPECT_EQ(m_scl.Ieds()[0]->accessPoints[0].connectedAp, m_scl.ConnectedAps()[1].get());
    EXPECT_EQ(m_scl.Ieds()[0]->accessPoints[0].connectedAp->address.ip, u"192.128.0.10");
    // Address types of other protocols are not kept.
    EXPECT_EQ(m_scl.Ieds()[1]->accessPoints[0].connectedAp, m_scl.ConnectedAps()[0].get());
    EXPECT_EQ(m_scl.ConnectedAps()[0]->address.ip, u"");
    EXPECT_EQ(m_scl.ConnectedAps()[0]->address.ipSubnet, u"");
    // B3 finds no ConnectedAP among the six.
    EXPECT_EQ(m_scl.Ieds()[2]->accessPoints[0].connectedAp, nullptr);
}

TEST_F(SclPublicFiles, DeviceFiles)
{
    ASSERT_EQ(Parse("valid.iid"), 0);
    EXPECT_EQ(IedNames(), std::vector<std::u16string>{u"TestImportIED"});
    ASSERT_EQ(m_scl.Ieds()[0]->accessPoints.size(), 1u);
    const SclConnectedAp* ap = m_scl.Ieds()[0]->accessPoints[0].connectedAp;
    // Stops here on null, as the next lines read through the pointer.
    ASSERT_NE(ap, nullptr);
    EXPECT_EQ(ap->subNetworkName, u"NewSubNetwork");
    EXPECT_EQ(ap->address.ip, u"192.168.210.111");
    EXPECT_EQ(ap->address.osiTsel, u"0001");
    EXPECT_EQ(m_scl.Ieds()[0]->accessPoints[0].lDevices[0].inst, u"TestLD");

    // The template's ConnectedAP names an access point "E" that its IED does not have.
    ASSERT_EQ(Parse("template.icd"), 0);
    EXPECT_EQ(IedNames(), std::vector<std::u16string>{u"TEMPLATE"});
    EXPECT_EQ(m_scl.Ieds()[0]->manufacturer, u"FancyVendy");
    EXPECT_EQ(m_scl.Ieds()[0]->accessPoints[0].connectedAp, nullptr);

    ASSERT_EQ(Parse("LaterBindingSMV-LSVS.scd"), 0);
    EXPECT_EQ(m_scl.Ieds().size(), 12u);
    EXPECT_EQ(m_scl.Ieds()[7]->name, u"SMV_Publisher");
    EXPECT_EQ(m_scl.ConnectedAps().size(), 2u);
}

TEST_F(SclPublicFiles, FilesWithoutIedsAndBrokenFiles)
{
    for (const char* name : {"zeroissues.scd", "invalid.iid"}) {
        SCOPED_TRACE(name);
        // No IED in the file is no error: the result is 0 and the list is empty.
        EXPECT_EQ(Parse(name), 0);
        EXPECT_TRUE(m_scl.Ieds().empty());
    }
    ASSERT_EQ(Parse("valid2003.scd"), 0);
    EXPECT_EQ(IedNames(), (std::vector<std::u16string>{u"IED1", u"IED2", u"IED3"}));
    // valid2003.scd has just filled the configurator with three IEDs; the failed parse must clear
    // them, not leave them behind.
    EXPECT_EQ(Parse("parsererror.iid"), -1);
    EXPECT_TRUE(m_scl.Ieds().empty());
    EXPECT_TRUE(m_scl.ConnectedAps().empty());
}
