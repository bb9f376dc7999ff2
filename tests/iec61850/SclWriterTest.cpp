/*
 * Runs the SCL writer from a device model to a written file and reads the result back. The fixture
 * points the program folder, the host and the file chooser at test objects. Two paths are used:
 * CreateIcdFromTemplate and SaveFromDevice go through the options and save dialogs, while
 * Transform calls TransformFile directly on a short source. Outputs are parsed with ParsedScl and
 * queried by XPath; two are also compared with golden files. Queries carry the prefix s: only
 * where the source declares the SCL namespace; the short sources have none.
 */
#include "iec61850/SclModel.h"

#include "FakeHost.h"
#include "SclModelFixtures.h"
#include "SclWriterSupport.h"
#include "app/ScriptFileChooser.h"

#include "common/Host.h"
#include "common/MessageCatalog.h"
#include "platform/ProgramFiles.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

using Texts = std::vector<std::string>;

// The feeder's model with the relay's template in the program folder and the dialogs answered.
class SclWriter : public ::testing::Test {
protected:
    // Program folder and host are shared by the whole process, so the old folder is kept for
    // TearDown. The ICD folder is made here because writing a gzip file does not create missing
    // folders.
    void SetUp() override
    {
        m_folder = platform::CProgramFiles::ProgramFolder();
        platform::CProgramFiles::SetProgramFolder(m_temp.Path());
        QDir(m_temp.Path()).mkpath("ICD");
        IHost::SetCurrent(&m_host);
    }
    // Clears the host before m_host is destroyed with the fixture, and gives later tests their
    // program folder back.
    void TearDown() override
    {
        IHost::SetCurrent(nullptr);
        platform::CProgramFiles::SetProgramFolder(m_folder);
    }

    // Writes the text gzip-packed under the ICD folder. The name is joined as it stands, so a name
    // with ../ lands beside that folder.
    void InstallTemplate(const std::string& name, const std::string& text)
    {
        WriteGzip(m_temp.File("ICD/" + QString::fromStdString(name)), text);
    }
    static std::string FixtureTemplate() { return ReadText(TestDataPath("iec61850/template.icd")); }

    // The model of `device` answering the options dialog with OK and the save dialog with `target`.
    std::unique_ptr<CSclModel> Model(const CDevice* device, bool iid = false)
    {
        auto model = std::make_unique<CSclModel>(device);
        // OK with untouched flags leaves the preset of the device's edition as the options.
        model->SetOptionsChooser([](CSclOptionFlags&) { return true; });
        model->SetFileChooser(&m_chooser);
        // ASSERT would return without a value, which a function with a result cannot do; hence
        // EXPECT here and in Transform.
        EXPECT_TRUE(model->RunOptionsDialog(iid));
        return model;
    }

