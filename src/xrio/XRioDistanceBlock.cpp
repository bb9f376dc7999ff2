// CXRioConverter: the DISTANCE block. Each zone's tripping characteristic is a generic shape of
// 12 lines whose points are formulas of the zone-shape script over the zone's custom values, so
// that the shape follows the settings when the test-set user edits them.

#include "xrio/XRioConverter.h"

#include "xrio/XRioXml.h"

#include <array>
#include <utility>

using namespace xrio_xml;

namespace {

// Zones 1 to 5 are the distance zones and 6 to 10 the earth-fault zones, numbered as in the
// mapping table. WriteDistanceBlock stops at one bound or the other.
constexpr int kPhaseZones = 5;
constexpr int kZoneCount = 10;
// A zone gets this many lines whatever its settings; the enabled formulas then decide which of
// them count.
constexpr int kShapeLines = 12;
// Pasted unchanged into the calls of getPointsCount and getPoint, so a name changed here must also
// change in ZoneReferences, and the order must stay that of the script's parameters.
constexpr const char* kShapeArguments = "X, R, ALPHA, LOAD_R, BETA, DIR, SHOW_LOW_BLOCK";

// The script's arguments and the custom values they stand for, in the order of the arguments.
std::array<std::pair<std::string, std::string>, 7> ZoneReferences(int zone)
{
    // X, R, DIR and SHOW_LOW_BLOCK come from the zone's own block, while ALPHA, LOAD_R and BETA
    // point to ZM_GEN, so that an edit there acts on the shapes of all zones.
    const std::string block = "CUSTOM.ZM" + CXRioConverter::ZoneLabel(zone);
    return {{{"X", block + ".X"},
             {"R", block + ".R"},
             {"ALPHA", "CUSTOM.ZM_GEN.LINE_ANGLE"},
             {"LOAD_R", "CUSTOM.ZM_GEN.LOAD_R"},
             {"BETA", "CUSTOM.ZM_GEN.LOAD_ANGLE"},
             {"DIR", block + ".OPERATION"},
             {"SHOW_LOW_BLOCK", block + ".LOAD_BLOCK"}}};
}

// Each formula carries its own complete list, so this runs once for the enabled formula and once
// for each of the three point formulas of a line. Only the element name differs.
void WriteZoneReferences(xmlTextWriterPtr writer, const char* listName, int zone)
{
    Start(writer, listName);
    for (const auto& [refId, text] : ZoneReferences(zone))
        CXRioConverter::WriteRefParam(writer, refId, text);
    End(writer);
}

} // namespace

