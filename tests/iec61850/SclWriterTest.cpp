#include "iec61850/SclModel.h"

#include "FakeHost.h"
#include "SclModelFixtures.h"
#include "SclWriterSupport.h"
#include "ScriptFileChooser.h"

#include "common/Host.h"
#include "platform/ProgramFiles.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

using Texts = std::vector<std::string>;

// The feeder's model with the relay's template in the program folder and the dialogs answered.
class SclWriter : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = platform::CProgramFiles::ProgramFolder();
        platform::CProgramFiles::SetProgramFolder(m_temp.Path());
        QDir(m_temp.Path()).mkpath("ICD");
        IHost::SetCurrent(&m_host);
    }
    void TearDown() override
    {
        IHost::SetCurrent(nullptr);
        platform::CProgramFiles::SetProgramFolder(m_folder);
    }

    void InstallTemplate(const std::string& name, const std::string& text)
    {
        WriteGzip(m_temp.File("ICD/" + QString::fromStdString(name)), text);
    }
    static std::string FixtureTemplate() { return ReadText(TestDataPath("iec61850/template.icd")); }

    // The model of `device` answering the options dialog with OK and the save dialog with `target`.
    std::unique_ptr<CSclModel> Model(const CDevice* device, bool iid = false)
    {
        auto model = std::make_unique<CSclModel>(device);
        model->SetOptionsChooser([](CSclOptionFlags&) { return true; });
        model->SetFileChooser(&m_chooser);
        EXPECT_TRUE(model->RunOptionsDialog(iid));
        return model;
    }

    // `source` copied into a new file by the model: the file's text.
    std::string Transform(CSclModel& model, const std::string& source)
    {
        WriteText(m_temp.File("source.xml"), source);
        EXPECT_EQ(model.TransformFile(m_temp.File("source.xml"), m_temp.File("out.xml")), 0);
        return ReadText(m_temp.File("out.xml"));
    }

    TempFolder m_temp;
    FakeHost m_host;
    ScriptFileChooser m_chooser;
    QString m_folder;
};

} // namespace

TEST_F(SclWriter, CreateIcdCopiesTheTemplateWithTheModelMergedIn)
{
    const std::unique_ptr<CDevice> device = LoadDeviceModel("feeder-ied.zf2");
    InstallTemplate("MICDED210.5.gz", FixtureTemplate());
    const QString target = m_temp.File("feeder.icd");
    m_chooser.answers = {target};
    const std::unique_ptr<CSclModel> model = Model(device.get());
    ASSERT_EQ(model->Options(), kSclEdition2Preset);

    EXPECT_TRUE(model->CreateIcdFromTemplate());

    ASSERT_EQ(m_chooser.requests.size(), 1u);
    const FileDialogRequest& request = m_chooser.requests[0];
    EXPECT_EQ(request.kind, FileDialogRequest::Kind::Save);
    EXPECT_EQ(request.defaultExtension, "icd");
    EXPECT_TRUE(request.overwritePrompt);
    ASSERT_EQ(request.filters.size(), 2u);
    EXPECT_EQ(request.filters[0].first, "ICD Files (*.icd)");
    EXPECT_TRUE(m_host.Questions().empty());

    const std::string written = ReadText(target);
    EXPECT_TRUE(MatchesGoldenFile(written, "feeder-template.icd"));
    const ParsedScl scl(written);
    ASSERT_TRUE(scl.WellFormed());
    // What a reader of the file relies on, besides the golden text.
    EXPECT_EQ(scl.Values("/s:SCL/s:IED/@name"), Texts{"FEEDER1"});
    EXPECT_EQ(scl.Values("//s:ConnectedAP/s:Address/s:P[@type='OSI-PSEL']"), Texts{"0000000A"});
    EXPECT_EQ(scl.Values("//s:LN0/s:DataSet/@name"), (Texts{"DS1", "GDS1", "DynDS1"}));
    EXPECT_EQ(scl.Count("//s:LN[@lnClass='MMXU']"), 0u);           // not in use, with its dataset
    EXPECT_EQ(scl.Count("//s:LNodeType[@id='MMXU_1']"), 0u);
    EXPECT_EQ(scl.Count("//s:LNodeType[@id='UNUSED_1']"), 0u);
    EXPECT_EQ(scl.Values("//s:LNodeType/@id"), (Texts{"LLN0_0", "LPHD_0", "PTOC_1", "XCBR_1"}));
    EXPECT_EQ(scl.Values("//s:LN[@lnClass='PTOC']//s:DAI[@name='d']/s:Val"), Texts{"Overcurrent stage 1"});
    EXPECT_EQ(scl.Values("//s:LN0//s:DAI[@name='swRev']/s:Val"), Texts{"10.5"});
    EXPECT_EQ(scl.Values("//s:LN0//s:DAI[@name='ctlModel']/s:Val"), Texts{"status-only"});
    EXPECT_EQ(scl.Values("//s:LN[@lnClass='XCBR']//s:DAI[@name='ctlModel']/s:Val"), Texts{"sbo-with-normal-security"});
    EXPECT_EQ(scl.Values("//s:DAI[@name='multiplier']/s:Val"), Texts{"k"});
    EXPECT_EQ(scl.Values("//s:DAI[@name='vendor']/s:Val"), Texts{"x & y"});
}

