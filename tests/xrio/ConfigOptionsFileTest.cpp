// The device options file: the fixture's device types, and the reading rules on small files.

#include "xrio/ConfigOptionsFile.h"

#include "TempFolder.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// Goes through a real file so that the tests cover opening and reading as well as parsing. The
// bytes are written as given, without a text mode that could change line ends.
std::optional<std::vector<ConfigDeviceDef>> ReadText(const std::string& xml)
{
    TempFolder folder;
    QFile file(folder.File("options.xml"));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(xml.data(), static_cast<qint64>(xml.size()));
    // Closing flushes QFile's buffer; without it the reader could find a short or empty file.
    file.close();
    return ReadConfigOptionsFile(folder.File("options.xml").toStdString());
}

// The one option of a file holding one Device with one Field with one Option `attributes`.
OrderCodeOption OneOption(const std::string& attributes)
{
    const auto devices = ReadText("<O><Device type='T'><Ordercode><Field name='F'><Option " + attributes +
                                  "/></Field></Ordercode></Device></O>");
    EXPECT_TRUE(devices && devices->size() == 1 && devices->front().fields.size() == 1 &&
                devices->front().fields.front().options.size() == 1);
    // EXPECT_TRUE records a failure but does not stop, so the same conditions are tested again to
    // keep front() and [0] off empty vectors. The caller then compares against a default option.
    if (!devices || devices->empty() || devices->front().fields.empty() || devices->front().fields[0].options.empty())
        return {};
    return devices->front().fields[0].options[0];
}

} // namespace

TEST(ConfigOptionsFile, ReadsTheDeviceTypesInFileOrder)
{
    const auto devices = ReadConfigOptionsFile(TestDataPath("xrio/configs/options.xml").toStdString());
    ASSERT_TRUE(devices);
    ASSERT_EQ(devices->size(), 3u);
    const ConfigDeviceDef& alpha = (*devices)[0];
    EXPECT_EQ(alpha.type, "ALPHA");
    EXPECT_EQ(alpha.applicationParameter, "ApplOption");
    EXPECT_EQ(alpha.voltageModeParameter, "VoltageMeasMode");
    ASSERT_EQ(alpha.fields.size(), 6u);
    EXPECT_EQ(alpha.fields[1].name, "Arc protection");
    const OrderCodeOption& arc = alpha.fields[1].options[1];
    EXPECT_EQ(arc.value, u'R');
    EXPECT_EQ(arc.name, "Arc sensors");
    EXPECT_EQ(arc.condition, "IO=ARC");
    // Positions are counted from 0, so 2 means the third field.
    EXPECT_EQ(arc.forcedField, 2);
    EXPECT_EQ(arc.forcedValue, "B");
    EXPECT_TRUE(arc.sum);
    EXPECT_EQ(alpha.fields[4].options[1].addCondition, "Extra=Yes");
    // An option that forces nothing holds -1, because 0 is a real position.
    EXPECT_EQ(alpha.fields[0].options[0].forcedField, -1);
    EXPECT_FALSE(alpha.fields[0].options[0].sum);

    // Indexed by port. The second entry has a label but no parameter, and a port the file does not
    // describe reads as two empty texts.
    const std::pair<std::string, std::string> ports[kConfigPortCount] = {
        {"RearProtocol", "Rear port"}, {"", "Front port"}, {"", ""}, {"", ""}, {"EthProtocol", "Ethernet"}, {"", ""}};
    for (int i = 0; i < kConfigPortCount; ++i) {
        EXPECT_EQ(alpha.ports[i].parameter, ports[i].first) << i;
        EXPECT_EQ(alpha.ports[i].label, ports[i].second) << i;
    }
    EXPECT_EQ((*devices)[1].type, "BETA");
    // A Device without Ordercode is listed with no positions.
    EXPECT_EQ((*devices)[2].type, "GAMMA");
    EXPECT_TRUE((*devices)[2].fields.empty());
}

