// The DIFFERENTIAL block of fixture devices, written into a memory text writer, and its trip
// characteristic computed from the device's settings.

#include "XRioTestSupport.h"

#include "xrio/XRioConverter.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

// Checks the DIFFERENTIAL block by writing it into a string and either comparing that with a
// golden file or querying it by XPath. Each test opens a fixture document first, creates a
// converter, changes settings through SetParamValue and then calls DifferentialBlock, which
// prepares the export values and writes the block with one fixed set of options. The order
// matters, because settings changed after the preparation step may not reach the block.
XRioDifferentialOptions TestSettings()
{
    XRioDifferentialOptions options;
    options.objectType = "TRANSFORMER";
    options.ITOL_REL = 3;
    options.ITOL_ABS = 0.05;
    options.TTOL_REL = 1;
    options.TTOL_ABS = 0.5;
    options.TRET = 0.04;
    options.TMAX = 2;
    options.USECT = true;
    options.NO_COMBINED = true;
    // The two windings differ in each position, so a swapped or repeated winding shows up in the
    // golden files.
    options.winding[0] = {"NONE", "TRANSFORMER", "BUS", 2, false};
    options.winding[1] = {"YD", "BUS", "TRANSFORMER", 1, true};
    options.TDIFFGG = 0.025;
    options.TDIFFG = 0.03;
    options.TOLHARM_ABS = 1;
    options.TOLHARM_REL = 5;
    return options;
}

std::string DifferentialBlock(CXRioConverter& converter)
{
    converter.PrepareExportValues();
    const XRioDifferentialOptions options = TestSettings();
    return WrittenBlock([&](xmlTextWriterPtr writer) { converter.WriteDifferentialBlock(writer, options); });
}

using Points = std::vector<std::pair<std::string, std::string>>;

// Pairs the X and Y texts by position. They stay texts so that the number of decimals is compared
// too: "8" and "8.00" are different points.
Points TripPoints(xmlDoc* doc)
{
    const std::string points = "/DIFFERENTIAL/DIFFBIAS/TRIPCHAR/POINT";
    const std::vector<std::string> x = XPathTexts(doc, points + "/X/Value");
    const std::vector<std::string> y = XPathTexts(doc, points + "/Y/Value");
    Points list;
    // Stops at the shorter list; a missing coordinate then shows as a wrong point count in the
    // caller's comparison.
    for (std::size_t i = 0; i < x.size() && i < y.size(); ++i)
        list.emplace_back(x[i], y[i]);
    return list;
}

} // namespace

TEST(XRioDifferentialBlock, TransformerWithTheHighStageOffAndOn)
{
    const ScopedLocale numbers(kFinnishLocale);  // a decimal comma would show in the golden files
    for (const auto& [highStage, golden] : {std::pair{"Off", "differential-block.xml"},
                                            std::pair{"On", "differential-block-high-stage.xml"}}) {
        ActiveXRioDocument document("transformer-relay.zf2");
        CXRioConverter converter;
        converter.SetParamValue("Enable_IDiff_Over2", highStage, 0);
        const std::string block = DifferentialBlock(converter);
        EXPECT_NE(ParseBlock(block), nullptr) << "not well-formed";
        EXPECT_TRUE(MatchesXRioGolden(block, golden));
    }
}

TEST(XRioDifferentialBlock, TripCharacteristics)
{
    struct Case {
        const char* what;
        const char* fixture;
        std::vector<std::pair<const char*, const char*>> settings;
        Points points;
    };
    const Points flat = {{"0.00", "0.20"}, {"0.40", "0.20"}, {"2.00", "0.68"}};
    // Works on a copy, so the three common points stay unchanged for the following cases.
    const auto with = [&flat](Points more) {
        Points all = flat;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    // With the high stage on, slope 2 is cut at its limit of 8: X = 2.00 + (8 − 0.68) · 100 / 60 =
    // 14.20. The curve then runs level to 42.53, the X at which it ends with the stage off.
    const Case cases[] = {
        // Y3 = 0.20 + 30 · (2.00 − 0.40) / 100; X(25) = 2.00 + (25 − 0.68) · 100 / 60.
        {"high stage off", "transformer-relay.zf2", {}, with({{"42.53", "25.00"}})},
        {"high stage on", "transformer-relay.zf2", {{"Enable_IDiff_Over2", "On"}},
         with({{"14.20", "8"}, {"42.53", "8"}})},
        // Slope 2 never reaches a current: the characteristic ends where it is defined.
        {"slope 2 of 0", "transformer-relay.zf2", {{"IDiff_Over1_Slope2", "0"}}, flat},
        {"slope 2 of 0, high stage on", "transformer-relay.zf2",
         {{"IDiff_Over1_Slope2", "0"}, {"Enable_IDiff_Over2", "On"}}, flat},
        // Without the high stage's item its upper limit is 40: 2.00 + (40 − 0.68) · 100 / 60.
        {"no high stage item", "biased-stage-relay.zf2", {}, with({{"67.53", "40.00"}})},
    };
    for (const Case& c : cases) {
        ActiveXRioDocument document(c.fixture);
        CXRioConverter converter;
        for (const auto& [name, text] : c.settings)
            converter.SetParamValue(name, text, 0);
        const XmlDoc doc = ParseBlock(DifferentialBlock(converter));
        // A null document must end the test here, since the queries below use it.
        ASSERT_NE(doc, nullptr) << c.what;
        EXPECT_EQ(TripPoints(doc.get()), c.points) << c.what;
        std::vector<std::string> ids;
        // Ids count from 1 without gaps: three points for the flat curve, five with the high stage
        // on.
        for (std::size_t n = 1; n <= c.points.size(); ++n)
            ids.push_back("POINT" + std::to_string(n));
        EXPECT_EQ(XPathTexts(doc.get(), "/DIFFERENTIAL/DIFFBIAS/TRIPCHAR/POINT/@Id"), ids) << c.what;
    }
}

TEST(XRioDifferentialBlock, HarmonicCharacteristicsTakeTheirEnableTexts)
{
    ActiveXRioDocument document("transformer-relay.zf2");
    CXRioConverter converter;
    converter.SetParamValue("IDiff_Over1_Harm5Enable", "Blocked", 0);
    const XmlDoc doc = ParseBlock(DifferentialBlock(converter));
    ASSERT_NE(doc, nullptr);
    const std::string harmonics = "/DIFFERENTIAL/DIFFBIAS/BIAS/CHARHARM";
    // The 2nd-harmonic characteristic has no Id; "Blocked" is neither On nor Off.
    EXPECT_EQ(XPathTexts(doc.get(), harmonics + "/@Id"), std::vector<std::string>{"CHARHARM1"});
    // The empty second text means the attribute is written without a value; an absent attribute
    // would shorten the list, as the Id query above shows.
    EXPECT_EQ(XPathTexts(doc.get(), harmonics + "/@Enabled"), (std::vector<std::string>{"true", ""}));
    EXPECT_EQ(XPathTexts(doc.get(), harmonics + "[@Id='CHARHARM1']/CHARTABLE/POINT/X/Value"),
              (std::vector<std::string>{"35", "35"}));
}