// Blocks nest by matching each StartBlock with an End. PROTECTIONDEVICE stays open around both
// TOLERANCES and ZONES, so a return or a skipped End in between would put later blocks at the
// wrong level.
void CXRioConverter::WriteDistanceBlock(xmlTextWriterPtr writer, const XRioDistanceOptions& options) const
{
    // Decides two things that must agree: whether the earth factors come from the table, and
    // whether zones 6 to 10 are written.
    const bool earthFault = HasEarthFaultZones();
    StartBlock(writer, "DISTANCE", "DISTANCE");

    StartBlock(writer, "PROTECTEDOBJECT", "DISTANCE_PROTECTEDOBJECT");
    WriteRioParam(writer, "PTCONN", "LINE");
    WriteRioParam(writer, "CTSTARPOINT", "LINE");
    WriteRioParam(writer, "LINEANGLE", "0", "LINE_ANGLE");
    WriteRioParam(writer, "LINELENGTH", FormatInt(options.LINELENGTH));
    WriteRioParam(writer, "GRF_MODE", "KL");
    // Without earth-fault zones the factor and its angle are written as 0 and the table is not
    // asked. With them, a missing row would give an empty text, as GetValue returns one.
    WriteRioParam(writer, "KL_MAG", earthFault ? m_table.GetValue("EARTH_FACTOR") : "0", "EARTH_FACTOR");
    WriteRioParam(writer, "KL_ANGLE", earthFault ? m_table.GetValue("EARTH_FACTOR_ANGLE") : "0",
                  "EARTH_FACTOR_ANGLE");
    for (const char* name : {"ZN_R", "ZN_X", "Z0Z1_MAG", "Z0Z1_ANGLE"})
        WriteRioParam(writer, name, "0");
    WriteRioParam(writer, "MCF_MODE", "Z0MZ1");
    WriteRioParam(writer, "KM_MAG", "0");
    WriteRioParam(writer, "KM_ANGLE", "0");
    WriteRioParam(writer, "ZM_R", "1");
    WriteRioParam(writer, "ZM_X", "1");
    WriteRioParam(writer, "Z0MZ1_MAG", "4");
    WriteRioParam(writer, "Z0MZ1_ANGLE", "0");
    End(writer);

    StartBlock(writer, "PROTECTIONDEVICE", "DISTANCE_PROTECTIONDEVICE");
    WriteRioParam(writer, "ARCRES", "false");
    WriteRioParam(writer, "IMPCORR", "false");
    WriteRioParam(writer, "IMPPRIM", "true");
    WriteRioParam(writer, "CALC_RERL_XEXL", "false");
    StartBlock(writer, "TOLERANCES", "DISTANCE_TOLERANCES");
    // Six decimals keep small absolute values: the dialog's default of 0.025 s needs three, and an
    // impedance tolerance entered as 5 mOhm arrives here as 0.005 Ohm. The percentages get two.
    WriteRioParam(writer, "TTOLPLUS", FormatReal(options.TTOLPLUS, 6));
    WriteRioParam(writer, "TTOLMINUS", FormatReal(options.TTOLMINUS, 6));
    WriteRioParam(writer, "TTOLREL", FormatReal(options.TTOLREL, 2));
    WriteRioParam(writer, "ZTOLREL", FormatReal(options.ZTOLREL, 2));
    WriteRioParam(writer, "ZTOLABS", FormatReal(options.ZTOLABS, 6));
    End(writer);
    StartBlock(writer, "ZONES", "DISTANCE_ZONES");
    const int lastZone = earthFault ? kZoneCount : kPhaseZones;
    for (int zone = 1; zone <= lastZone; ++zone) {
        // Only the exact text "false" leaves a zone out; a zone without a ZONE_ACTIVE row gives an
        // empty text and is still written. Skipping does not renumber: if zone 2 is left out, zone
        // 3 keeps INDEX 3.
        if (options.onlyEnabled && m_table.GetZoneValue("ZONE_ACTIVE", zone) == "false")
            continue;
        WriteDistanceZone(writer, options, zone);
    }
    End(writer);
    End(writer);

    End(writer);
}

