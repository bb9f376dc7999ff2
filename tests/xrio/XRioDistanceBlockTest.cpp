// The DISTANCE block of fixture devices, written into a memory text writer.

#include "XRioTestSupport.h"

#include "xrio/XRioConverter.h"

#include <gtest/gtest.h>

namespace {

// Checks the DISTANCE block by writing it into a string and comparing it with a golden file or
// querying its zones, lines and earth factor by XPath. Tolerances fixes the numeric options and
// leaves open only whether zones switched off are dropped. DistanceBlock prepares the export
// values and then writes, so a test has to open its fixture and set parameters before calling it.
XRioDistanceOptions Tolerances(bool onlyEnabled)
{
    XRioDistanceOptions options;
    options.TTOLPLUS = 0.04;
    options.TTOLMINUS = 0.02;
    options.TTOLREL = 5;
    options.ZTOLREL = 5;
    options.ZTOLABS = 0.01;
    options.LINELENGTH = 12;
    options.onlyEnabled = onlyEnabled;
    return options;
}

std::string DistanceBlock(CXRioConverter& converter, const XRioDistanceOptions& options)
{
    converter.PrepareExportValues();
    return WrittenBlock([&](xmlTextWriterPtr writer) { converter.WriteDistanceBlock(writer, options); });
}

// Builds numbered texts with both ends included: "ZONE", 1, 5, "E" gives ZONE1E to ZONE5E. The
// result is empty when first is greater than last.
std::vector<std::string> Sequence(const char* prefix, int first, int last, const char* suffix = "")
{
    std::vector<std::string> texts;
    for (int n = first; n <= last; ++n)
        texts.push_back(prefix + std::to_string(n) + suffix);
    return texts;
}

} // namespace

TEST(XRioDistanceBlock, OneEarthFaultZoneEnabled)
{
    for (const char* locale : {"C", kFinnishLocale}) {
        const ScopedLocale numbers(locale);
        // The Finnish locale may not be installed; the golden comparison then runs under C alone.
        if (!numbers.Active())
            continue;
        ActiveXRioDocument document("distance-relay.zf2");
        CXRioConverter converter;
        // Only zone 6 is on: the golden file shows the block and one whole zone.
        converter.SetParamValue("Enable_Z1", "Off", 0);
        const std::string block = DistanceBlock(converter, Tolerances(true));
        EXPECT_NE(ParseBlock(block), nullptr) << "not well-formed";
        EXPECT_TRUE(MatchesXRioGolden(block, "distance-block.xml")) << locale;
    }
}

TEST(XRioDistanceBlock, EveryZoneHasTwelveLinesReferringToItsOwnCustomBlock)
{
    ActiveXRioDocument document("distance-relay.zf2");
    CXRioConverter converter;
    const XmlDoc doc = ParseBlock(DistanceBlock(converter, Tolerances(false)));
    ASSERT_NE(doc, nullptr);
    const std::string zones = "/DISTANCE/PROTECTIONDEVICE/ZONES/ZONE";
    // Phase zones come first and earth-fault zones after them, and the comparison below depends on
    // that order.
    std::vector<std::string> ids = Sequence("ZONE", 1, 5);
    for (const std::string& id : Sequence("ZONE", 1, 5, "E"))
        ids.push_back(id);
    EXPECT_EQ(XPathTexts(doc.get(), zones + "/@Id"), ids);
    // INDEX runs on across both groups, so ZONE1E, the first earth-fault zone, has index 6.
    EXPECT_EQ(XPathTexts(doc.get(), zones + "/INDEX/Value"), Sequence("", 1, 10));
    for (int zone = 1; zone <= 10; ++zone) {
        // Selects the zone by its INDEX value and not by its position, so each number must lead to
        // a zone with its own twelve lines.
        const std::string path = zones + "[INDEX/Value='" + std::to_string(zone) + "']/GENERICSHAPE/LINE";
        EXPECT_EQ(XPathTexts(doc.get(), path + "/@Id"), Sequence("LINE", 1, 12)) << zone;
    }
    const std::string line6 = zones + "[@Id='ZONE1E']/GENERICSHAPE/LINE[@Id='LINE3']";
    EXPECT_EQ(XPathTexts(doc.get(), zones + "[@Id='ZONE1E']/Name"), std::vector<std::string>{"ZONE 1E"});
    // The list mixes the zone's own ZM1E parameters with the shared ones of ZM_GEN. A reference to
    // ZM1 here would tie the earth-fault zone to the phase zone's settings.
    EXPECT_EQ(XPathTexts(doc.get(), line6 + "/EnabledRefList/RefParam"),
              (std::vector<std::string>{"CUSTOM.ZM1E.X", "CUSTOM.ZM1E.R", "CUSTOM.ZM_GEN.LINE_ANGLE",
                                        "CUSTOM.ZM_GEN.LOAD_R", "CUSTOM.ZM_GEN.LOAD_ANGLE",
                                        "CUSTOM.ZM1E.OPERATION", "CUSTOM.ZM1E.LOAD_BLOCK"}));
    // The first argument is the line's own number, 3 for LINE3.
    EXPECT_EQ(XPathTexts(doc.get(), line6 + "/ANGLE/ValueFormula"),
              std::vector<std::string>{"getPoint(3, X, R, ALPHA, LOAD_R, BETA, DIR, SHOW_LOW_BLOCK)._Angle"});
    EXPECT_EQ(XPathTexts(doc.get(), "/DISTANCE/PROTECTEDOBJECT/KL_MAG/Value"), std::vector<std::string>{"0.80"});
}