    // `source` copied into a new file by the model: the file's text.
    std::string Transform(CSclModel& model, const std::string& source)
    {
        // Source and output keep the same names, so each call overwrites the files of the one
        // before.
        WriteText(m_temp.File("source.xml"), source);
        EXPECT_EQ(model.TransformFile(m_temp.File("source.xml"), m_temp.File("out.xml")), 0);
        // ReadText gives an empty text when the file is missing, which then fails the well-formed
        // check.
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
    // Compares the whole text; with ZOLT_WRITE_GOLDEN set, a difference rewrites the golden file
    // but still fails the test.
    EXPECT_TRUE(MatchesGoldenFile(written, "feeder-template.icd"));
    const ParsedScl scl(written);
    ASSERT_TRUE(scl.WellFormed());
    // What a reader of the file relies on, besides the golden text.
    EXPECT_EQ(scl.Values("/s:SCL/s:IED/@name"), Texts{"FEEDER1"});
    EXPECT_EQ(scl.Values("//s:ConnectedAP/s:Address/s:P[@type='OSI-PSEL']"), Texts{"0000000A"});
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(scl.Values("//s:LN0/s:DataSet/@name"), (Texts{"DS1", "GDS1", "DynDS1"}));
    EXPECT_EQ(scl.Count("//s:LN[@lnClass='MMXU']"), 0u);           // not in use, with its dataset
    // Dropping a node also drops its type: MMXU_1 goes with the MMXU node, and UNUSED_1 is not
    // written either.
    EXPECT_EQ(scl.Count("//s:LNodeType[@id='MMXU_1']"), 0u);
    EXPECT_EQ(scl.Count("//s:LNodeType[@id='UNUSED_1']"), 0u);
    EXPECT_EQ(scl.Values("//s:LNodeType/@id"), (Texts{"LLN0_0", "LPHD_0", "PTOC_1", "XCBR_1"}));
    EXPECT_EQ(scl.Values("//s:LN[@lnClass='PTOC']//s:DAI[@name='d']/s:Val"), Texts{"Overcurrent stage 1"});
    EXPECT_EQ(scl.Values("//s:LN0//s:DAI[@name='swRev']/s:Val"), Texts{"10.5"});
    // The control model is settled per logical node: status-only for LLN0,
    // sbo-with-normal-security for XCBR.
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
    // The true selects IID mode: below, the save dialog then proposes cid and offers three
    // filters, against icd and two in the test above.
    const std::unique_ptr<CSclModel> model = Model(device.get(), true);
    // The relay's references for NI1 and ANI1; NI9 and XNI1 are no rows of this relay.
    const std::string extRefs =
        "<SCL><IED><AccessPoint><Server><LDevice><LN0><Inputs>"
        "<ExtRef iedName=\"PEER\" ldInst=\"LD0\" prefix=\"\" lnClass=\"XCBR\" lnInst=\"1\" doName=\"Pos\" daName=\"stVal\" intAddr=\"NI1:01-0C-CD-01-00-02:0002:1:1\"/>"
        "<ExtRef iedName=\"PEER\" ldInst=\"LD0\" lnClass=\"MMXU\" lnInst=\"2\" doName=\"TotW\" intAddr=\"ANI1\"/>"
        "<ExtRef iedName=\"NOBODY\" ldInst=\"X\" lnClass=\"GGIO\" lnInst=\"1\" doName=\"Ind\" intAddr=\"NI9\"/>"
        "<ExtRef iedName=\"NOBODY\" ldInst=\"X\" lnClass=\"GGIO\" lnInst=\"1\" doName=\"Ind\" intAddr=\"XNI1\"/>"
        "</Inputs></LN0></LDevice></Server></AccessPoint></IED></SCL>";
    // The master file comes from the relay here; no template is installed in the ICD folder.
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
    // The query returns existing attributes only, so two names against four addresses mean that
    // some rows carry no iedName. NOBODY, the IED of the references that match no row, must not
    // appear.
    EXPECT_EQ(scl.Values("//s:Inputs/s:ExtRef/@iedName"), (Texts{"PEER", "PEER"}));
    EXPECT_EQ(scl.Values("//s:Inputs/s:ExtRef/@desc"), (Texts{"Bit0", "Bit1", "Bit2"}));
}

TEST_F(SclWriter, InputsAppearOnlyWhenConfiguredOrAskedFor)
{
    const std::unique_ptr<CDevice> device = LoadDeviceModel("feeder-ied.zf2");
    // The source has an Inputs element of its own; the writer must drop or replace it, and still
    // copy the DOI behind it.
    const std::string source = "<SCL><IED><LN0 lnClass=\"LLN0\" inst=\"\"><Inputs><ExtRef intAddr=\"NI1\"/></Inputs>"
                               "<DOI name=\"Beh\"/></LN0></IED></SCL>";
    const std::string niReference = "<ExtRef iedName=\"P\" ldInst=\"L\" lnClass=\"GGIO\" lnInst=\"1\" doName=\"Ind\" "
                                    "daName=\"stVal\" intAddr=\"NI1\"/>";
    // Without a reference and without the option there is no Inputs element. The option lists the
    // rows from the device with their source identity, as NI1:01-0C-CD-01-00-02:0002:1:1:PEER_GO.
    // One imported reference without the option lists just its own row, as plain NI1.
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
    // Asked for every row of a relay that has none: no Inputs element without an ExtRef in it.
    const std::unique_ptr<CDevice> noRows = DeviceWith({});
    CSclModel model(noRows.get());
    model.SetOptions(kSclEdition2 | kSclAllGooseInputs);
    const ParsedScl scl(Transform(model, source));
    ASSERT_TRUE(scl.WellFormed());
    EXPECT_EQ(scl.Count("//Inputs"), 0u);
    EXPECT_EQ(scl.Count("//DOI[@name='Beh']"), 1u);
}

TEST_F(SclWriter, ReportControlNamesFollowTheModeAndTheOptions)
{
    std::string source = "<SCL><LN0 lnClass=\"LLN0\" inst=\"\">";
    for (const char* kind : {"brcbEV", "urcbEV"}) {
        // Gives the names brcbEV101 to brcbEV801 and urcbEV101 to urcbEV801, sixteen blocks in
        // all.
        for (int n = 1; n <= 8; ++n)
            source += "<ReportControl name=\"" + std::string(kind) + std::to_string(n) + "01\" confRev=\"1\"/>";
    }
    source += "</LN0></SCL>";
    // Builds the eight expected names of one kind. For brcbEV, %s10%d gives brcbEV101 to
    // brcbEV108, %s%d01 gives brcbEV101 to brcbEV801, and %s%d gives brcbEV1 to brcbEV8.
    const auto names = [](const char* kind, const char* format) {
        Texts texts;
        for (int n = 1; n <= 8; ++n) {
            char name[32];
            std::snprintf(name, sizeof name, format, kind, n);
            texts.push_back(name);
        }
        return texts;
    };
    // Buffered names come first, as in the source, since the query returns document order.
    const auto both = [&](const char* format) {
        Texts texts = names("brcbEV", format);
        const Texts u = names("urcbEV", format);
        texts.insert(texts.end(), u.begin(), u.end());
        return texts;
    };
    // In mode On without indexes, the eight blocks of a kind become one, such as brcbEV1, whose
    // RptEnabled max is 8. With indexes each instance is written by itself and has no RptEnabled.
    // An empty list means that no such element or attribute may appear; indexed appears only in
    // the case with the naming option, as false on all sixteen blocks.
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
    // The only Rep item is Rep1, so DS1 is in use and DS2, though BRCB2 names it, is not. The
    // other settings are for BRCB1; the second block gets only a dataset name.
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
                               "<DataSet name=\"Other\"><FCDA ldInst=\"Relay\" lnClass=\"LLN0\" doName=\"Mod\" fc=\"ST\"/></DataSet>"
                               "<ReportControl name=\"brcbEV101\" rptID=\"x\" datSet=\"DS1\" intgPd=\"0\" confRev=\"9\" buffered=\"true\"><TrgOps dchg=\"true\"/></ReportControl>"
                               "<ReportControl name=\"brcbEV201\" rptID=\"x\" datSet=\"DS2\" intgPd=\"0\" confRev=\"9\" buffered=\"true\"/>"
                               "</LN0></SCL>";
    // The elements of a braced list in a for loop must share one type, hence the explicit
    // uint32_t.
    for (const uint32_t options : {0u, uint32_t{kSclEdition2}}) {
        SCOPED_TRACE(options);
        CSclModel model(device.get());
        model.SetOptions(options);
        const ParsedScl scl(Transform(model, source));
        ASSERT_TRUE(scl.WellFormed());
        // DS1 takes every FCDA of LLN0 that the template names, each once, also where the
        // template repeats one further on; DS2 is in no use: it is not written, and its block
        // loses its datSet.
        EXPECT_EQ(scl.Values("//DataSet/@name"), Texts{"DS1"});
        EXPECT_EQ(scl.Values("//DataSet/@desc"), Texts{"one"});
        EXPECT_EQ(scl.Values("//DataSet/FCDA/@doName"), (Texts{"Mod", "Beh"}));
        EXPECT_EQ(scl.Values("//ReportControl/@datSet"), Texts{"DS1"});
        EXPECT_EQ(scl.Values("//ReportControl/@rptID"), Texts{"R1"});
        // The 2000 comes from the device; for the second block the device has no IntgPd item. The
        // confRev of the source, 9, is not taken over in either block.
        EXPECT_EQ(scl.Values("//ReportControl/@intgPd"), (Texts{"2000", "0"}));
        EXPECT_EQ(scl.Values("//ReportControl/@confRev"), (Texts{"0", "0"}));
        EXPECT_EQ(scl.Count("//ReportControl[1]/TrgOps/@dchg"), 0u);
        // The two are qchg and dupd, which the device turns on; dchg, set only in the source, is
        // gone. The device decides the trigger options as a whole.
        EXPECT_EQ(scl.Values("//ReportControl[1]/TrgOps/@*"), (Texts{"true", "true"}));
        EXPECT_EQ(scl.Count("//ReportControl[1]/TrgOps/@qchg"), 1u);
        // bufOvfl only with the Edition 2 extensions, whatever the device says.
        EXPECT_EQ(scl.Count("//ReportControl[1]/OptFields/@bufOvfl"), options != 0 ? 1u : 0u);
        // The source names no version: without the Edition 2 extensions the file is one of the
        // 2003 schema, which has no segmentation.
        EXPECT_EQ(scl.Count("//ReportControl[1]/OptFields/@segmentation"), options != 0 ? 1u : 0u);
    }
}

TEST_F(SclWriter, ABrokenOrMissingSourceLeavesNoFileBehind)
{
    const std::unique_ptr<CDevice> device = LoadDeviceModel("feeder-ied.zf2");
    const QString target = m_temp.File("feeder.icd");
    WriteText(target, "the old file");
    const std::string broken = FixtureTemplate().substr(0, 2000);  // cut inside the IED
    // No templateText means that no template is installed. The broken sources are noticed only
    // after the save dialog, so they count one dialog; the missing one is told with a message and
    // no dialog.
    struct Case {
        const char* what;
        std::optional<std::string> templateText;
        std::vector<FakeHost::Question> questions;
        size_t messages;
        size_t dialogs;
    } cases[] = {
        {"not well-formed", broken, {{kMsgFileCorrupted, 0, {}}}, 0, 1},
        {"an undefined entity", "<SCL><Header id=\"&nope;\"/></SCL>", {{kMsgFileCorrupted, 0, {}}}, 0, 1},
        {"missing", std::nullopt, {}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the template left by the case before; otherwise the missing case would still
        // find it.
        QFile::remove(m_temp.File("ICD/MICDED210.5.gz"));
        if (c.templateText)
            InstallTemplate("MICDED210.5.gz", *c.templateText);
        // A new host for each case starts with empty lists of questions and messages. It dies at
        // the end of the loop body, so m_host is made current again first.
        FakeHost host;
        IHost::SetCurrent(&host);
        m_chooser.answers = {target};
        m_chooser.requests.clear();
        const std::unique_ptr<CSclModel> model = Model(device.get());

        // True comes back even for a broken template, whose failure is reported only as a question
        // to the host; callers cannot take it as proof of a written file.
        EXPECT_EQ(model->CreateIcdFromTemplate(), c.templateText.has_value());

        EXPECT_EQ(m_chooser.requests.size(), c.dialogs);
        ASSERT_EQ(host.Questions().size(), c.questions.size());
        for (size_t i = 0; i < c.questions.size(); ++i)
            EXPECT_EQ(host.Questions()[i].code, c.questions[i].code);
        ASSERT_EQ(host.Messages().size(), c.messages);
        if (c.messages != 0) {
            EXPECT_EQ(host.Messages()[0].text, "Creating ICD for this firmware version is not supported!");
            EXPECT_EQ(host.Messages()[0].icon, SystemIcon::None);
        }
        EXPECT_EQ(ReadText(target), "the old file");
        // Subfolders are not listed, so ICD does not show; a temporary file left in the folder
        // would.
        EXPECT_EQ(QDir(m_temp.Path()).entryList(QDir::Files), QStringList({"feeder.icd"}));
        IHost::SetCurrent(&m_host);
    }
}

TEST_F(SclWriter, CreateIcdNeedsADeviceWithAFirmwareVersion)
{
    InstallTemplate("MICD1.0.gz", FixtureTemplate());
    const std::unique_ptr<CDevice> plain = LoadDeviceModel("plain-relay.zf2");
    // The casts give both list elements one type. The null pointer covers a model without a
    // device, for which the options dialog must still work, as Model expects.
    for (const CDevice* device : {static_cast<const CDevice*>(plain.get()), static_cast<const CDevice*>(nullptr)}) {
        const std::unique_ptr<CSclModel> model = Model(device);
        EXPECT_FALSE(model->CreateIcdFromTemplate());
    }
    EXPECT_TRUE(m_chooser.requests.empty());
    EXPECT_TRUE(m_host.Messages().empty());
    EXPECT_TRUE(m_host.Questions().empty());
}

TEST_F(SclWriter, TheTemplateIsNamedByEditionAndVersion)
{
    // The name is MICD, then nothing, ED2 or ED2Amd1 for the edition, then the version and .gz:
    // Ed2.1 with 10.5 gives MICDED2Amd110.5.gz. No file means that TemplatePath must return
    // nothing.
    struct Case {
        const char* edition;
        const char* version;
        std::optional<QString> file;
    } cases[] = {
        {"Ed1", "10.5", "MICD10.5.gz"},
        {"Ed2", "10.5", "MICDED210.5.gz"},
        {"Ed2.1", "10.5", "MICDED2Amd110.5.gz"},
        {"EdX", "10.5", "MICDED210.5.gz"},  // a text none of the choices: not Edition 1
        {"Ed1", "../10.5", std::nullopt},   // names a file of the folder, never a path
    };
    // The third name is installed partly in lower case, so TemplatePath has to find it without
    // regard to case, also on file systems that tell the two apart.
    for (const char* name : {"MICD10.5.gz", "MICDED210.5.gz", "micded2amd110.5.gz"})
        InstallTemplate(name, "<SCL/>");
    // This file lies beside the ICD folder; the version text ../10.5 must not lead out to it or
    // anywhere else.
    InstallTemplate("../MICD10.5.gz", "<SCL/>");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.edition) + " " + c.version);
        const std::unique_ptr<CDevice> device = DeviceWith(
            {{"I61850Edition", {Utf8ToUtf16(c.edition)}, "ENUM Ed1 Ed2 Ed2.1"}, {"PrgVersion", {Utf8ToUtf16(c.version)}}});
        const CSclModel model(device.get());
        const std::optional<QString> path = model.TemplatePath();
        ASSERT_EQ(path.has_value(), c.file.has_value());
        if (path) {
            EXPECT_EQ(QFileInfo(*path).fileName().toLower(), c.file->toLower());
            EXPECT_EQ(QFileInfo(*path).dir().dirName(), "ICD");
        }
    }
}

