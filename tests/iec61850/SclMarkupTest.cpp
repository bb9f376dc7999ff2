// Attribute values with markup in them, through the writer and through the import: what the file
// means is what both take, whichever way the file spells it.
#include "iec61850/SclConfigurator.h"
#include "iec61850/SclModel.h"

#include "SclWriterSupport.h"

#include <gtest/gtest.h>

namespace {

struct MarkupCase {
    const char* inFile;  // as an attribute value of the source
    const char* meant;   // the value it stands for (UTF-8)
};

const MarkupCase kMarkupCases[] = {
    {"BAY&amp;7", "BAY&7"},
    {"BAY&#38;7", "BAY&7"},
    {"BAY&#x26;7", "BAY&7"},
    {"A&lt;B&gt;C", "A<B>C"},
    {"say &quot;hi&quot; &apos;x&apos;", "say \"hi\" 'x'"},
    {"Z\xc3\xbcrich", "Z\xc3\xbcrich"},
    {"&#xE9;t&#233;", "\xc3\xa9t\xc3\xa9"},
    {"&#38;amp;", "&amp;"},   // a reference written out as text stays text
    {"&amp;#38;", "&#38;"},
    {"a &amp;&amp; b;", "a && b;"},
};

std::string SourceWith(const char* value)
{
    const std::string v = value;
    return "<SCL xmlns=\"http://www.iec.ch/61850/2003/SCL\"><Communication><SubNetwork name=\"N\">"
           "<ConnectedAP iedName=\"" + v + "\" apName=\"S1\"/></SubNetwork></Communication>"
           "<IED name=\"" + v + "\" desc=\"" + v + "\" manufacturer=\"Korvalis Electric\"><AccessPoint name=\"S1\" desc=\"" + value +
           "\"><Server><LDevice inst=\"Relay\"><LN0 lnClass=\"LLN0\" inst=\"\" lnType=\"" + value +
           "\"/></LDevice></Server></AccessPoint></IED></SCL>";
}

} // namespace

TEST(SclMarkup, AttributeValuesMeanTheSameToTheWriterAndTheImport)
{
    TempFolder temp;
    for (const MarkupCase& c : kMarkupCases) {
        SCOPED_TRACE(c.inFile);
        // The import reads the source as the file means it.
        WriteText(temp.File("source.scd"), SourceWith(c.inFile));
        CSclConfigurator source;
        ASSERT_EQ(source.ParseFile(temp.File("source.scd").toStdString()), 0);
        ASSERT_EQ(source.Ieds().size(), 1u);
        ASSERT_EQ(source.Ieds()[0]->accessPoints.size(), 1u);
        EXPECT_EQ(Utf16ToUtf8(source.Ieds()[0]->name), c.meant);
        EXPECT_NE(source.Ieds()[0]->accessPoints[0].connectedAp, nullptr);

        // The writer copies the source's values and writes the device's IED name, each escaped
        // once; the import reads them back unchanged.
        const std::unique_ptr<CDevice> device = DeviceWith({{"I61850_IEDName", {Utf8ToUtf16(c.meant)}}});
        CSclModel model(device.get());
        ASSERT_EQ(model.TransformFile(temp.File("source.scd"), temp.File("out.icd")), 0);
        const std::string written = ReadText(temp.File("out.icd"));
        const ParsedScl tree(written);
        ASSERT_TRUE(tree.WellFormed()) << written;
        EXPECT_EQ(tree.Values("//s:IED/@desc"), std::vector<std::string>{c.meant});
        EXPECT_EQ(tree.Values("//s:AccessPoint/@desc"), std::vector<std::string>{c.meant});
        EXPECT_EQ(tree.Values("//s:IED/@name"), std::vector<std::string>{c.meant});
        EXPECT_EQ(tree.Values("//s:ConnectedAP/@iedName"), std::vector<std::string>{c.meant});

        CSclConfigurator readBack;
        ASSERT_EQ(readBack.ParseFile(temp.File("out.icd").toStdString()), 0);
        ASSERT_EQ(readBack.Ieds().size(), 1u);
        EXPECT_EQ(Utf16ToUtf8(readBack.Ieds()[0]->name), c.meant);
        EXPECT_EQ(readBack.FindIed(Utf8ToUtf16(c.meant)), readBack.Ieds()[0].get());
        ASSERT_EQ(readBack.ConnectedAps().size(), 1u);
        EXPECT_EQ(Utf16ToUtf8(readBack.ConnectedAps()[0]->iedName), c.meant);
        ASSERT_EQ(readBack.Ieds()[0]->accessPoints.size(), 1u);
        EXPECT_NE(readBack.Ieds()[0]->accessPoints[0].connectedAp, nullptr);
    }
}
