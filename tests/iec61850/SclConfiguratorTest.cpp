/*
 * Writes SCL text to a temporary folder, has CSclConfigurator parse it and checks what comes out:
 * the connected access points with their addresses, the IEDs below them, the lookups and the
 * choice of an IED. The helpers of the fixture wrap a fragment in the elements it needs, so a test
 * states only the part it is about. ParseFile gives 0 or -1, and SelectIed depends on how the last
 * parse went. Pointers handed out by the helpers point into the configurator's own results and are
 * used before the next parse, which starts afresh.
 */
#include "iec61850/SclConfigurator.h"

#include "FakeHost.h"
#include "TempFolder.h"

#include "common/ProgramContext.h"

#include <QFile>
#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <climits>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

namespace {

// Gives an empty string when the file cannot be opened, so a caller that needs the contents must
// check for that.
std::string ReadAll(const QString& path)
{
    std::ifstream in(path.toStdString(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Opening the stream empties a file that is already there, and its destructor flushes and closes
// it, so the bytes are on disk when the function returns.
void WriteAll(const QString& path, std::string_view bytes)
{
    std::ofstream out(path.toStdString(), std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// One gzip member holding `text`.
std::string Gzip(std::string_view text)
{
    // Zeroed fields leave zalloc, zfree and opaque null, which makes zlib use its own allocator.
    z_stream stream{};
    // 15 is the largest window, and adding 16 asks zlib for a gzip header and trailer in place of
    // its own format.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // deflateBound gives the worst-case size, so a single deflate call with Z_FINISH can complete
    // without a loop that enlarges the buffer.
    std::string out(deflateBound(&stream, static_cast<uLong>(text.size())), '\0');
    // next_in may be declared without const, depending on how zlib is set up; deflate only reads
    // from it.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    // Cuts the worst-case buffer down to the bytes really written. It has to come before
    // deflateEnd, while the stream state still holds the total.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// The station file is the shared sample of several tests; their counts, positions and names are
// those of its contents, so a change to it must be carried into them.
std::string StationPath()
{
    return TestDataPath("iec61850/station.scd").toStdString();
}

// Google Test builds a new fixture for each test, so neither files nor parse results pass from one
// test to the next. Within one test the same configurator is parsed into again and again, which
// also checks that old results are dropped.
class SclConfigurator : public ::testing::Test {
protected:
    // Parses a file made of `text`.
    int Parse(std::string_view text, const QString& name = "file.scd")
    {
        // With the default name each call overwrites the file of the call before.
        WriteAll(m_temp.File(name), text);
        return m_scl.ParseFile(m_temp.File(name).toStdString());
    }

    // Parses one LDevice whose LN0 holds `ln0`, and returns it (none when it did not come through).
    SclLDevice* ParseLn0(std::string_view ln0)
    {
        // The fragment is put into the text unescaped, so it may hold whole elements, and broken
        // markup in it breaks the document.
        const std::string text = "<SCL><IED name=\"I\"><AccessPoint name=\"A\"><Server><LDevice inst=\"LD0\">"
                                 "<LN0 lnClass=\"LLN0\" inst=\"\">" +
                                 std::string(ln0) + "</LN0></LDevice></Server></AccessPoint></IED></SCL>";
        // The sizes are tested from the outside in, and || stops at the first mismatch, so no
        // element is indexed before it is known to exist.
        if (Parse(text) != 0 || m_scl.Ieds().size() != 1 || m_scl.Ieds()[0]->accessPoints.size() != 1 ||
            m_scl.Ieds()[0]->accessPoints[0].lDevices.size() != 1)
            return nullptr;
        // The pointer leads into a vector owned by the configurator: it must not be used after the
        // next parse.
        return &m_scl.Ieds()[0]->accessPoints[0].lDevices[0];
    }

    // Parses a ConnectedAP whose Address holds `address`, and returns it.
    SclConnectedAp* ParseAddress(std::string_view address)
    {
        // The same address goes in twice, once for the access point and once for its GSE. One call
        // can therefore show which P types each of the two takes and which it leaves alone.
        const std::string text = "<SCL><Communication><SubNetwork name=\"N\"><ConnectedAP iedName=\"I\" apName=\"A\">"
                                 "<Address>" + std::string(address) +
                                 "</Address><GSE ldInst=\"L\" cbName=\"G\"><Address>" + std::string(address) +
                                 "</Address></GSE></ConnectedAP></SubNetwork></Communication></SCL>";
        // A refused file and a wrong number of access points both give null. Tests of a refusal
        // call ExpectEmpty as well to tell that nothing was kept.
        if (Parse(text) != 0 || m_scl.ConnectedAps().size() != 1)
            return nullptr;
        return m_scl.ConnectedAps()[0].get();
    }

    // A refused file must leave both lists empty, not just return -1, or a caller could go on with
    // half a station.
    void ExpectEmpty()
    {
        EXPECT_TRUE(m_scl.Ieds().empty());
        EXPECT_TRUE(m_scl.ConnectedAps().empty());
    }

    // Declared before the configurator, so it is destroyed after it and the folder outlasts
    // whatever the configurator does with its files.
    TempFolder m_temp;
    CSclConfigurator m_scl;
};

} // namespace

// Checks the entries by position, since the list keeps the order of the file, and takes two
// subnetworks together in one list with the subnetwork's name copied into each entry.
TEST_F(SclConfigurator, ReadsTheCommunicationSection)
{
    ASSERT_EQ(m_scl.ParseFile(StationPath()), 0);
    const auto& aps = m_scl.ConnectedAps();
    // ASSERT rather than EXPECT here and at the other sizes: the lines below index the list and
    // must not run when it is too short.
    ASSERT_EQ(aps.size(), 4u);
    const SclConnectedAp& ref1 = *aps[0];
    EXPECT_EQ(ref1.iedName, u"REF1");
    EXPECT_EQ(ref1.apName, u"S1");
    EXPECT_EQ(ref1.subNetworkName, u"StationBus");
    // Trimmed; the P of the PhysConn is no address.
    EXPECT_EQ(ref1.address.ip, u"10.0.0.11");
    EXPECT_EQ(ref1.address.ipSubnet, u"255.255.255.0");
    EXPECT_EQ(ref1.address.ipGateway, u"10.0.0.1");
    EXPECT_EQ(ref1.address.osiApTitle, u"1.3.77.33");
    EXPECT_EQ(ref1.address.osiAeQualifier, u"12");
    EXPECT_EQ(ref1.address.osiPsel, u"00000001");
    EXPECT_EQ(ref1.address.osiSsel, u"0001");
    EXPECT_EQ(ref1.address.osiTsel, u"0001");
    EXPECT_EQ(ref1.address.spare, u"");

    ASSERT_EQ(ref1.gses.size(), 2u);
    EXPECT_EQ(ref1.gses[0].ldInst, u"LD0");
    EXPECT_EQ(ref1.gses[0].cbName, u"gcbA");
    EXPECT_EQ(ref1.gses[0].macAddress, u"01-0C-CD-01-00-01");
    EXPECT_EQ(ref1.gses[0].appId, u"000A");
    EXPECT_EQ(ref1.gses[0].vlanId, u"00b");  // only the MAC address changes case
    EXPECT_EQ(ref1.gses[0].vlanPriority, u"4");
    EXPECT_EQ(ref1.gses[1].macAddress, u"01-0C-CD-01-00-02");
    EXPECT_EQ(ref1.gses[1].appId, u"");

    EXPECT_EQ(aps[1]->iedName, u"REF2");
    EXPECT_EQ(aps[1]->address.ip, u"10.0.0.12");
    EXPECT_EQ(aps[2]->iedName, u"OTHER1");
    EXPECT_EQ(aps[3]->subNetworkName, u"ProcessBus");
    EXPECT_EQ(aps[3]->apName, u"S2");
    EXPECT_EQ(aps[3]->address.ip, u"10.1.0.11");
    EXPECT_TRUE(aps[3]->gses.empty());

    // A control block name alone is not enough: gcbA exists under LD0 and under LD1, and the
    // logical device picks the second entry here. A null access point is allowed and finds
    // nothing, so callers can pass an unlinked one straight on.
    EXPECT_EQ(CSclConfigurator::FindGse(aps[0].get(), u"gcbA", u"LD1"), &ref1.gses[1]);
    EXPECT_EQ(CSclConfigurator::FindGse(aps[0].get(), u"gcbA", u"LD2"), nullptr);
    EXPECT_EQ(CSclConfigurator::FindGse(nullptr, u"gcbA", u"LD0"), nullptr);
}

// Follows the tree from the IED through access point and logical device to datasets, control
// blocks and external references, and the links from there back to the communication section.
TEST_F(SclConfigurator, ReadsTheIeds)
{
    ASSERT_EQ(m_scl.ParseFile(StationPath()), 0);
    const auto& ieds = m_scl.Ieds();
    ASSERT_EQ(ieds.size(), 3u);
    EXPECT_EQ(ieds[1]->name, u"OTHER1");
    EXPECT_EQ(ieds[1]->manufacturer, u"Someone Else");
    EXPECT_EQ(ieds[2]->name, u"REF2");

    const SclIed& ied = *ieds[0];
    EXPECT_EQ(ied.name, u"REF1");
    EXPECT_EQ(ied.manufacturer, u"Korvalis Electric");
    EXPECT_EQ(ied.type, u"KR615");
    ASSERT_EQ(ied.accessPoints.size(), 3u);
    EXPECT_EQ(ied.accessPoints[0].name, u"S1");
    EXPECT_FALSE(ied.accessPoints[0].clock);
    // Compared by address: the access point refers to the very entry of ConnectedAps, not to a
    // copy. REF1 has one entry per bus, so its first two access points lead to entries 0 and 3.
    EXPECT_EQ(ied.accessPoints[0].connectedAp, m_scl.ConnectedAps()[0].get());
    EXPECT_TRUE(ied.accessPoints[1].clock);
    EXPECT_EQ(ied.accessPoints[1].connectedAp, m_scl.ConnectedAps()[3].get());
    ASSERT_EQ(ied.accessPoints[1].lDevices.size(), 1u);
    EXPECT_EQ(ied.accessPoints[1].lDevices[0].inst, u"LD1");
    EXPECT_EQ(ied.accessPoints[2].connectedAp, nullptr);  // none in the file

    ASSERT_EQ(ied.accessPoints[0].lDevices.size(), 1u);
    const SclLDevice& ld = ied.accessPoints[0].lDevices[0];
    EXPECT_EQ(ld.inst, u"LD0");
    // Datasets of LN0 and of other logical nodes are gathered in one list of the logical device,
    // and lnName tells where each came from.
    ASSERT_EQ(ld.dataSets.size(), 2u);
    EXPECT_EQ(ld.dataSets[0].name, u"dsGoose");
    EXPECT_EQ(ld.dataSets[0].lnName, u"LLN0");
    EXPECT_EQ(ld.dataSets[0].deviceName, u"");
    ASSERT_EQ(ld.dataSets[0].fcdas.size(), 2u);
    const SclFcda& f = ld.dataSets[0].fcdas[0];
    EXPECT_EQ(f.ldInst, u"LD0");
    EXPECT_EQ(f.prefix, u"CB");
    EXPECT_EQ(f.lnClass, u"XCBR");
    EXPECT_EQ(f.lnInst, u"1");
    EXPECT_EQ(f.doName, u"Pos");
    EXPECT_EQ(f.daName, u"stVal");
    EXPECT_EQ(f.fc, u"ST");
    EXPECT_EQ(ld.dataSets[0].fcdas[1].daName, u"");
    EXPECT_EQ(ld.dataSets[1].name, u"dsStat");
    // The node's name is its prefix, class and instance run together: CB, XCBR and 1 give CBXCBR1.
    EXPECT_EQ(ld.dataSets[1].lnName, u"CBXCBR1");

    ASSERT_EQ(ld.reportControls.size(), 2u);
    const SclReportControl& rc = ld.reportControls[0];
    EXPECT_EQ(rc.name, u"brcbEV101");
    EXPECT_EQ(rc.rptID, u"REF1/LLN0$BR$brcbEV101");
    EXPECT_EQ(rc.datSet, u"dsGoose");
    // The flags are checked one by one with a mix of true and false, so that two attributes stored
    // in each other's field would show.
    EXPECT_TRUE(rc.buffered);
    EXPECT_TRUE(rc.indexed);
    EXPECT_EQ(rc.bufTime, 250);
    EXPECT_EQ(rc.intgPd, 60000);
    EXPECT_TRUE(rc.dchg);
    EXPECT_FALSE(rc.qchg);
    EXPECT_FALSE(rc.dupd);
    EXPECT_TRUE(rc.period);
    EXPECT_TRUE(rc.gi);
    EXPECT_TRUE(rc.seqNum);
    EXPECT_FALSE(rc.timeStamp);
    EXPECT_FALSE(rc.dataSet);
    EXPECT_FALSE(rc.reasonCode);
    EXPECT_TRUE(rc.dataRef);
    EXPECT_FALSE(rc.bufOvfl);
    EXPECT_FALSE(rc.entryID);
    EXPECT_TRUE(rc.configRef);
    // The second control block carries the opposite values for buffered, indexed and gi, which
    // rules out fields that merely keep a fixed value or one left from the first block.
    const SclReportControl& urcb = ld.reportControls[1];
    EXPECT_FALSE(urcb.buffered);
    EXPECT_FALSE(urcb.indexed);
    EXPECT_FALSE(urcb.gi);
    EXPECT_TRUE(urcb.bufOvfl);  // no OptFields: the defaults

    ASSERT_EQ(ld.gseControls.size(), 2u);
    EXPECT_EQ(ld.gseControls[0].name, u"gcbA");
    EXPECT_TRUE(ld.gseControls[0].goose);
    EXPECT_EQ(ld.gseControls[0].appID, u"REF1_GOOSE_A");
    EXPECT_EQ(ld.gseControls[0].confRev, 3);
    EXPECT_EQ(ld.gseControls[0].datSet, u"dsGoose");
    EXPECT_FALSE(ld.gseControls[1].goose);
    EXPECT_EQ(ld.gseControls[1].confRev, 0);

    ASSERT_EQ(ld.extRefs.size(), 3u);
    const SclExtRef& x = ld.extRefs[0];
    EXPECT_EQ(x.iedName, u"REF2");
    EXPECT_EQ(x.ldInst, u"LD0");
    EXPECT_EQ(x.prefix, u"CB");
    EXPECT_EQ(x.lnClass, u"XCBR");
    EXPECT_EQ(x.lnInst, u"1");
    EXPECT_EQ(x.doName, u"Pos");
    EXPECT_EQ(x.daName, u"stVal");
    // The internal address is held in two parts, the name in intAddr and the rest in intAddrTail.
    // The second reference has a name and no rest, the third no name.
    EXPECT_EQ(x.intAddr, u"NI3");
    EXPECT_EQ(x.intAddrTail, u"01-0C-CD-01-00-01:0001:1:4");
    // Letters outside ASCII must arrive as single UTF-16 units, here U+00E4 and U+00F6.
    EXPECT_EQ(x.desc, u"L\u00e4ht\u00f6 1");
    // Parsing alone does not mark a reference as applied.
    EXPECT_FALSE(x.applied);
    EXPECT_EQ(ld.extRefs[1].intAddr, u"ANI1");
    EXPECT_EQ(ld.extRefs[1].intAddrTail, u"");
    EXPECT_EQ(ld.extRefs[2].intAddr, u"");
}

TEST_F(SclConfigurator, Lookups)
{
    ASSERT_EQ(m_scl.ParseFile(StationPath()), 0);
    EXPECT_EQ(m_scl.FindIed(u"REF2"), m_scl.Ieds()[2].get());
    // Names are compared with their case, so ref2 is not REF2.
    EXPECT_EQ(m_scl.FindIed(u"ref2"), nullptr);
    // The access point's name comes first and the IED's second. Both are plain strings, so
    // swapping them would compile and find nothing.
    EXPECT_EQ(m_scl.FindConnectedAp(u"S2", u"REF1"), m_scl.ConnectedAps()[3].get());
    EXPECT_EQ(m_scl.FindConnectedAp(u"S2", u"REF2"), nullptr);

    SclLDevice* ld = &m_scl.Ieds()[0]->accessPoints[0].lDevices[0];
    EXPECT_EQ(CSclConfigurator::FindGseControl(ld, u"gcbB"), &ld->gseControls[1]);
    EXPECT_EQ(CSclConfigurator::FindGseControl(ld, u"gcbC"), nullptr);
    // A name is found as it is and with "01" after it.
    EXPECT_EQ(CSclConfigurator::FindReportControl(ld, u"brcbEV1"), &ld->reportControls[0]);
    EXPECT_EQ(CSclConfigurator::FindReportControl(ld, u"brcbEV101"), &ld->reportControls[0]);
    EXPECT_EQ(CSclConfigurator::FindReportControl(ld, u"urcbMX1"), &ld->reportControls[1]);
    // Only the exact suffix 01 is tried: brcbEV would match brcbEV or brcbEV01, and brcbEV101 is
    // neither. This keeps the lookup from becoming a search by prefix.
    EXPECT_EQ(CSclConfigurator::FindReportControl(ld, u"brcbEV"), nullptr);
    EXPECT_EQ(CSclConfigurator::FindReportControl(nullptr, u"brcbEV1"), nullptr);

    // The first access point in file order with the clock on, whatever its maker.
    EXPECT_EQ(m_scl.FindClockServerIp(u"StationBus"), u"10.0.0.50");
    // This is REF1's second access point, which has its clock on and is linked to the entry of the
    // process bus. The address comes through that link.
    EXPECT_EQ(m_scl.FindClockServerIp(u"ProcessBus"), u"10.1.0.11");
    // An unknown subnetwork gives an empty address and no error.
    EXPECT_EQ(m_scl.FindClockServerIp(u"Nowhere"), u"");
}

// Looking for rcb accepts both names, and the block that stands first wins even though a later one
// matches exactly. A lookup that tried the exact name first and then the suffix would return
// "second".
TEST_F(SclConfigurator, AReportControlNamedWithAndWithout01IsFoundInFileOrder)
{
    SclLDevice* ld = ParseLn0("<ReportControl name=\"rcb01\" rptID=\"first\"/><ReportControl name=\"rcb\" rptID=\"second\"/>");
    ASSERT_NE(ld, nullptr);
    EXPECT_EQ(CSclConfigurator::FindReportControl(ld, u"rcb")->rptID, u"first");
}

TEST_F(SclConfigurator, ReportControlAndGseControlAttributes)
{
    // One fragment, the flag to look at and its expected value. Only the lower-case word true
    // counts as true, so TRUE, 1, yes and an empty value are false. Leaving an attribute out is
    // different from leaving it empty: without indexed the flag is true, with an empty one it is
    // false. includeAll="true" turns the triggers on even over a gi="false" before it.
    struct Case {
        const char* ln0;
        const char* what;
        bool expected;
    } const cases[] = {
        {"<ReportControl name=\"r\"/>", "indexed", true},
        {"<ReportControl name=\"r\" indexed=\"true\"/>", "indexed", true},
        {"<ReportControl name=\"r\" indexed=\"TRUE\"/>", "indexed", false},
        {"<ReportControl name=\"r\" indexed=\"\"/>", "indexed", false},
        {"<ReportControl name=\"r\" buffered=\"1\"/>", "buffered", false},
        {"<ReportControl name=\"r\"><TrgOps dchg=\"true\" dchg2=\"true\"/></ReportControl>", "dchg", true},
        {"<ReportControl name=\"r\"><TrgOps gi=\"false\" includeAll=\"true\"/></ReportControl>", "gi", true},
        // includeAll ends the reading of the attributes after it.
        {"<ReportControl name=\"r\"><TrgOps includeAll=\"true\" gi=\"false\"/></ReportControl>", "gi", true},
        {"<ReportControl name=\"r\"><TrgOps includeAll=\"true\"/></ReportControl>", "dupd", true},
        {"<ReportControl name=\"r\"><TrgOps includeAll=\"false\"/></ReportControl>", "dupd", false},
        {"<ReportControl name=\"r\"><TrgOps dchg=\"yes\"/></ReportControl>", "dchg", false},
        {"<ReportControl name=\"r\"><OptFields bufOvfl=\"false\"/></ReportControl>", "bufOvfl", false},
        {"<ReportControl name=\"r\"><OptFields entryID=\"true\"/></ReportControl>", "entryID", true},
        // Attributes left out keep the schema's defaults, on which this program's own files rely:
        // its TrgOps never carry gi, its OptFields carry bufOvfl only with the Edition 2 extensions.
        {"<ReportControl name=\"r\"><TrgOps dchg=\"true\" qchg=\"true\"/></ReportControl>", "gi", true},
        {"<ReportControl name=\"r\"><TrgOps dchg=\"true\"/></ReportControl>", "dupd", false},
        {"<ReportControl name=\"r\"><OptFields seqNum=\"true\"/></ReportControl>", "bufOvfl", true},
        {"<ReportControl name=\"r\"><OptFields bufOvfl=\"true\"/></ReportControl>", "entryID", false},
        // Options outside a ReportControl change nothing.
        {"<TrgOps dupd=\"true\"/><ReportControl name=\"r\"/>", "dupd", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ln0);
        SclLDevice* ld = ParseLn0(c.ln0);
        ASSERT_NE(ld, nullptr);
        ASSERT_EQ(ld->reportControls.size(), 1u);
        const SclReportControl& rc = ld->reportControls[0];
        // Ties the names used in the table to the fields. A case about another flag needs a row
        // here too, since the loop below compares only when a name matches.
        const std::pair<std::string_view, bool> flags[] = {
            {"indexed", rc.indexed}, {"buffered", rc.buffered}, {"dchg", rc.dchg},     {"gi", rc.gi},
            {"dupd", rc.dupd},       {"bufOvfl", rc.bufOvfl},   {"entryID", rc.entryID}};
        for (const auto& flag : flags) {
            // One side is a string_view, so this compares the text and not two pointers.
            if (flag.first == c.what) {
                EXPECT_EQ(flag.second, c.expected);
            }
        }
    }

    // Leading blanks are skipped and reading stops at the first character that is no digit, so "
    // 12abc" gives 12. Text without a number gives 0. Values out of range are clamped instead of
    // wrapping: 99999999999 becomes 2147483647.
    struct Number {
        const char* text;
        int32_t value;
    } const numbers[] = {{"7", 7}, {" 12abc", 12}, {"abc", 0}, {"", 0}, {"-5", -5}, {"+9", 9},
                         {"2147483647", INT32_MAX}, {"99999999999", INT32_MAX}, {"-99999999999", INT32_MIN}};
    for (const Number& n : numbers) {
        SCOPED_TRACE(n.text);
        const std::string v = n.text;
        // The same text goes through three attributes of two elements, so they must all follow the
        // same rules for numbers.
        SclLDevice* ld = ParseLn0("<GSEControl name=\"g\" confRev=\"" + v + "\"/><ReportControl name=\"r\" bufTime=\"" +
                                  v + "\" intgPd=\"" + v + "\"/>");
        ASSERT_NE(ld, nullptr);
        ASSERT_EQ(ld->gseControls.size(), 1u);
        EXPECT_EQ(ld->gseControls[0].confRev, n.value);
        EXPECT_EQ(ld->reportControls[0].bufTime, n.value);
        EXPECT_EQ(ld->reportControls[0].intgPd, n.value);
    }
}

TEST_F(SclConfigurator, AValueInSeveralChunksIsKeptWhole)
{
    // A character reference, a CDATA section and a comment each split the text the parser hands
    // over; the value is still all of it.
    SclConnectedAp* ap = ParseAddress("<P type=\"IP\">10&#46;0.0.1</P>"
                                      "<P type=\"OSI-AP-Title\">1,3<![CDATA[,77]]>,33</P>"
                                      "<P type=\"IP-GATEWAY\"> 10.0<!-- x -->.0.254 </P>"
                                      "<P type=\"MAC-Address\">01-0c-&#99;d-01-00-01</P>");
    // The reference &#46; is a full stop, so the IP arrives as "10", "." and "0.0.1" and must be
    // joined. Blanks can be trimmed only once the value is complete; trimming each chunk could eat
    // blanks in the middle.
    ASSERT_NE(ap, nullptr);
    EXPECT_EQ(ap->address.ip, u"10.0.0.1");
    // Commas in an AP title become full stops, including the one that came from the CDATA section.
    EXPECT_EQ(ap->address.osiApTitle, u"1.3.77.33");
    EXPECT_EQ(ap->address.ipGateway, u"10.0.0.254");
    ASSERT_EQ(ap->gses.size(), 1u);
    // The reference &#99; is a lower-case c, which must be joined first and then turned to upper
    // case with the rest.
    EXPECT_EQ(ap->gses[0].macAddress, u"01-0C-CD-01-00-01");

    // A value longer than the parser's buffer comes in chunks too.
    const std::string longTitle = "1" + std::string(3000, ',') + "2";
    ap = ParseAddress("<P type=\"OSI-AP-Title\">" + longTitle + "</P>");
    ASSERT_NE(ap, nullptr);
    // The result has 3002 characters. A replacement that covered just the first or last chunk
    // would leave commas behind.
    EXPECT_EQ(ap->address.osiApTitle, u"1" + std::u16string(3000, u'.') + u"2");
}

// A value used to grow without limit: a small gzip file made an address of hundreds of megabytes.
TEST_F(SclConfigurator, AnAddressValuePastItsLimitRefusesTheFile)
{
    // Two less than the limit leaves room for one blank on each side, so the first value is
    // exactly as long as allowed. It is accepted, and its trimmed form has the size of `limit`.
    const std::string limit(CSclConfigurator::kMaxValueBytes - 2, '1');
    SclConnectedAp* ap = ParseAddress("<P type=\"OSI-PSEL\"> " + limit + " </P>");
    ASSERT_NE(ap, nullptr);
    EXPECT_EQ(ap->address.osiPsel.size(), limit.size());

    // The limit counts the bytes before trimming: `limit` and three blanks are one over it, and so
    // is a value of nothing but blanks. In the last case no chunk is too long by itself. With an
    // even limit, the two halves and the one character of the reference add up to one too many, so
    // the sum over all chunks has to be checked.
    struct Case {
        const char* what;
        std::string value;
    } const cases[] = {
        {"one byte too many", limit + "   "},
        {"blanks count too", " " + std::string(CSclConfigurator::kMaxValueBytes, ' ')},
        {"in chunks around references", std::string(CSclConfigurator::kMaxValueBytes / 2, '1') + "&#49;" +
                                            std::string(CSclConfigurator::kMaxValueBytes / 2, '1')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The unread blanks or digits would not show in the result, so the refusal itself is what
        // is tested.
        EXPECT_EQ(ParseAddress("<P type=\"OSI-PSEL\">" + c.value + "</P>"), nullptr);
        ExpectEmpty();
    }
    // Also a GSE address, and a value of a P type nobody reads.
    EXPECT_EQ(ParseAddress("<P type=\"MAC-Address\">" + cases[0].value + "</P>"), nullptr);
    EXPECT_EQ(ParseAddress("<P type=\"OSI-AP-Invoke\">" + cases[0].value + "</P>"), nullptr);

    // 64 MB of one value in a file of some 64 KB.
    const std::string text = "<SCL><Communication><SubNetwork name=\"N\"><ConnectedAP iedName=\"I\" apName=\"A\"><Address>"
                             "<P type=\"IP\">" + std::string(64 << 20, '1') +
                             "</P></Address></ConnectedAP></SubNetwork></Communication></SCL>";
    WriteAll(m_temp.File("huge.scd.gz"), Gzip(text));
    EXPECT_EQ(m_scl.ParseFile(m_temp.File("huge.scd.gz").toStdString()), -1);
    ExpectEmpty();
}

// Elements were matched by their whole name, so a valid file whose elements carry a prefix of the
// SCL namespace showed no IEDs.
TEST_F(SclConfigurator, ElementsAreKnownByTheirNameInTheSclNamespace)
{
    // C: is a marker that withPrefix exchanges for the prefix of the case. The x: attribute keeps
    // its own prefix in every case.
    const std::string body = "<C:Communication><C:SubNetwork name=\"N\"><C:ConnectedAP iedName=\"I\" apName=\"A\">"
                             "<C:Address><C:P type=\"IP\">10.0.0.9</C:P></C:Address></C:ConnectedAP></C:SubNetwork>"
                             "</C:Communication><C:IED name=\"I\" manufacturer=\"ZOLT Ltd.\"><C:AccessPoint name=\"A\">"
                             "<C:Server><C:LDevice inst=\"LD0\"><C:LN0 lnClass=\"LLN0\" inst=\"\">"
                             "<C:ReportControl name=\"rc\" x:rptID=\"not an attribute of ours\"/></C:LN0>"
                             "</C:LDevice></C:Server></C:AccessPoint></C:IED>";
    // The search starts from the beginning after each replacement, so neither the prefix nor the
    // declaration may contain "C:", or the loop would not end. An empty prefix just removes the
    // markers.
    const auto withPrefix = [&](const std::string& prefix, const std::string& declaration) {
        std::string text = "<C:SCL xmlns:x=\"http://vendor.example.com/x\" " + declaration + ">" + body + "</C:SCL>";
        for (size_t at; (at = text.find("C:")) != std::string::npos;)
            text.replace(at, 2, prefix);
        return text;
    };
    const std::string scl = "http://www.iec.ch/61850/2003/SCL";
    // The cases share one body and differ in prefix and declaration. A file without any namespace
    // is read as well, while a prefix bound to a foreign one hides all elements.
    struct Case {
        const char* what;
        std::string text;
        size_t ieds;
    } const cases[] = {
        {"a prefix", withPrefix("scl:", "xmlns:scl=\"" + scl + "\""), 1},
        {"another prefix", withPrefix("iec:", "xmlns:iec=\"" + scl + "\""), 1},
        {"the default namespace", withPrefix("", "xmlns=\"" + scl + "\""), 1},
        {"no namespace at all", withPrefix("", ""), 1},
        {"a prefix of another namespace", withPrefix("v:", "xmlns:v=\"http://vendor.example.com/scl\""), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A document of foreign elements only is still well-formed, so it parses with 0 and simply
        // holds no IEDs.
        ASSERT_EQ(Parse(c.text), 0);
        ASSERT_EQ(m_scl.Ieds().size(), c.ieds);
        if (c.ieds == 0) {
            EXPECT_TRUE(m_scl.ConnectedAps().empty());
            continue;
        }
        const SclIed& ied = *m_scl.Ieds()[0];
        EXPECT_EQ(ied.manufacturer, u"ZOLT Ltd.");
        ASSERT_EQ(ied.accessPoints.size(), 1u);
        // The link needs the names on both sides, so it shows that the communication section was
        // understood under the prefix too.
        ASSERT_NE(ied.accessPoints[0].connectedAp, nullptr);
        EXPECT_EQ(ied.accessPoints[0].connectedAp->address.ip, u"10.0.0.9");
        ASSERT_EQ(ied.accessPoints[0].lDevices.size(), 1u);
        ASSERT_EQ(ied.accessPoints[0].lDevices[0].reportControls.size(), 1u);
        // A qualified attribute is not the plain one.
        EXPECT_EQ(ied.accessPoints[0].lDevices[0].reportControls[0].rptID, u"");
    }

    // Elements of another namespace inside an SCL file are not ours, whatever their name.
    ASSERT_EQ(Parse("<SCL xmlns=\"" + scl + "\" xmlns:v=\"http://vendor.example.com/scl\">"
                    "<v:IED name=\"V\" manufacturer=\"ZOLT Ltd.\"/><IED name=\"I\" manufacturer=\"ZOLT Ltd.\">"
                    "<v:AccessPoint name=\"X\"/></IED></SCL>"),
              0);
    // The v:IED has one of the accepted makers and differs from a real one only in its namespace.
    // The v:AccessPoint shows that the same rule holds inside an element that is read.
    ASSERT_EQ(m_scl.Ieds().size(), 1u);
    EXPECT_EQ(m_scl.Ieds()[0]->name, u"I");
    EXPECT_TRUE(m_scl.Ieds()[0]->accessPoints.empty());
}

// Names are known by the address of the parser's copy of each; a file with more distinct names
// than are remembered still has every one of ours read, before and after the others.
TEST_F(SclConfigurator, ManyDistinctNamesLeaveOursKnown)
{
    // Makes 1500 attributes, x0 to x1499. Their names differ because XML refuses an attribute
    // given twice in one element.
    std::string others;
    for (int i = 0; i < 1500; ++i)
        others += " x" + std::to_string(i) + "=\"\"";
    // The crowd stands between the names that matter: name is seen before it, manufacturer and
    // AccessPoint for the first time after it, and type only in the last IED. Names met early and
    // late must both be recognised, and name again after each crowd.
    ASSERT_EQ(Parse("<SCL><IED name=\"I\"" + others + " manufacturer=\"ZOLT Ltd.\"><AccessPoint" + others +
                    " name=\"A\"/></IED><IED type=\"T\"" + others + " name=\"J\"/></SCL>"),
              0);
    ASSERT_EQ(m_scl.Ieds().size(), 2u);
    EXPECT_EQ(m_scl.Ieds()[0]->name, u"I");
    EXPECT_EQ(m_scl.Ieds()[0]->manufacturer, u"ZOLT Ltd.");
    ASSERT_EQ(m_scl.Ieds()[0]->accessPoints.size(), 1u);
    EXPECT_EQ(m_scl.Ieds()[0]->accessPoints[0].name, u"A");
    EXPECT_EQ(m_scl.Ieds()[1]->name, u"J");
    EXPECT_EQ(m_scl.Ieds()[1]->type, u"T");
}

// Types that belong to the other kind of address, types in the wrong case and a P without a type
// are passed over.
TEST_F(SclConfigurator, PValuesOnlyOfTheirOwnAddress)
{
    SclConnectedAp* ap = ParseAddress("<P type=\"IP\">1.2.3.4</P><P type=\"APPID\">0001</P>"
                                      "<P type=\"VLAN-ID\">5</P><P type=\"ip\">9.9.9.9</P><P>7</P>");
    ASSERT_NE(ap, nullptr);
    // The later P of type "ip" does not overwrite it, because types are compared with their case.
    EXPECT_EQ(ap->address.ip, u"1.2.3.4");
    // APPID and VLAN-ID are taken by the GSE, although the same elements also stood in the access
    // point's own address.
    EXPECT_EQ(ap->gses[0].appId, u"0001");
    EXPECT_EQ(ap->gses[0].vlanId, u"5");
    EXPECT_EQ(ap->gses[0].macAddress, u"");

    // An empty P keeps what an earlier one gave; one of blanks empties it.
    ap = ParseAddress("<P type=\"IP\">1.2.3.4</P><P type=\"IP\"></P><P type=\"IP-SUBNET\">255.0.0.0</P>"
                      "<P type=\"IP-SUBNET\">  </P>");
    ASSERT_NE(ap, nullptr);
    EXPECT_EQ(ap->address.ip, u"1.2.3.4");
    EXPECT_EQ(ap->address.ipSubnet, u"");
}

// An access point is linked only to a ConnectedAP that was read before it. In the reverse order
// both are kept but stay unconnected, and the parse still succeeds.
TEST_F(SclConfigurator, TheCommunicationSectionMustComeFirst)
{
    ASSERT_EQ(Parse("<SCL><IED name=\"I\" manufacturer=\"Korvalis Electric\"><AccessPoint name=\"A\" clock=\"true\"/></IED>"
                    "<Communication><SubNetwork name=\"N\"><ConnectedAP iedName=\"I\" apName=\"A\"/></SubNetwork>"
                    "</Communication></SCL>"),
              0);
    ASSERT_EQ(m_scl.Ieds().size(), 1u);
    ASSERT_EQ(m_scl.ConnectedAps().size(), 1u);
    EXPECT_EQ(m_scl.Ieds()[0]->accessPoints[0].connectedAp, nullptr);
    // The clock is on, but without a link there is no way from the access point to a subnetwork or
    // an address.
    EXPECT_EQ(m_scl.FindClockServerIp(u"N"), u"");
}

// Each element counts only inside its proper parent. The misplaced ones are named x or stray, so a
// failure shows what slipped in.
TEST_F(SclConfigurator, ElementsOutOfPlaceChangeNothing)
{
    ASSERT_EQ(Parse("<SCL><FCDA ldInst=\"x\"/><ExtRef iedName=\"x\"/><LDevice inst=\"x\"/><ConnectedAP apName=\"x\"/>"
                    "<P type=\"IP\">1.1.1.1</P>"
                    "<IED name=\"I\"><LDevice inst=\"stray\"/><AccessPoint name=\"A\"><Server><LDevice inst=\"L\">"
                    "<DataSet name=\"stray\"/><LN0><FCDA ldInst=\"stray\"/><Inputs><FCDA ldInst=\"stray\"/></Inputs>"
                    "<DataSet name=\"d\"><ExtRef iedName=\"stray\"/></DataSet></LN0>"
                    "</LDevice></Server></AccessPoint></IED></SCL>"),
              0);
    EXPECT_TRUE(m_scl.ConnectedAps().empty());
    ASSERT_EQ(m_scl.Ieds().size(), 1u);
    ASSERT_EQ(m_scl.Ieds()[0]->accessPoints.size(), 1u);
    ASSERT_EQ(m_scl.Ieds()[0]->accessPoints[0].lDevices.size(), 1u);
    const SclLDevice& ld = m_scl.Ieds()[0]->accessPoints[0].lDevices[0];
    EXPECT_EQ(ld.inst, u"L");
    // The dataset directly under the LDevice is ignored and the one inside LN0 is taken.
    ASSERT_EQ(ld.dataSets.size(), 1u);
    EXPECT_EQ(ld.dataSets[0].name, u"d");
    // The two stray members came before the dataset opened, one in LN0 and one in Inputs, and must
    // not be saved up for it.
    EXPECT_TRUE(ld.dataSets[0].fcdas.empty());
    EXPECT_TRUE(ld.extRefs.empty());

    // A GSEControl inside a dataset ends its reading: the dataset is dropped, and none of its
    // members joins the next one.
    const SclLDevice* cut = ParseLn0("<DataSet name=\"cut\"><FCDA ldInst=\"first\"/><GSEControl name=\"g\"/>"
                                     "<FCDA ldInst=\"lost\"/></DataSet>"
                                     "<DataSet name=\"next\"><FCDA ldInst=\"own\"/></DataSet>");
    // "first" had already been collected when the GSEControl came, and "lost" follows while no
    // dataset is being read. A member list that was not cleared would show up in "next".
    ASSERT_NE(cut, nullptr);
    ASSERT_EQ(cut->dataSets.size(), 1u);
    EXPECT_EQ(cut->dataSets[0].name, u"next");
    ASSERT_EQ(cut->dataSets[0].fcdas.size(), 1u);
    EXPECT_EQ(cut->dataSets[0].fcdas[0].ldInst, u"own");
}

// Errors often turn up after complete IEDs have been read, so the results gathered until then have
// to be thrown away as well.
TEST_F(SclConfigurator, BrokenFilesLeaveNothing)
{
    const std::string station = ReadAll(TestDataPath("iec61850/station.scd"));
    // With an empty station the two cut cases would be the same as the empty one and prove
    // nothing.
    ASSERT_FALSE(station.empty());
    // The first case needs the OTHER1 element in the station file: if find did not meet it, substr
    // would return the whole file, which parses. Most of the others hold a full IED of an accepted
    // maker, so anything kept by mistake would be found by ExpectEmpty.
    struct Case {
        const char* what;
        std::string text;
    } const cases[] = {
        // Cut after the first IED: what came before it is not used either.
        {"truncated", station.substr(0, station.find("<IED name=\"OTHER1\""))},
        {"cut inside a tag", station.substr(0, station.size() / 2)},
        {"mismatched end tag", "<SCL><IED name=\"I\" manufacturer=\"Korvalis Electric\"></AccessPoint></IED></SCL>"},
        {"attribute twice", "<SCL><IED name=\"I\" name=\"J\" manufacturer=\"Korvalis Electric\"/></SCL>"},
        {"content after the root", "<SCL><IED name=\"I\" manufacturer=\"Korvalis Electric\"></IED></SCL><SCL/>"},
        {"not XML", "IED name=I"},
        {"empty", ""},
        {"bytes that are not UTF-8", "<SCL><IED name=\"\xff\xfe\" manufacturer=\"Korvalis Electric\"></IED></SCL>"},
        {"undeclared entity", "<SCL><IED name=\"&ied;\" manufacturer=\"Korvalis Electric\"/></SCL>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Parse(c.text), -1);
        ExpectEmpty();
    }

    EXPECT_EQ(m_scl.ParseFile(m_temp.File("missing.scd").toStdString()), -1);
    ExpectEmpty();
    // A folder may open without an error on some systems and fail only on reading, so it is a case
    // of its own beside the missing file.
    EXPECT_EQ(m_scl.ParseFile(m_temp.PathStd()), -1);  // a folder
    ExpectEmpty();

    // A file parsed after a broken one starts afresh, and so does a second parse.
    ASSERT_EQ(m_scl.ParseFile(StationPath()), 0);
    // The second parse of the same file must give 3 and 4 entries again, not 6 and 8.
    ASSERT_EQ(m_scl.ParseFile(StationPath()), 0);
    EXPECT_EQ(m_scl.Ieds().size(), 3u);
    EXPECT_EQ(m_scl.ConnectedAps().size(), 4u);
}

// The document refers to an entity ip that it does not declare; each DOCTYPE put before it offers
// a definition in another way. All are refused, whether the definition is outside or inside the
// file.
TEST_F(SclConfigurator, EntitiesDtdsAndNestingAreNotFollowed)
{
    const QString secretPath = m_temp.File("secret.txt");
    WriteAll(secretPath, "10.6.6.6");
    WriteAll(m_temp.File("ext.dtd"), "<!ENTITY ip \"10.7.7.7\">");
    const std::string scl = "<SCL><Communication><SubNetwork name=\"N\"><ConnectedAP iedName=\"I\" apName=\"A\">"
                            "<Address><P type=\"IP\">&ip;</P></Address></ConnectedAP></SubNetwork></Communication></SCL>";

    // An external entity naming a local file: the file is not read and the document is refused.
    EXPECT_EQ(Parse("<!DOCTYPE SCL [<!ENTITY ip SYSTEM \"file://" + secretPath.toStdString() + "\">]>" + scl), -1);
    ExpectEmpty();
    // Entities that grow exponentially are not expanded.
    std::string laughs = "<!DOCTYPE SCL [<!ENTITY l0 \"lol\">";
    // Each level names the one below it ten times, so l9 stands for 10^9 copies of "lol", about 3
    // GB of text from a few hundred bytes.
    for (int i = 1; i <= 9; ++i)
        laughs += "<!ENTITY l" + std::to_string(i) + " \"" + [&] {
            std::string s;
            for (int k = 0; k < 10; ++k)
                s += "&l" + std::to_string(i - 1) + ";";
            return s;
        }() + "\">";
    laughs += "<!ENTITY ip \"&l9;\">]>";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Parse(laughs + scl), -1);
    // Expansion would show as time and memory rather than as a wrong result. The bound is wide so
    // that a slow machine does not fail the test.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    ExpectEmpty();
    // An internal one is not replaced either.
    EXPECT_EQ(Parse("<!DOCTYPE SCL [<!ENTITY ip \"10.8.8.8\">]>" + scl), -1);
    ExpectEmpty();

    // An external DTD is not loaded, over the network or from a file: the entity it would have
    // given is unknown, and a file whose text cannot be read whole is refused.
    for (const std::string& dtd : {std::string("http://127.0.0.1:9/scl.dtd"), m_temp.File("ext.dtd").toStdString()}) {
        SCOPED_TRACE(dtd);
        EXPECT_EQ(Parse("<!DOCTYPE SCL SYSTEM \"" + dtd + "\">" + scl), -1);
        ExpectEmpty();
        // The same in an attribute value, which the parser handles apart from the text of an
        // element.
        EXPECT_EQ(Parse("<!DOCTYPE SCL SYSTEM \"" + dtd + "\"><SCL><IED name=\"&ied;\"/></SCL>"), -1);
        ExpectEmpty();
    }
    // Nor are external parameter entities.
    EXPECT_EQ(Parse("<!DOCTYPE SCL [<!ENTITY % p SYSTEM \"" + m_temp.File("ext.dtd").toStdString() + "\"> %p;]>" + scl), -1);
    ExpectEmpty();
    // A DTD that the document does not need changes nothing.
    EXPECT_EQ(Parse("<!DOCTYPE SCL SYSTEM \"http://127.0.0.1:9/scl.dtd\"><SCL><IED name=\"I\"/></SCL>"), 0);
    // The DOCTYPE alone is no reason to refuse: no entity is used, so nothing is missing from the
    // text.
    EXPECT_EQ(m_scl.Ieds().size(), 1u);

    // Nesting deeper than the parser allows is refused.
    std::string deep = "<SCL><IED name=\"I\" manufacturer=\"Korvalis Electric\"/>";
    // The elements are properly closed and of a kind that is not read, so depth is the only thing
    // wrong with the file.
    for (int i = 0; i < 300; ++i)
        deep += "<Private>";
    for (int i = 0; i < 300; ++i)
        deep += "</Private>";
    EXPECT_EQ(Parse(deep + "</SCL>"), -1);
    ExpectEmpty();
}

TEST_F(SclConfigurator, GzipFilesAreReadUpToTheLimit)
{
    const std::string station = ReadAll(TestDataPath("iec61850/station.scd"));
    WriteAll(m_temp.File("station.scd.gz"), Gzip(station));
    // Compressed input goes through the same ParseFile as plain text, and the counts must be those
    // of the plain station file.
    ASSERT_EQ(m_scl.ParseFile(m_temp.File("station.scd.gz").toStdString()), 0);
    EXPECT_EQ(m_scl.Ieds().size(), 3u);
    EXPECT_EQ(m_scl.ConnectedAps()[0]->gses[0].macAddress, u"01-0C-CD-01-00-01");

    // A small file that unpacks to more than the limit is refused as broken: gzip members, one
    // of them a MiB of blanks over and over, which the reader takes one after another.
    const std::string blanks = Gzip(std::string(1 << 20, ' '));
    std::string bomb = Gzip("<SCL><IED name=\"I\" manufacturer=\"Korvalis Electric\"/>");
    // The loop runs once more than the limit has MiB: a limit of N MiB gives N + 1 members, so the
    // blanks alone exceed it.
    for (size_t i = 0; i <= CSclConfigurator::kMaxFileBytes >> 20; ++i)
        bomb += blanks;
    // The closing tag makes the unpacked text a well-formed document, so only its size can be the
    // cause of the refusal.
    bomb += Gzip("</SCL>");
    // Makes sure that the file on disk stays under 1 MiB, so what is measured must be the unpacked
    // bytes.
    EXPECT_LT(bomb.size(), size_t{1} << 20);
    WriteAll(m_temp.File("bomb.scd"), bomb);
    EXPECT_EQ(m_scl.ParseFile(m_temp.File("bomb.scd").toStdString()), -1);
    ExpectEmpty();
}

// SelectIed passes the names of the compatible IEDs to a callback and turns the name it returns
// into an IED. The callback takes the place of the dialog.
TEST_F(SclConfigurator, SelectIedOffersOurIedsInFileOrder)
{
    ScopedFakeHost host;
    ASSERT_EQ(m_scl.ParseFile(StationPath()), 0);
    std::vector<std::u16string> offered;
    SclIed* chosen = m_scl.SelectIed([&](const std::vector<std::u16string>& names) {
        offered = names;
        return std::optional<std::u16string>(u"REF2");
    });
    // OTHER1 stands between the two in the file and is left out because of its maker.
    EXPECT_EQ(offered, (std::vector<std::u16string>{u"REF1", u"REF2"}));
    EXPECT_EQ(chosen, m_scl.FindIed(u"REF2"));
    // No choice gives null, and as the user has decided this there is no message either.
    EXPECT_EQ(m_scl.SelectIed([](const std::vector<std::u16string>&) { return std::nullopt; }), nullptr);
    EXPECT_TRUE(host.Messages().empty());
}

TEST_F(SclConfigurator, SelectIedWithoutCompatibleDevicesTellsTheUser)
{
    // The context is shared by the program, so the test's name for it is put back at the end.
    const ProgramContext saved = ProgramContext::Current();
    ProgramContext context;
    context.programName = "Zoltcfg";
    ProgramContext::SetCurrent(context);
    // The maker must match to the letter: another case, a missing full stop, a leading blank and
    // no manufacturer at all are refused. In the last case the IED between the two accepted ones
    // is skipped, and the order stays that of the file.
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::u16string> offered;
    } const cases[] = {
        {"no IED", "<SCL/>", {}},
        {"other makers only",
         "<SCL><IED name=\"A\" manufacturer=\"Korvalis electric\"/><IED name=\"B\" manufacturer=\"ZOLT Ltd\"/>"
         "<IED name=\"C\" manufacturer=\" Korvalis Electric\"/><IED name=\"D\"/></SCL>",
         {}},
        {"both makers",
         "<SCL><IED name=\"A\" manufacturer=\"ZOLT Ltd.\"/><IED name=\"B\" manufacturer=\"X\"/>"
         "<IED name=\"C\" manufacturer=\"Korvalis Electric\"/></SCL>",
         {u"A", u"C"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new host for each case, so the messages counted below are those of this case alone.
        ScopedFakeHost host;
        Parse(c.text);
        bool asked = false;
        std::vector<std::u16string> offered;
        m_scl.SelectIed([&](const std::vector<std::u16string>& names) {
            asked = true;
            offered = names;
            return std::optional<std::u16string>();
        });
        // With nothing to offer the callback is not called at all, so the user gets the warning
        // and no empty list.
        EXPECT_EQ(asked, !c.offered.empty());
        EXPECT_EQ(offered, c.offered);
        const auto messages = host.Messages();
        if (c.offered.empty()) {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].text, "There are no compatible devices in the configuration!");
            // The caption is the program name set at the start of the test.
            EXPECT_EQ(messages[0].caption, "Zoltcfg");
            EXPECT_EQ(messages[0].icon, SystemIcon::Warning);
        } else {
            EXPECT_TRUE(messages.empty());
        }
    }
    ProgramContext::SetCurrent(saved);
}

// A file that could not be read used to end in "There are no compatible devices".
TEST_F(SclConfigurator, SelectIedAfterAFileThatCouldNotBeReadSaysSo)
{
    // The parse is kept as a function so that it runs inside the loop, with that case's host in
    // place. Message 35 is for a file that could not be read at all, 34 for one whose contents
    // were refused, including a value that is too long.
    struct Case {
        const char* what;
        std::function<int()> parse;
        int message;  // of the catalog
    } const cases[] = {
        {"missing", [&] { return m_scl.ParseFile(m_temp.File("missing.scd").toStdString()); }, 35},
        {"a folder", [&] { return m_scl.ParseFile(m_temp.PathStd()); }, 35},
        {"not well-formed", [&] { return Parse("<SCL><IED name=\"A\" manufacturer=\"ZOLT Ltd.\"/>"); }, 34},
        {"undeclared entity", [&] { return Parse("<SCL><IED name=\"&a;\" manufacturer=\"ZOLT Ltd.\"/></SCL>"); }, 34},
        {"a value past its limit",
         [&] { return ParseAddress("<P type=\"IP\">" + std::string(CSclConfigurator::kMaxValueBytes + 1, '1') + "</P>")
                          ? 0 : -1; },
         34},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedFakeHost host;
        // The lambdas all end in 0 or -1; the one built on ParseAddress maps its null pointer to
        // -1.
        EXPECT_EQ(c.parse(), -1);
        bool asked = false;
        EXPECT_EQ(m_scl.SelectIed([&](const std::vector<std::u16string>&) {
            asked = true;
            return std::optional<std::u16string>();
        }),
                  nullptr);
        // After a failed parse there is nothing to choose from, and the cause must be reported
        // instead of a list or the warning about compatible devices.
        EXPECT_FALSE(asked);
        EXPECT_TRUE(host.Messages().empty());
        // The failure arrives through the host's questions, identified by its catalog code, and
        // not through Messages as the warning does.
        const auto questions = host.Questions();
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_EQ(questions[0].code, c.message);
    }
    // The next file read is judged on its own.
    ScopedFakeHost host;
    // An empty but valid file replaces the failure remembered from the loop. SelectIed must now
    // give the warning about devices again, and no question.
    ASSERT_EQ(Parse("<SCL/>"), 0);
    m_scl.SelectIed([](const std::vector<std::u16string>&) { return std::nullopt; });
    ASSERT_EQ(host.Messages().size(), 1u);
    EXPECT_EQ(host.Messages()[0].text, "There are no compatible devices in the configuration!");
    EXPECT_TRUE(host.Questions().empty());
}