TEST_F(SclWriter, ATargetThatCannotBeWrittenIsTold)
{
    const std::unique_ptr<CDevice> device = LoadDeviceModel("feeder-ied.zf2");
    // The missing folder is not created on saving, so the target cannot be opened.
    m_chooser.answers = {m_temp.File("no-such-folder/feeder.cid")};
    const std::unique_ptr<CSclModel> model = Model(device.get(), true);
    model->SetReceivedFiles(Bytes(FixtureTemplate()), {});
    EXPECT_FALSE(model->SaveFromDevice());
    ASSERT_EQ(m_host.Questions().size(), 1u);
    EXPECT_EQ(m_host.Questions()[0].code, kMsgCannotOpenFile);
}

TEST_F(SclWriter, TheSclElementGetsTheVersionOfTheEdition)
{
    // The version comes from the edition item: Ed2 gives 2007 and B even with no options, and
    // Ed2.1 adds release 4. Ed1 gets the 2007 values only with the Edition 2 extensions. An
    // edition text outside the choices gives no version, and a version already in the source is
    // kept with nothing added to it.
    struct Case {
        const char* edition;
        uint32_t options;
        const char* source;
        Texts attributes;
    } cases[] = {
        {"Ed1", 0, "<SCL/>", {}},
        {"Ed1", kSclEdition2, "<SCL/>", {"version=2007", "revision=B"}},
        {"Ed2", 0, "<SCL/>", {"version=2007", "revision=B"}},
        {"Ed2.1", 0, "<SCL/>", {"version=2007", "revision=B", "release=4"}},
        {"EdX", kSclEdition2, "<SCL/>", {}},
        {"Ed2.1", kSclEdition2, "<SCL version=\"2003\"/>", {"version=2003"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.edition) + " " + c.source);
        const std::unique_ptr<CDevice> device = DeviceWith({{"I61850Edition", {Utf8ToUtf16(c.edition)}, "ENUM Ed1 Ed2 Ed2.1"}});
        CSclModel model(device.get());
        model.SetOptions(c.options);
        const ParsedScl scl(Transform(model, c.source));
        Texts attributes;
        // Asked for one by one, so that the order of attributes in the file does not matter; a
        // missing one adds nothing.
        for (const char* name : {"version", "revision", "release"}) {
            for (const std::string& value : scl.Values(std::string("/SCL/@") + name))
                attributes.push_back(std::string(name) + "=" + value);
        }
        EXPECT_EQ(attributes, c.attributes);
    }
}

