// CXRioConverter: the mapping table, row by row in the order the rows are added.

#include "xrio/XRioConverter.h"

#include <QDate>

#include <cstdio>
#include <string>

namespace {

using Conv = XRioValueConversion;

// Zones 1 to 5 are the phase zones, 6 to 10 the earth fault zones with the same numbers and an
// added letter.
constexpr int kZoneCount = 10;
constexpr int kPhaseZones = 5;

// The zone's part of device parameter names: "2" for zone 2, "2e" for zone 7.
std::string ParamSuffix(int zone)
{
    return zone > kPhaseZones ? std::to_string(zone - kPhaseZones) + "e" : std::to_string(zone);
}

// Zone 7 with "R" gives Block[@Id='ZM2E'] and Parameter[@Id='R']. The Ids must stay equal to those
// WriteZoneCustomBlock writes, or a value exported there is not found again on import.
std::string CustomZmPath(int zone, const char* parameter)
{
    return "/XRio/CUSTOM/Block[@Id='ZM" + CXRioConverter::ZoneLabel(zone) + "']/Parameter[@Id='" + parameter +
           "']/Value";
}

std::string RioZonePath(int zone, const char* element)
{
    return "/XRio/RIO/DISTANCE/PROTECTIONDEVICE/ZONES/ZONE[@Id='ZONE" + CXRioConverter::ZoneLabel(zone) + "']/" +
           element + "/Value";
}

// The block is "GEN" or "ZM_GEN", and the parameter Ids are those WriteDistanceCustomBlocks gives
// its elements.
std::string GenPath(const char* block, const char* parameter)
{
    return std::string("/XRio/CUSTOM/Block[@Id='") + block + "']/Parameter[@Id='" + parameter + "']/Value";
}

// XPath counts from 1 and this path goes by position, not by Id. It therefore relies on
// WriteDifferentialBlock writing winding 1 before winding 2.
std::string WindingPath(int winding, const char* element)
{
    return "/XRio/RIO/DIFFERENTIAL/WINDING[" + std::to_string(winding) + "]/" + element + "/Value";
}

// The local date with month and day padded to two digits, such as 2024-03-07.
std::string ChangeDateText()
{
    const QDate today = QDate::currentDate();
    char text[32];
    std::snprintf(text, sizeof text, "%d-%.2d-%.2d", today.year(), today.month(), today.day());
    return text;
}

} // namespace

// Upper-case "E" for the Ids in the file, where ParamSuffix gives lower-case "e" for device
// parameters: zone 7 is "2E" here and "2e" there. XPath compares case-sensitively, so the two are
// not interchangeable.
std::string CXRioConverter::ZoneLabel(int zone)
{
    return zone > kPhaseZones ? std::to_string(zone - kPhaseZones) + "E" : std::to_string(zone);
}

// Fills m_table with the links between row id, device parameter and place in the file. The writing
// methods later fetch values by these row ids, so renaming an id here means renaming it there too.
// A row given {} for its path names no element of a file.
void CXRioConverter::BuildTable()
{
    m_table.AddConstant("Version", "1.0.0");
    m_table.AddConstant("Language", "en");
    m_table.AddConstant("Revision", "1");
    // The date is taken when the table is built, not when a file is written.
    m_table.AddConstant("ChangeDate", ChangeDateText());
    m_table.AddConstant("Author", kAuthor);

    m_table.AddParameter("CUSTOM_NAME", "DeviceName", {});
    m_table.AddParameter("CUSTOM_DESC", "DeviceType", {});
    // These rows stand ahead of the general ones, apart from the other zone rows. Moving them into
    // AddZoneRows would change the row order.
    for (int zone = 1; zone <= kZoneCount; ++zone) {
        const std::string s = ParamSuffix(zone);
        m_table.AddZoneParameter("BLOCK_ZM_OPERATION_VALUE", zone, "Mode_Z" + s, CustomZmPath(zone, "OPERATION"),
                                 "SGrpAct_Z" + s, Conv::ConvCopy);
    }
    m_table.AddParameter("GEN_SUBSTATION", "MainLocation", {});
    m_table.AddParameter("GEN_FEEDER", "ApplOption", {});
    m_table.AddParameter("GEN_TYPE", "DeviceType", {});
    m_table.AddParameter("GEN_SERIAL", "SerNo", {});
    m_table.AddParameter("GEN_VTP1", "VTprimary", GenPath("GEN", "GEN_VTP1"));
    m_table.AddParameter("GEN_VTS1", "VTsecondary", GenPath("GEN", "GEN_VTS1"));
    m_table.AddParameter("GEN_CTP1", "CTprimary", GenPath("GEN", "GEN_CTP1"));
    m_table.AddParameter("GEN_CTS1", "CTsecondary", GenPath("GEN", "GEN_CTS1"));
    m_table.AddParameter("GEN_FN", "CycleTime_Adaptived", GenPath("GEN", "GEN_FN"));
    m_table.AddParameter("LINE_ANGLE", "LineAngle", GenPath("ZM_GEN", "LINE_ANGLE"));
    m_table.AddParameter("LOAD_ANGLE", "LoadAng", GenPath("ZM_GEN", "LOAD_ANGLE"));
    // This row and LOAD_R_SEC share one path, because the file holds a single load resistance,
    // either primary or secondary. WriteDistanceCustomBlocks picks the row by options.primary. The
    // last argument names the secondary parameter, which suits ConvPrimary, as its import divides
    // by the impedance ratio.
    m_table.AddZoneParameter("LOAD_R_PRIM", 1, "LoadRe_Prim", GenPath("ZM_GEN", "LOAD_R"), {}, Conv::ConvPrimary,
                             "LoadRe");
    m_table.AddParameter("LOAD_R_SEC", "LoadRe", GenPath("ZM_GEN", "LOAD_R"));
    m_table.AddParameter("EARTH_FACTOR", "k0_Ze", GenPath("ZM_GEN", "EARTH_FACTOR"));
    m_table.AddParameter("EARTH_FACTOR_ANGLE", "k0Ang_Ze", GenPath("ZM_GEN", "EARTH_FACTOR_ANGLE"));

    // Rows are added for all ten zones, whether or not the device has earth fault zones;
    // WriteDistanceCustomBlocks decides which of them to write.
    for (int zone = 1; zone <= kZoneCount; ++zone)
        AddZoneRows(zone);
    AddDifferentialRows();
}