// Writes one zone from its table rows, the device-wide tolerances and the shape formulas. The zone
// number selects the rows, while the label made from it names the block and must match the one
// ZoneReferences builds for the custom values.
void CXRioConverter::WriteDistanceZone(xmlTextWriterPtr writer, const XRioDistanceOptions& options, int zone) const
{
    const std::string label = ZoneLabel(zone);
    StartBlock(writer, "ZONE", "DISTANCE_ZONE", "ZONE" + label);
    Element(writer, "Name", "ZONE " + label);
    WriteRioParam(writer, "ACTIVE", m_table.GetZoneValue("ZONE_ACTIVE", zone));
    WriteRioParam(writer, "MAN_LABEL", "true");
    WriteRioParam(writer, "LABEL", m_table.GetZoneValue("ZONE_LABEL", zone));
    WriteRioParam(writer, "INDEX", FormatInt(zone));
    WriteRioParam(writer, "TYPE", "TRIPPING");
    WriteRioParam(writer, "FAULTLOOP", "ALL");
    WriteRioParam(writer, "TRIPTIME", m_table.GetZoneValue("ZONE_TRIPTIME", zone));

    // Here every tolerance has 2 decimals, unlike the device-wide ones.
    StartBlock(writer, "TOLERANCES", "DISTANCE_ZONETOLERANCES");
    // Each tolerance follows its own VALID flag, and all five flags are false although the values
    // are written.
    WriteRioParam(writer, "TTPL_VALID", "false");
    WriteRioParam(writer, "TTOLPLUS", FormatReal(options.TTOLPLUS, 2));
    WriteRioParam(writer, "TTMI_VALID", "false");
    WriteRioParam(writer, "TTOLMINUS", FormatReal(options.TTOLMINUS, 2));
    WriteRioParam(writer, "TTRL_VALID", "false");
    WriteRioParam(writer, "TTOLREL", FormatReal(options.TTOLREL, 2));
    WriteRioParam(writer, "ZTRL_VALID", "false");
    WriteRioParam(writer, "ZTOLREL", FormatReal(options.ZTOLREL, 2));
    WriteRioParam(writer, "ZTAB_VALID", "false");
    WriteRioParam(writer, "ZTOLABS", FormatReal(options.ZTOLABS, 2));
    End(writer);

    StartBlock(writer, "GENERICSHAPE", "DISTANCE_GENERICSHAPE");
    WriteRioParam(writer, "INVERT", "false");
    WriteRioParam(writer, "AUTOCLOSE", "true");
    // Counts from 1 because the enabled formula compares k with a number of points: the first line
    // needs a count of at least 1.
    for (int k = 1; k <= kShapeLines; ++k)
        WriteShapeLine(writer, zone, k);
    End(writer);

    End(writer);
}

// Line k takes its position and direction from point k of the script, so the enabled formula and
// the three point formulas must be given the same k and zone.
void CXRioConverter::WriteShapeLine(xmlTextWriterPtr writer, int zone, int k)
{
    const std::string number = FormatNumber(k);
    StartBlock(writer, "LINE", "DISTANCE_LINE", "LINE" + number);
    Element(writer, "Name", "LINE " + number);
    WriteLineEnabledFormula(writer, zone, k);
    WriteRioParam(writer, "REFPOINT_TYPE", "CARTESIAN");
    WriteShapeFormulaParam(writer, "REFPOINT_R", "0", "X", zone, k);
    WriteShapeFormulaParam(writer, "REFPOINT_X", "0", "Y", zone, k);
    // Magnitude and angle stay 0 because the reference point is given as CARTESIAN, by REFPOINT_R
    // and REFPOINT_X.
    WriteRioParam(writer, "REFPOINT_MAG", "0");
    WriteRioParam(writer, "REFPOINT_ANGLE", "0");
    WriteShapeFormulaParam(writer, "ANGLE", "0", "Angle", zone, k);
    WriteRioParam(writer, "INSIDE", "LEFT");
    End(writer);
}

void CXRioConverter::WriteLineEnabledFormula(xmlTextWriterPtr writer, int zone, int k)
{
    Element(writer, "EnabledFormula",
            std::string("getPointsCount(") + kShapeArguments + ") >= " + FormatNumber(k));
    WriteZoneReferences(writer, "EnabledRefList", zone);
}

// Writes a fixed value and beside it the formula that gives the real one. For k 3 and member
// "Angle" the formula is getPoint(3, X, R, ALPHA, LOAD_R, BETA, DIR, SHOW_LOW_BLOCK)._Angle.
void CXRioConverter::WriteShapeFormulaParam(xmlTextWriterPtr writer, const std::string& name, const std::string& value,
                                            const std::string& member, int zone, int k)
{
    // Start is used instead of Element because the parameter has children. The Type attribute must
    // come before the first of them, as the text writer can add attributes only while the start
    // tag is open.
    Start(writer, name);
    Attribute(writer, "Type", "Parameter");
    Element(writer, "Value", value);
    Element(writer, "ValueFormula", "getPoint(" + FormatNumber(k) + ", " + kShapeArguments + ")._" + member);
    WriteZoneReferences(writer, "ValueRefList", zone);
    End(writer);
}