TEST_F(SclWriter, ServicesFollowTheOptionsAndTheDatasetsInUse)
{
    const std::string source = "<SCL><Services><DynAssociation max=\"4\"/><ClientServices goose=\"true\"><TimeSyncProt sntp=\"true\"/>"
                               "</ClientServices><ConfDataSet max=\"10\" maxAttributes=\"100\"/><ReportSettings cbName=\"Conf\" "
                               "owner=\"false\"/></Services><Header id=\"x\" toolID=\"other\"/></SCL>";
    struct Case {
        uint32_t options;
        const char* inUse;  // I61850_Rep1_LLN0
        // The attributes expected on each element, in the order of the name list below. For
        // ConfDataSet the element itself is not counted, so an empty list speaks only of its
        // attributes.
        Texts dynAssociation, clientServices, confDataSet, reportSettings;
    } cases[] = {
        {0, "Off", {}, {}, {}, {"cbName=Conf", "owner=false"}},
        {kSclEdition2 | kSclClientServices | kSclDynAssociations | kSclResvTmsInfo | kSclOwnerInfo, "On",
         {"max=4"}, {"goose=true"}, {"max=1", "maxAttributes=100"}, {"cbName=Conf", "owner=true", "resvTms=true"}},
        {kSclEdition2 | kSclOwnerInfo, "On", {}, {}, {"max=1", "maxAttributes=100"}, {"cbName=Conf", "owner=true"}},
    };
    const auto attributes = [](const ParsedScl& scl, const std::string& element) {
        Texts texts;
        for (const char* name : {"max", "maxAttributes", "goose", "cbName", "owner", "resvTms"}) {
            for (const std::string& value : scl.Values("//" + element + "/@" + std::string(name)))
                texts.push_back(std::string(name) + "=" + value);
        }
        return texts;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        // RsrvTms and Owner are On in all cases, yet they reach ReportSettings only with their
        // options: the third case, without kSclResvTmsInfo, gets owner but no resvTms.
        const std::unique_ptr<CDevice> device = DeviceWith({{"I61850_Rep1_LLN0", {Utf8ToUtf16(c.inUse)}, kOffOn},
                                                            {"I61850_RsrvTms", {u"On"}, kOffOn},
                                                            {"I61850_Owner", {u"On"}, kOffOn}});
        CSclModel model(device.get());
        model.SetOptions(c.options);
        const ParsedScl scl(Transform(model, source));
        ASSERT_TRUE(scl.WellFormed());
        // DynAssociation stays in the file without its option and only loses max, while
        // ClientServices goes with its child.
        EXPECT_EQ(scl.Count("//DynAssociation"), 1u);
        EXPECT_EQ(attributes(scl, "DynAssociation"), c.dynAssociation);
        EXPECT_EQ(scl.Count("//ClientServices"), c.clientServices.empty() ? 0u : 1u);
        EXPECT_EQ(scl.Count("//TimeSyncProt"), c.clientServices.empty() ? 0u : 1u);
        // One dataset in use turns the source's max of 10 into 1; maxAttributes keeps its 100.
        EXPECT_EQ(attributes(scl, "ConfDataSet"), c.confDataSet);
        EXPECT_EQ(attributes(scl, "ReportSettings"), c.reportSettings);
        // A tool id of the source is replaced, never written twice.
        EXPECT_EQ(scl.Values("//Header/@toolID"), Texts{"ZOLTCFG 2.2.213"});
    }
}