TEST_F(SclWriter, TheRelaysMasterFileBecomesACidWithItsInputs)
{
    const std::unique_ptr<CDevice> device = LoadDeviceModel("feeder-ied.zf2");
    const QString target = m_temp.File("feeder.cid");
    m_chooser.answers = {target};
    const std::unique_ptr<CSclModel> model = Model(device.get(), true);
    // The relay's references for NI1 and ANI1; NI9 and XNI1 are no rows of this relay.
    const std::string extRefs =
        "<SCL><IED><AccessPoint><Server><LDevice><LN0><Inputs>"
        "<ExtRef iedName=\"PEER\" ldInst=\"LD0\" prefix=\"\" lnClass=\"XCBR\" lnInst=\"1\" doName=\"Pos\" daName=\"stVal\" intAddr=\"NI1:01-0C-CD-01-00-02:0002:1:1\"/>"
        "<ExtRef iedName=\"PEER\" ldInst=\"LD0\" lnClass=\"MMXU\" lnInst=\"2\" doName=\"TotW\" intAddr=\"ANI1\"/>"
        "<ExtRef iedName=\"NOBODY\" ldInst=\"X\" lnClass=\"GGIO\" lnInst=\"1\" doName=\"Ind\" intAddr=\"NI9\"/>"
        "<ExtRef iedName=\"NOBODY\" ldInst=\"X\" lnClass=\"GGIO\" lnInst=\"1\" doName=\"Ind\" intAddr=\"XNI1\"/>"
        "</Inputs></LN0></LDevice></Server></AccessPoint></IED></SCL>";
    model->SetReceivedFiles(Bytes(FixtureTemplate()), Bytes(extRefs));

    EXPECT_TRUE(model->SaveFromDevice());

    ASSERT_EQ(m_chooser.requests.size(), 1u);
    EXPECT_EQ(m_chooser.requests[0].defaultExtension, "cid");
    ASSERT_EQ(m_chooser.requests[0].filters.size(), 3u);
    EXPECT_EQ(m_chooser.requests[0].filters[1].first, "IID Files (*.iid)");
    const std::string written = ReadText(target);
    EXPECT_TRUE(MatchesGoldenFile(written, "feeder-master.cid"));
    const ParsedScl scl(written);
    ASSERT_TRUE(scl.WellFormed());
    // With option bit 3 every row is listed; a row with its whole reference carries a plain
    // address, the others their source identity; a row not in use has none.
    EXPECT_EQ(scl.Values("//s:Inputs/s:ExtRef/@intAddr"),
              (Texts{"NI1", "NI2", "NI3:01-0C-CD-01-00-02:0003:2:4:", "ANI1:01-0C-CD-01-00-02:0005:0:0"}));
    EXPECT_EQ(scl.Values("//s:Inputs/s:ExtRef/@iedName"), (Texts{"PEER", "PEER"}));
    EXPECT_EQ(scl.Values("//s:Inputs/s:ExtRef/@desc"), (Texts{"Bit0", "Bit1", "Bit2"}));
}

