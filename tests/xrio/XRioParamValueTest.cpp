// How the converter reads and writes the active document's device parameters, and the values
// PrepareExportValues takes from them.

#include "XRioTestSupport.h"

#include "common/Utf8.h"
#include "model/ParamGroup.h"
#include "model/Parameter.h"
#include "xrio/XRioConverter.h"

#include <gtest/gtest.h>

namespace {

std::string Element(CDevice& device, const char* name, int element)
{
    const CParameter* item = device.FindParam(name);
    return item == nullptr ? "<none>" : Utf16ToUtf8(item->GetValue(element));
}

} // namespace

TEST(XRioParamValue, ReadsElementsOfTheActiveDocumentsDevice)
{
    // Declared before the converter and therefore destroyed after it, so the device outlives every
    // read the converter makes.
    ActiveXRioDocument document("distance-relay.zf2");
    const CXRioConverter converter;
    EXPECT_EQ(converter.GetParamValue("LineAngle", 0), "75");
    EXPECT_EQ(converter.GetParamValue(" Delay_Z1 ", 1), "0.05");  // names are trimmed
    // Element 1 has a value and element 2 reads as empty, the same answer as for an unknown name
    // below.
    EXPECT_EQ(converter.GetParamValue("Delay_Z1", 2), "");
    EXPECT_EQ(converter.GetParamValue("NoSuchParameter", 0), "");
    // Trimmed before the length limit of names counts.
    EXPECT_EQ(converter.GetParamValue("   LineAngle" + std::string(30, ' '), 0), "75");
    EXPECT_EQ(converter.GetGroupDescription("ZC_Z1"), "Zone 1 forward");
    EXPECT_EQ(converter.GetGroupDescription("ZC_Z2"), "");
    EXPECT_TRUE(converter.HasDistance());
    EXPECT_TRUE(converter.HasEarthFaultZones());
    EXPECT_FALSE(converter.HasDifferential());
}

// No fixture is created here. ActiveXRioDocument clears the current frame services when it is
// destroyed, so the result doesn't depend on tests that ran earlier.
TEST(XRioParamValue, WithoutAnActiveDocumentEverythingReadsEmpty)
{
    CXRioConverter converter;
    EXPECT_EQ(converter.GetParamValue("LineAngle", 0), "");
    EXPECT_FALSE(converter.HasDistance());
    // With no device to write to, the call has to return quietly, and preparing the export must
    // still work after it.
    converter.SetParamValue("LineAngle", "80", 0);
    converter.PrepareExportValues();
    // A missing number is prepared as "0.00", while a missing text such as CUSTOM_NAME stays
    // empty.
    EXPECT_EQ(converter.GetTable().GetValue("DIFF-WIND1_SN"), "0.00");
    EXPECT_EQ(converter.GetTable().GetValue("CUSTOM_NAME"), "");
}

TEST(XRioParamValue, SetWritesOnlyAChangedTextAndMarksIt)
{
    ActiveXRioDocument document("distance-relay.zf2");
    CDevice& device = document.Device();
    CXRioConverter converter;
    CParameter& angle = *device.FindParam("LineAngle");
    // The flag is set before the two baselines are taken, so that the later check can see it being
    // cleared.
    angle.SetReadFlags(kReadSynchronised);  // as after a read from the relay
    const uint32_t readFlags = angle.GetReadAccess();
    const uint32_t writeFlags = angle.GetWriteAccess();
    // If the changed bit were already set, the check for writeFlags | kWriteChanged below would
    // pass without any marking.
    ASSERT_EQ(writeFlags & kWriteChanged, 0u);

    converter.SetParamValue("LineAngle", "75", 0);  // the same text: nothing written, nothing marked
    EXPECT_EQ(angle.GetWriteAccess(), writeFlags);
    EXPECT_EQ(angle.GetReadAccess(), readFlags);

    converter.SetParamValue("LineAngle", "80", 0);
    EXPECT_EQ(Element(device, "LineAngle", 0), "80");
    // The whole flag word is compared, so the write must add this one bit and leave the others as
    // they were. The read flags must likewise lose just the synchronised bit.
    EXPECT_EQ(angle.GetWriteAccess(), writeFlags | kWriteChanged);
    EXPECT_EQ(angle.GetReadAccess(), readFlags & ~kReadSynchronised);

    converter.SetParamValue("NoSuchParameter", "1", 0);  // never created
    EXPECT_EQ(device.FindParam("NoSuchParameter"), nullptr);
}

TEST(XRioParamValue, SetClampsAndReachesTheTwins)
{
    ActiveXRioDocument document("distance-relay.zf2");
    CDevice& device = document.Device();
    CXRioConverter converter;
    // 300 lies above the range, so the upper limit 250 is stored instead. Only element 1 changes;
    // element 0 keeps its 5.00.
    converter.SetParamValue("Z1R", "300", 1);  // RANGE 0.05 250
    EXPECT_EQ(Element(device, "Z1R", 1), "250");
    EXPECT_EQ(Element(device, "Z1R", 0), "5.00");
    converter.SetParamValue("Z1X", "0.01", 0);
    EXPECT_EQ(Element(device, "Z1X", 0), "0.05");
    // The text has 23 characters and 20 of them are kept, one fewer than the declared length of
    // 21.
    converter.SetParamValue("DeviceName", "A name of twenty-five c", 0);  // STRING of length 21
    EXPECT_EQ(Element(device, "DeviceName", 0), "A name of twenty-fiv");

    converter.SetParamValue("LoadRe", "30.00", 0);
    const CParameter* twin = device.FindGroup("Zones")->FindParam("LoadRe");
    ASSERT_NE(twin, nullptr);
    // Makes sure the group's parameter is a second object. If both lookups gave the same one, the
    // check below would only repeat the direct write.
    ASSERT_NE(twin, device.FindParam("LoadRe"));
    EXPECT_EQ(Utf16ToUtf8(twin->GetValue(0)), "30.00");
}