TEST_F(SclWriter, TypesFollowTheCounterSboAndControlModels)
{
    // INT128 follows the counter type and VisString129 the SBO type. VisString65 with a count
    // follows the SBO type as well, and its count 16 becomes the device's array size 24; the INT32
    // array keeps its 8.
    const std::string source = "<SCL><DOType id=\"T\"><DA name=\"a\" bType=\"INT128\"/><DA name=\"b\" bType=\"VisString129\"/>"
                               "<DA name=\"c\" bType=\"VisString65\" count=\"16\"/><DA name=\"d\" bType=\"INT32\" count=\"8\"/></DOType>"
                               "<LNodeType id=\"LLN0_0\"><DO name=\"Pos\" type=\"DPC_1\" desc=\"DPC_1\"/></LNodeType>"
                               "<DOType id=\"DPC_1\" cdc=\"DPC\"/><DOType id=\"DPC_2\" cdc=\"DPC\"/></SCL>";
    // The control mode picks the DPC type: Direct and Enhanced give DPC_1, SBO gives DPC_2. The
    // texts X are no choices of their items, so each DA keeps the type of the source.
    struct Case {
        const char* counter;
        const char* sbo;
        const char* control;
        Texts bTypes;
        Texts doTypes;
    } cases[] = {
        {"INT32", "VisString64", "Direct", {"INT32", "VisString64", "VisString64", "INT32"}, {"DPC_1", "DPC_1"}},
        {"INT64", "VisString65", "Enhanced", {"INT64", "VisString65", "VisString65", "INT32"}, {"DPC_1", "DPC_1"}},
        {"INT128", "VisString129", "SBO", {"INT128", "VisString129", "VisString129", "INT32"}, {"DPC_2", "DPC_2"}},
        // The source has no DPC_3: the DO keeps a type that the output holds.
        {"X", "X", "SBOEnhanced", {"INT128", "VisString129", "VisString65", "INT32"}, {"DPC_1", "DPC_1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        const std::unique_ptr<CDevice> device = DeviceWith({
            {"I61850_CntrType", {Utf8ToUtf16(c.counter)}, "ENUM INT32 INT64 INT128"},
            {"I61850_SBOType", {Utf8ToUtf16(c.sbo)}, "ENUM VisString64 VisString65 VisString129"},
            {"I61850_CtrlMode", {Utf8ToUtf16(c.control)}, "ENUM Direct Enhanced SBO SBOEnhanced"},
            {"I61850_ARRSize", {u"24"}},
        });
        CSclModel model(device.get());
        const ParsedScl scl(Transform(model, source));
        EXPECT_EQ(scl.Values("//DA/@bType"), c.bTypes);
        EXPECT_EQ(scl.Values("//DA/@count"), (Texts{"24", "8"}));
        // Takes every DO attribute but the name, so type and desc. Both change together: a desc
        // that repeats the type's id is rewritten with it.
        EXPECT_EQ(scl.Values("//DO/@*[.!='Pos']"), c.doTypes);
    }
}