// Adds the rows of one zone, with two spellings of its number. For zone 7 the parameters are
// "Enable_Z2e" or "Z2eR", while the paths hold "ZONE2E" or "ZM2E".
void CXRioConverter::AddZoneRows(int zone)
{
    const std::string s = ParamSuffix(zone);
    const std::string selector = "SGrpAct_Z" + s;
    // ConvOnOff turns "Off" into "false", the exact text that WriteDistanceCustomBlocks compares
    // with when it leaves out disabled zones.
    m_table.AddZoneParameter("ZONE_ACTIVE", zone, "Enable_Z" + s, RioZonePath(zone, "ACTIVE"), {}, Conv::ConvOnOff);
    m_table.AddZoneParameter("ZONE_LABEL", zone, "ZC_Z" + s, {}, {}, Conv::ConvGroupDescription);
    m_table.AddZoneParameter("ZONE_TRIPTIME", zone, "Delay_Z" + s, RioZonePath(zone, "TRIPTIME"), selector,
                             Conv::ConvCopy);
    // The primary and secondary rows of R share a path, as do those of X below. The file has one R
    // and one X for a zone, so which row applies depends on the primary option.
    m_table.AddZoneParameter("REFPOINT_R_PRIM", zone, "Z" + s + "R_Prim", CustomZmPath(zone, "R"), selector,
                             Conv::ConvPrimary, "Z" + s + "R");
    m_table.AddZoneParameter("REFPOINT_X_PRIM", zone, "Z" + s + "X_Prim", CustomZmPath(zone, "X"), selector,
                             Conv::ConvPrimary, "Z" + s + "X");
    m_table.AddZoneParameter("REFPOINT_R_SEC", zone, "Z" + s + "R", CustomZmPath(zone, "R"), selector,
                             Conv::ConvCopy);
    m_table.AddZoneParameter("REFPOINT_X_SEC", zone, "Z" + s + "X", CustomZmPath(zone, "X"), selector,
                             Conv::ConvCopy);
    m_table.AddZoneParameter("LOAD_BLOCK", zone, "LoadB_Z" + s, CustomZmPath(zone, "LOAD_BLOCK"), selector,
                             Conv::ConvCopy);
}