TEST(XRioDistanceBlock, DeviceWithoutEarthFaultZones)
{
    ActiveXRioDocument document("phase-zones-relay.zf2");
    CXRioConverter converter;
    // Guards the fixture: with earth-fault zones present, the expectations below would not apply.
    ASSERT_FALSE(converter.HasEarthFaultZones());
    const XmlDoc doc = ParseBlock(DistanceBlock(converter, Tolerances(false)));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(XPathTexts(doc.get(), "/DISTANCE/PROTECTIONDEVICE/ZONES/ZONE/@Id"), Sequence("ZONE", 1, 5));
    // The earth factor of a device without earth-fault zones is not exported, its formula is.
    const std::string object = "/DISTANCE/PROTECTEDOBJECT/";
    // The fixture with earth-fault zones gives "0.80" at this place.
    EXPECT_EQ(XPathTexts(doc.get(), object + "KL_MAG/Value"), std::vector<std::string>{"0"});
    EXPECT_EQ(XPathTexts(doc.get(), object + "KL_ANGLE/Value"), std::vector<std::string>{"0"});
    EXPECT_EQ(XPathTexts(doc.get(), object + "KL_ANGLE/ValueRefList/RefParam"),
              std::vector<std::string>{"CUSTOM.ZM_GEN.EARTH_FACTOR_ANGLE"});
}

TEST(XRioDistanceBlock, OnlyEnabledLeavesOutTheZonesSwitchedOff)
{
    ActiveXRioDocument document("phase-zones-relay.zf2");
    CXRioConverter converter;
    // "Blocked" gives zone 2 no activity text: a zone is left out only when it is "false".
    converter.SetParamValue("Enable_Z2", "Blocked", 0);
    converter.SetParamValue("Enable_Z4", "On", 0);
    const XmlDoc doc = ParseBlock(DistanceBlock(converter, Tolerances(true)));
    ASSERT_NE(doc, nullptr);
    const std::string zones = "/DISTANCE/PROTECTIONDEVICE/ZONES/ZONE";
    // Zones keep their own numbers when others are left out: the third one written is ZONE4, not
    // ZONE3.
    EXPECT_EQ(XPathTexts(doc.get(), zones + "/@Id"), (std::vector<std::string>{"ZONE1", "ZONE2", "ZONE4"}));
    // Zone 2 has an ACTIVE value that is empty, which differs from both "true" and "false".
    EXPECT_EQ(XPathTexts(doc.get(), zones + "/ACTIVE/Value"), (std::vector<std::string>{"true", "", "true"}));
}
