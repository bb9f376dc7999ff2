// Every file the writer produces is valid for the edition it names: from the team's template and
// from master ICD files, for every edition, the option masks of the dialog's presets and more,
// report control blocks per instance or not, with and without the relay's external references,
// and from a source without report control blocks.
#include "iec61850/SclModel.h"

#include "SclModelFixtures.h"
#include "SclSchemaSupport.h"
#include "SclWriterSupport.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

// The relay's references for NI1 and ANI1, as the writer tests use them.
const std::string kExtRefs =
    "<SCL><IED><AccessPoint><Server><LDevice><LN0><Inputs>"
    "<ExtRef iedName=\"PEER\" ldInst=\"LD0\" prefix=\"\" lnClass=\"XCBR\" lnInst=\"1\" doName=\"Pos\" daName=\"stVal\" "
    "intAddr=\"NI1:01-0C-CD-01-00-02:0002:1:1\"/>"
    "<ExtRef iedName=\"PEER\" ldInst=\"LD0\" lnClass=\"MMXU\" lnInst=\"2\" doName=\"TotW\" intAddr=\"ANI1\"/>"
    "</Inputs></LN0></LDevice></Server></AccessPoint></IED></SCL>";

class SclSchema : public ::testing::Test {
protected:
    void SetUp() override { REQUIRE_SHARED_TESTDATA("scl-xsd"); }

    static void SetItem(CDevice& device, std::u16string_view name, std::u16string_view value)
    {
        CParameter* item = device.FindParamByName(name);
        ASSERT_NE(item, nullptr);
        item->SetValue(0, std::u16string(value));
    }

    TempFolder m_temp;
    SclSchemaSet m_schemas;
};

} // namespace

TEST_F(SclSchema, EveryWrittenFileIsValidForTheEditionItNames)
{
    struct Source {
        const char* what;
        std::string text;
    };
    const std::string relay = ReadText(TestDataPath("iec61850/feeder-relay.icd"));
    ASSERT_FALSE(relay.empty());
    std::vector<Source> sources = {
        {"the relay's master file", relay},
        {"the master file without report control blocks",
         std::regex_replace(relay, std::regex("<ReportControl[\\s\\S]*?</ReportControl>"), "")},
        {"the team's template", ReadText(TestDataPath("iec61850/template.icd"))},
    };
    // Public templates are no sources of this relay: their logical devices are not "Relay", the
    // instance that every generated FCDA names.
    ASSERT_EQ(sources[1].text.find("<ReportControl"), std::string::npos);

    size_t checked = 0;
    std::map<std::string, size_t> editionsWritten;
    for (const Source& source : sources) {
        WriteText(m_temp.File("source.icd"), source.text);
        for (const char16_t* edition : {u"Ed1", u"Ed2", u"Ed2.1"}) {
            for (const uint32_t options : {0u, 2u, 62u, 70u, 255u}) {
                for (const char16_t* rcbsMode : {u"Off", u"On"}) {
                    for (const bool extRefs : {false, true}) {
                        SCOPED_TRACE(std::string(source.what) + ", " + Utf16ToUtf8(edition) + ", options " +
                                     std::to_string(options) + ", RCBs mode " + Utf16ToUtf8(rcbsMode) +
                                     (extRefs ? ", with external references" : ""));
                        const std::unique_ptr<CDevice> device = LoadDeviceModel("feeder-ied.zf2");
                        SetItem(*device, u"I61850Edition", edition);
                        SetItem(*device, u"I61850_RCBsMode", rcbsMode);
                        CSclModel model(device.get());
                        model.SetOptions(options);
                        if (extRefs) {
                            ASSERT_EQ(model.ImportExtRefs(Bytes(kExtRefs)), 0);
                        }
                        ASSERT_EQ(model.TransformFile(m_temp.File("source.icd"), m_temp.File("out.icd")), 0);
                        const std::string written = ReadText(m_temp.File("out.icd"));

                        const std::string schema = SchemaEditionOf(written);
                        ++editionsWritten[schema];
                        const std::vector<std::string> added =
                            NewErrors(m_schemas.Errors(schema, WithAddressTypes(written)),
                                      m_schemas.Errors(schema, WithAddressTypes(source.text)));
                        EXPECT_TRUE(added.empty()) << schema << ":\n" << ::testing::PrintToString(added) << "\n" << written;
                        ++checked;
                    }
                }
            }
        }
    }
    EXPECT_EQ(checked, sources.size() * 60);
    // Each edition's schema has judged some of them.
    EXPECT_EQ(editionsWritten.size(), 3u) << ::testing::PrintToString(editionsWritten);
}