TEST_F(SclWriter, AnElementLeftOutTakesAllItsContentWithIt)
{
    // A node not in use that holds a dataset, a report control block and inputs: nothing of it
    // reaches the output, and what follows it is copied in its place.
    const std::unique_ptr<CDevice> device = DeviceWith({{"LLN61850_0", {u"GGIO1"}},
                                                        {"I61850_IU_0", {u"Off"}, kOffOn},
                                                        {"I61850_Rep1_LLN0", {u"On"}, kOffOn}});
    // The GGIO node is on the device's list with its in-use item Off; LPHD is not on the list and
    // is copied. The second LN0 stands behind both, so a skip that ran too far would lose its
    // report block.
    const std::string source = "<SCL><LDevice><LN0 lnClass=\"LLN0\" inst=\"\"><DataSet name=\"DS1\">"
                               "<FCDA lnClass=\"LLN0\" doName=\"Mod\" fc=\"ST\"/></DataSet></LN0>"
                               "<LN lnClass=\"GGIO\" inst=\"1\" lnType=\"G\"><DataSet name=\"Local\"/>"
                               "<ReportControl name=\"brcbGG101\" confRev=\"1\"/><DOI name=\"Ind1\"/>"
                               "<Inputs><ExtRef intAddr=\"NI1\"/></Inputs><DOI name=\"Ind2\"/></LN>"
                               "<LN lnClass=\"LPHD\" inst=\"1\" lnType=\"LPHD_0\"><DOI name=\"PhyNam\"/></LN>"
                               "<LN0 lnClass=\"LLN0\" inst=\"\"><ReportControl name=\"brcbEV101\" confRev=\"1\"/></LN0></LDevice></SCL>";
    CSclModel model(device.get());
    const ParsedScl scl(Transform(model, source));
    ASSERT_TRUE(scl.WellFormed());
    EXPECT_EQ(scl.Count("//LN[@lnClass='GGIO']"), 0u);
    EXPECT_EQ(scl.Count("//DOI[starts-with(@name, 'Ind')]"), 0u);
    EXPECT_EQ(scl.Values("/SCL/LDevice/*/@lnClass"), (Texts{"LLN0", "LPHD", "LLN0"}));
    // The datasets open the first LLN0, before its first element that is no dataset.
    EXPECT_EQ(scl.Values("//ReportControl/@name"), Texts{"brcbEV1"});
    EXPECT_EQ(scl.Values("/SCL/LDevice/LN0[1]/DataSet/@name"), Texts{"DS1"});
}