void CXRioConverter::AddDifferentialRows()
{
    // These rows belong to no zone but need a conversion, so they go in through AddZoneParameter
    // as zone 1 with no selector. The writers fetch them by id alone.
    const auto add = [this](const char* id, const char* param, const std::string& xpath, Conv conversion) {
        m_table.AddZoneParameter(id, 1, param, xpath, {}, conversion);
    };
    const std::string bias = "/XRio/RIO/DIFFERENTIAL/DIFFBIAS/";
    // Ends inside an open predicate that the rows below complete. With "2]/../@Enabled" it finds
    // the ORDERHARM whose Value is 2 and steps up to its CHARHARM, so the order of the two
    // characteristics in the file does not matter.
    const std::string harm = bias + "BIAS/CHARHARM/ORDERHARM[Value=";
    // One device parameter feeds four rows, each cutting out its own part. They have no path,
    // since a single part could not restore the whole text on import.
    add("DIFF-WIND1_CONNECTION", "UnitTrafoConnGrp", {}, Conv::ConvWinding1Letter);
    add("DIFF-WIND1_CONNECTIONNUMBER", "UnitTrafoConnGrp", {}, Conv::ConvWinding1ClockNumber);
    add("DIFF-WIND1_NOM_PD_PH", "CTsecondary", WindingPath(1, "NOM_PD_PH"), Conv::ConvCopy);
    add("DIFF-WIND1_NOM_CT_PH", "CTprimary", WindingPath(1, "NOM_CT_PH"), Conv::ConvCopy);
    add("DIFF-WIND1_NOM_PD_N", "CTo1secondary", WindingPath(1, "NOM_PD_N"), Conv::ConvCopy);
    add("DIFF-WIND1_NOM_CT_N", "CTo1primary", WindingPath(1, "NOM_CT_N"), Conv::ConvCopy);
    add("DIFF-WIND1_VN", "UnBusBar", WindingPath(1, "VN"), Conv::ConvCopy);
    // Both windings take their power from the same parameter, multiplied by 1000 on export: "25"
    // becomes "25000.00".
    add("DIFF-WIND1_SN", "Sgen", WindingPath(1, "SN"), Conv::ConvKilo);
    add("DIFF-WIND1_GROUNDING_TRF", "IoCmps", WindingPath(1, "GROUNDING_TRF"), Conv::ConvOnOff);
    add("DIFF-WIND2_CONNECTION", "UnitTrafoConnGrp", {}, Conv::ConvWinding2Letter);
    add("DIFF-WIND2_CONNECTIONNUMBER", "UnitTrafoConnGrp", {}, Conv::ConvWinding2ClockNumber);
    add("DIFF-WIND2_NOM_PD_PH", "CTbSecondary", WindingPath(2, "NOM_PD_PH"), Conv::ConvCopy);
    add("DIFF-WIND2_NOM_CT_PH", "CTbPrimary", WindingPath(2, "NOM_CT_PH"), Conv::ConvCopy);
    add("DIFF-WIND2_NOM_PD_N", "CTo2secondary", WindingPath(2, "NOM_PD_N"), Conv::ConvCopy);
    add("DIFF-WIND2_NOM_CT_N", "CTo2primary", WindingPath(2, "NOM_CT_N"), Conv::ConvCopy);
    add("DIFF-WIND2_VN", "UnGeneratorSide", WindingPath(2, "VN"), Conv::ConvCopy);
    add("DIFF-WIND2_SN", "Sgen", WindingPath(2, "SN"), Conv::ConvKilo);
    add("DIFF-WIND2_GROUNDING_TRF", "IobCmps", WindingPath(2, "GROUNDING_TRF"), Conv::ConvOnOff);
    // Despite its id, this row holds the high-stage current IDIFFGG. The TDIFFGG element is a time
    // and comes from the export options.
    add("DIFF-TDIFFGG", "IDiff_Over2", bias + "DIFF/IDIFFGG/Value", Conv::ConvCopy);
    // The device holds a percentage and the file a fraction: "20" becomes "0.20".
    add("DIFF-IDIFFG", "IDiff_Over1_PickUp", bias + "DIFF/IDIFFG/Value", Conv::ConvPercent);
    // Slopes and the first bias have no path because the file holds only the points WriteTripChar
    // computes from them.
    add("DIFF-SLOPE1", "IDiff_Over1_Slope1", {}, Conv::ConvCopy);
    add("DIFF-SLOPE2", "IDiff_Over1_Slope2", {}, Conv::ConvCopy);
    add("DIFF-LBIAS_FOR_SLOPE1", "IDiff_Over1_IBiasSlope1", {}, Conv::ConvCopy);
    // The third point of the trip characteristic is where slope 2 starts, and WriteTripChar writes
    // this bias as its X. Adding or dropping a point before it would break the import.
    add("DIFF-LBIAS_FOR_SLOPE2", "IDiff_Over1_IBiasSlope2", bias + "TRIPCHAR/POINT[3]/X/Value", Conv::ConvCopy);
    add("DIFF-ENABLED_CHARHARM2", "IDiff_Over1_Harm2Enable", harm + "2]/../@Enabled", Conv::ConvOnOff);
    add("DIFF-ENABLED_CHARHARM5", "IDiff_Over1_Harm5Enable", harm + "5]/../@Enabled", Conv::ConvOnOff);
    // WriteHarmonicChar gives both points of a table the same X, so reading the first is enough.
    add("DIFF-2HARM_BLOCK_LIMIT", "IDiff_Over1_Harm2Limit", harm + "2]/../CHARTABLE/POINT[1]/X/Value",
        Conv::ConvCopy);
    add("DIFF-5HARM_BLOCK_LIMIT", "IDiff_Over1_Harm5Limit", harm + "5]/../CHARTABLE/POINT[1]/X/Value",
        Conv::ConvCopy);
}