TEST_F(SclWriter, InputsAppearOnlyWhenConfiguredOrAskedFor)
{
    const std::unique_ptr<CDevice> device = LoadDeviceModel("feeder-ied.zf2");
    const std::string source = "<SCL><IED><LN0 lnClass=\"LLN0\" inst=\"\"><Inputs><ExtRef intAddr=\"NI1\"/></Inputs>"
                               "<DOI name=\"Beh\"/></LN0></IED></SCL>";
    const std::string niReference = "<ExtRef iedName=\"P\" ldInst=\"L\" lnClass=\"GGIO\" lnInst=\"1\" doName=\"Ind\" "
                                    "daName=\"stVal\" intAddr=\"NI1\"/>";
    struct Case {
        uint32_t options;
        bool referenced;
        size_t inputs;
        Texts addresses;
    } cases[] = {
        {0, false, 0, {}},
        {kSclEdition2 | kSclAllGooseInputs, false, 1,
         {"NI1:01-0C-CD-01-00-02:0002:1:1:PEER_GO", "NI2", "NI3:01-0C-CD-01-00-02:0003:2:4:", "ANI1:01-0C-CD-01-00-02:0005:0:0"}},
        {0, true, 1, {"NI1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        CSclModel model(device.get());
        model.SetOptions(c.options);
        if (c.referenced) {
            ASSERT_EQ(model.ImportExtRefs(Bytes("<SCL>" + niReference + "</SCL>")), 0);
        }
        const ParsedScl scl(Transform(model, source));
        ASSERT_TRUE(scl.WellFormed());
        EXPECT_EQ(scl.Count("//Inputs"), c.inputs);
        EXPECT_EQ(scl.Values("//Inputs/ExtRef/@intAddr"), c.addresses);
        EXPECT_EQ(scl.Count("//DOI[@name='Beh']"), 1u);
    }
}

TEST_F(SclWriter, ReportControlNamesFollowTheModeAndTheOptions)
{
    std::string source = "<SCL><LN0 lnClass=\"LLN0\" inst=\"\">";
    for (const char* kind : {"brcbEV", "urcbEV"}) {
        for (int n = 1; n <= 8; ++n)
            source += "<ReportControl name=\"" + std::string(kind) + std::to_string(n) + "01\" confRev=\"1\"/>";
    }
    source += "</LN0></SCL>";
    const auto names = [](const char* kind, const char* format) {
        Texts texts;
        for (int n = 1; n <= 8; ++n) {
            char name[32];
            std::snprintf(name, sizeof name, format, kind, n);
            texts.push_back(name);
        }
        return texts;
    };
    const auto both = [&](const char* format) {
        Texts texts = names("brcbEV", format);
        const Texts u = names("urcbEV", format);
        texts.insert(texts.end(), u.begin(), u.end());
        return texts;
    };
    struct Case {
        const char* rcbsMode;
        uint32_t options;
        Texts names;
        Texts maxima;  // of RptEnabled
        Texts indexed;
    } cases[] = {
        {"On", 0, {"brcbEV1", "urcbEV1"}, {"8", "8"}, {}},
        {"On", kSclRcbIndexes, both("%s10%d"), {}, {}},
        {"On", kSclRcbIndexes | kSclEdition2 | kSclRcbNamingInfo, both("%s10%d"), {}, Texts(16, "false")},
        {"Off", 0, both("%s%d"), {}, {}},
        {"Off", kSclRcbIndexes, both("%s%d01"), {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rcbsMode) + " " + std::to_string(c.options));
        const std::unique_ptr<CDevice> device = DeviceWith({{"I61850_RCBsMode", {Utf8ToUtf16(c.rcbsMode)}, kOffOn}});
        CSclModel model(device.get());
        model.SetOptions(c.options);
        const ParsedScl scl(Transform(model, source));
        ASSERT_TRUE(scl.WellFormed());
        EXPECT_EQ(scl.Values("//ReportControl/@name"), c.names);
        EXPECT_EQ(scl.Values("//ReportControl/RptEnabled/@max"), c.maxima);
        EXPECT_EQ(scl.Values("//ReportControl/@indexed"), c.indexed);
    }
}

TEST_F(SclWriter, ReportBlocksTakeTheirSettingsFromTheModel)
{
    const std::unique_ptr<CDevice> device = DeviceWith({
        {"S61850_BRCB1_DatasetName", {u"LLN0.DS1"}},
        {"S61850_BRCB1_RptId", {u"R1"}},
        {"S61850_BRCB1_IntgPd", {u"2000"}},
        {"S61850_BRCB1_TrgOp_QC", {u"On"}, kOffOn},
        {"S61850_BRCB1_TrgOp_DU", {u"On"}, kOffOn},
        {"S61850_BRCB1_OptFlds_BO", {u"On"}, kOffOn},
        {"S61850_BRCB1_OptFlds_SEG", {u"On"}, kOffOn},
        {"S61850_BRCB2_DatasetName", {u"LLN0.DS2"}},
        {"I61850_Rep1_LLN0", {u"On"}, kOffOn},
    });
    const std::string source = "<SCL><LN0 lnClass=\"LLN0\" inst=\"\">"
                               "<DataSet name=\"DS1\" desc=\"one\"><FCDA ldInst=\"Relay\" lnClass=\"LLN0\" doName=\"Mod\" fc=\"ST\"/></DataSet>"
                               "<DataSet name=\"DS2\"><FCDA ldInst=\"Relay\" lnClass=\"LLN0\" doName=\"Beh\" fc=\"ST\"/></DataSet>"
                               "<ReportControl name=\"brcbEV101\" rptID=\"x\" datSet=\"DS1\" intgPd=\"0\" confRev=\"9\" buffered=\"true\"><TrgOps dchg=\"true\"/></ReportControl>"
                               "<ReportControl name=\"brcbEV201\" rptID=\"x\" datSet=\"DS2\" intgPd=\"0\" confRev=\"9\" buffered=\"true\"/>"
                               "</LN0></SCL>";
    for (const uint32_t options : {0u, uint32_t{kSclEdition2}}) {
        SCOPED_TRACE(options);
        CSclModel model(device.get());
        model.SetOptions(options);
        const ParsedScl scl(Transform(model, source));
        ASSERT_TRUE(scl.WellFormed());
        // DS1 takes every FCDA of LLN0 that the template names; DS2 is in no use: it is not
        // written, and its block loses its datSet.
        EXPECT_EQ(scl.Values("//DataSet/@name"), Texts{"DS1"});
        EXPECT_EQ(scl.Values("//DataSet/@desc"), Texts{"one"});
        EXPECT_EQ(scl.Values("//DataSet/FCDA/@doName"), (Texts{"Mod", "Beh"}));
        EXPECT_EQ(scl.Values("//ReportControl/@datSet"), Texts{"DS1"});
        EXPECT_EQ(scl.Values("//ReportControl/@rptID"), Texts{"R1"});
        EXPECT_EQ(scl.Values("//ReportControl/@intgPd"), (Texts{"2000", "0"}));
        EXPECT_EQ(scl.Values("//ReportControl/@confRev"), (Texts{"0", "0"}));
        EXPECT_EQ(scl.Count("//ReportControl[1]/TrgOps/@dchg"), 0u);
        EXPECT_EQ(scl.Values("//ReportControl[1]/TrgOps/@*"), (Texts{"true", "true"}));
        EXPECT_EQ(scl.Count("//ReportControl[1]/TrgOps/@qchg"), 1u);
        // bufOvfl only with the Edition 2 extensions, whatever the device says.
        EXPECT_EQ(scl.Count("//ReportControl[1]/OptFields/@bufOvfl"), options != 0 ? 1u : 0u);
        EXPECT_EQ(scl.Count("//ReportControl[1]/OptFields/@segmentation"), 1u);
    }
}