TEST_F(SclWriter, MultipliersAndDescriptionsComeFromTheDevice)
{
    const std::unique_ptr<CDevice> device = DeviceWith({
        {"U1", {u"-"}}, {"U2", {u"m"}}, {"U3", {u"%"}}, {"U4", {u"0.1%"}}, {"U5", {u"x100"}},
        {"U6", {u"x1000"}}, {"U7", {u"/1000"}}, {"U8", {u"M"}}, {"U9", {u"kV"}},
        {"LLN61850_0", {u"PTOC1"}}, {"LDesc61850_0", {u"Stage & one"}}, {"I61850_IU_0", {u"On", u"On"}, kOffOn},
        {"LLN61850_1", {u"PTOC2"}},
    });
    std::string source = "<SCL><LN lnClass=\"PTOC\" inst=\"1\" lnType=\"T\">";
    for (const char* item : {"U1", "U2", "U3", "U4", "U5", "U6", "U7", "U8", "U9", "U10"})
        source += std::string("<DAI name=\"multiplier\"><Val>dbItem_") + item + "</Val></DAI>";
    source += "<DOI name=\"NamPlt\"><DAI name=\"d\"><Val>old</Val></DAI></DOI></LN>"
              "<LN lnClass=\"PTOC\" inst=\"2\" lnType=\"T\"><DOI name=\"NamPlt\"><DAI name=\"d\"><Val>kept</Val></DAI></DOI></LN>"
              "<LN prefix=\"Zolt\" lnClass=\"LPHD\" inst=\"1\" lnType=\"L\"><DOI name=\"NamPlt\"><DAI name=\"d\"><Val>own</Val></DAI></DOI></LN></SCL>";
    CSclModel model(device.get());
    const ParsedScl scl(Transform(model, source));
    // The description Stage & one holds an ampersand; written unescaped it would break the file
    // here.
    ASSERT_TRUE(scl.WellFormed());
    // Percent becomes c, 0.1% and /1000 become m, x100 becomes h and x1000 k; m and M stay. A
    // dash, an unknown text such as kV, and U10, an item the device lacks, give a blank.
    EXPECT_EQ(scl.Values("//DAI[@name='multiplier']/Val"), (Texts{" ", "m", "c", "m", "h", "k", "m", "M", " ", " "}));
    // A node the device lists gets its description (empty when it has none); the node LPHD,
    // which the device does not list, keeps the template's.
    EXPECT_EQ(scl.Values("//DAI[@name='d']/Val"), (Texts{"Stage & one", "", "own"}));
}