// Selector "1" takes the first element and "2" the second. "3" and an empty selector pick none,
// and the zone's values are then empty rather than falling back to the first element.
TEST(XRioParamValue, SelectorChoosesTheSettingGroupsElement)
{
    struct Case {
        const char* selector;
        const char* tripTime;
        const char* reach;
    };
    const Case cases[] = {{"1", "0.00", "10.00"}, {"2", "0.05", "12.00"}, {"3", "", ""}, {"", "", ""}};
    ActiveXRioDocument document("distance-relay.zf2");
    for (const Case& c : cases) {
        // The cases share one document, so a selector stays in the device until the next case sets
        // its own. A new converter for each case keeps rows prepared earlier out of the result.
        CXRioConverter converter;
        converter.SetParamValue("SGrpAct_Z1", c.selector, 0);
        // GetZoneValue reads the table, not the device, so the selector shows up there only after
        // this call.
        converter.PrepareExportValues();
        EXPECT_EQ(converter.GetTable().GetZoneValue("ZONE_TRIPTIME", 1), c.tripTime) << c.selector;
        EXPECT_EQ(converter.GetTable().GetZoneValue("REFPOINT_X_SEC", 1), c.reach) << c.selector;
        // Zone 6 has a selector of its own.
        EXPECT_EQ(converter.GetTable().GetZoneValue("ZONE_TRIPTIME", 6), "0.10") << c.selector;
    }
}

TEST(XRioParamValue, PreparedDistanceValues)
{
    ActiveXRioDocument document("distance-relay.zf2");
    CXRioConverter converter;
    // Set before the values are prepared; it decides the ZONE_ACTIVE row of zone 6 checked below.
    converter.SetParamValue("Enable_Z1e", "Blocked", 0);
    converter.PrepareExportValues();
    const XRioMapTable& table = converter.GetTable();
    EXPECT_EQ(table.GetZoneValue("ZONE_ACTIVE", 1), "true");
    // A zone can be switched off with an explicit "false", which is not the same as the empty
    // value of zone 6.
    EXPECT_EQ(table.GetZoneValue("ZONE_ACTIVE", 2), "false");
    EXPECT_EQ(table.GetZoneValue("ZONE_ACTIVE", 6), "");  // "Blocked" leaves a new row empty
    EXPECT_EQ(table.GetZoneValue("ZONE_LABEL", 1), "Zone 1 forward");
    EXPECT_EQ(table.GetZoneValue("ZONE_LABEL", 6), "Zone 1 earth fault");
    EXPECT_EQ(table.GetZoneValue("ZONE_LABEL", 3), "");
    EXPECT_EQ(table.GetZoneValue("BLOCK_ZM_OPERATION_VALUE", 6), "Undir");
    EXPECT_EQ(table.GetZoneValue("REFPOINT_R_PRIM", 6), "4.00");
    EXPECT_EQ(table.GetValue("CUSTOM_NAME"), "Feeder 7 relay");
    EXPECT_EQ(table.GetValue("LOAD_R_PRIM"), "10.00");
    // Preparing the export values leaves the constants of the table in place.
    EXPECT_EQ(table.GetValue("Author"), "Zoltcfg 2.2.213  (15.12.2020)");
    EXPECT_EQ(table.GetValue("DIFF-WIND1_SN"), "0.00");  // no such parameter
}

// The vector group text is split by position: "Dy11" gives "D" for winding 1, "y" for winding 2
// and the rest, "11", as the number of winding 2. "Yy" has no rest, so that number is empty.
TEST(XRioParamValue, PreparedDifferentialValues)
{
    struct Case {
        const char* vectorGroup;
        const char* letter1;
        const char* letter2;
        const char* clock2;
    };
    const Case cases[] = {{"Dy11", "D", "y", "11"}, {"Yy", "Y", "y", ""}, {"", "", "", ""}};
    ActiveXRioDocument document("transformer-relay.zf2");
    for (const Case& c : cases) {
        CXRioConverter converter;
        EXPECT_TRUE(converter.HasDifferential());
        EXPECT_FALSE(converter.HasDistance());
        converter.SetParamValue("UnitTrafoConnGrp", c.vectorGroup, 0);
        converter.PrepareExportValues();
        const XRioMapTable& table = converter.GetTable();
        EXPECT_EQ(table.GetValue("DIFF-WIND1_CONNECTION"), c.letter1) << c.vectorGroup;
        // The number of winding 1 doesn't come from the text: it is "0" even when the vector group
        // is empty.
        EXPECT_EQ(table.GetValue("DIFF-WIND1_CONNECTIONNUMBER"), "0") << c.vectorGroup;
        EXPECT_EQ(table.GetValue("DIFF-WIND2_CONNECTION"), c.letter2) << c.vectorGroup;
        EXPECT_EQ(table.GetValue("DIFF-WIND2_CONNECTIONNUMBER"), c.clock2) << c.vectorGroup;
        // These rows don't depend on the vector group and must come out the same in each case.
        EXPECT_EQ(table.GetValue("DIFF-WIND1_SN"), "2500.00");
        EXPECT_EQ(table.GetValue("DIFF-IDIFFG"), "0.20");
        EXPECT_EQ(table.GetValue("DIFF-WIND1_GROUNDING_TRF"), "true");
        EXPECT_EQ(table.GetValue("DIFF-WIND2_GROUNDING_TRF"), "false");
    }
}