TEST(ConfigOptionsFile, MissingOrBrokenFilesReadAsNothing)
{
    EXPECT_FALSE(ReadConfigOptionsFile("/nonexistent/options.xml"));
    EXPECT_FALSE(ReadText("<Options><Device type='A'></Options>"));
    EXPECT_FALSE(ReadText(""));
    // The root's name is not checked; only its direct Device children count, names case-sensitive.
    const auto devices = ReadText("<Any><device type='lower'/><Group><Device type='deep'/></Group>"
                                  "<Device type='one'/><Device/></Any>");
    // Of the four elements, 'lower' drops out by the case of its name and 'deep' by its nesting.
    // The Device without a type stays, with an empty one.
    ASSERT_TRUE(devices);
    ASSERT_EQ(devices->size(), 2u);
    EXPECT_EQ((*devices)[0].type, "one");
    EXPECT_EQ((*devices)[1].type, "");
}

TEST(ConfigOptionsFile, OptionAttributes)
{
    struct Case {
        const char* attributes;
        char16_t value;
        const char* name;
        int32_t forcedField;
        const char* forcedValue;
        bool sum;
    };
    // The value is the first UTF-16 unit of the attribute, so 'Xyz' gives X, and '?' stands in
    // when it is empty or absent. For forceidx presence counts: absent gives -1, present but empty
    // gives 0, and '12abc' gives its leading number 12. Only the exact text 'true' switches
    // summing on. Attributes with a namespace prefix do not stand in for the plain ones.
    const Case cases[] = {
        {"value='Xyz' name='n'", u'X', "n", -1, "", false},
        {"value=''", u'?', "", -1, "", false},
        {"", u'?', "", -1, "", false},
        {"value='&#xE4;'", u'\u00E4', "", -1, "", false},
        {"forceidx='3' forcevalue='Q'", u'?', "", 3, "Q", false},
        {"forcevalue='Q'", u'?', "", -1, "", false},        // read only beside forceidx
        {"forceidx='' forcevalue='Q'", u'?', "", 0, "Q", false},
        {"forceidx='12abc'", u'?', "", 12, "", false},
        {"sumoptions='true'", u'?', "", -1, "", true},
        {"sumoptions='TRUE'", u'?', "", -1, "", false},
        {"xmlns:p='urn:p' p:name='ns' name='plain'", u'?', "plain", -1, "", false},
        {"xmlns:p='urn:p' p:value='Z'", u'?', "", -1, "", false},
    };
    for (const Case& c : cases) {
        const OrderCodeOption option = OneOption(c.attributes);
        EXPECT_EQ(option.value, c.value) << c.attributes;
        EXPECT_EQ(option.name, c.name) << c.attributes;
        EXPECT_EQ(option.forcedField, c.forcedField) << c.attributes;
        EXPECT_EQ(option.forcedValue, c.forcedValue) << c.attributes;
        EXPECT_EQ(option.sum, c.sum) << c.attributes;
    }
}

TEST(ConfigOptionsFile, LongAttributesReadAsEmpty)
{
    // The two lengths sit on either side of the limit: 31999 characters are kept, 32000 make the
    // whole attribute empty instead of cutting it short.
    EXPECT_EQ(OneOption("name='" + std::string(31999, 'n') + "'").name.size(), 31999u);
    EXPECT_EQ(OneOption("name='" + std::string(32000, 'n') + "'").name, "");
    // Counted in characters, not bytes.
    std::string wide;
    // Each of these characters takes two bytes in UTF-8, so 20000 of them are 40000 bytes: past
    // the limit in bytes, well under it in characters.
    for (int i = 0; i < 20000; ++i)
        wide += "\xC3\xA4";
    EXPECT_EQ(OneOption("name='" + wide + "'").name, wide);
}

TEST(ConfigOptionsFile, EntitiesAreNeitherExpandedNorFetched)
{
    TempFolder folder;
    // The target really exists, so the refusal below cannot come from an entity whose file is
    // missing.
    QFile secret(folder.File("secret.txt"));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("SECRET");
    secret.close();
    const std::string external = "<!DOCTYPE O [<!ENTITY outer SYSTEM 'file://" + folder.File("secret.txt").toStdString() +
                                 "'>]><O><Device type='a&outer;c'/></O>";
    const std::string internal = "<!DOCTYPE O [<!ENTITY inner 'INNER'>]><O><Device type='a&inner;c'/></O>";
    // An attribute naming an external entity is not well-formed: the file is refused.
    EXPECT_FALSE(ReadText(external));
    const auto devices = ReadText(internal);
    ASSERT_TRUE(devices);
    ASSERT_EQ(devices->size(), 1u);
    // The reference leaves no text behind: the result is "ac", neither "aINNERc" nor the reference
    // as written.
    EXPECT_EQ(devices->front().type, "ac");
}
