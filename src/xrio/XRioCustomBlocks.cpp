// CXRioConverter: the CUSTOM part, which holds the values the test-set user sees and edits, and
// the DEVICE block of the RIO part.

#include "xrio/XRioConverter.h"

#include "xrio/XRioXml.h"

using namespace xrio_xml;

namespace {

// Must equal the constant of the same name used for the table rows, or labels and zone numbers
// drift apart.
constexpr int kPhaseZones = 5;

// One rated value of the GEN block. Limits are kept as text because they go into the file
// unchanged.
struct RealRow {
    const char* id;
    const char* name;
    const char* description;
    const char* minValue;
    const char* maxValue;
    const char* unit;
    const char* formula;
};

// The id serves three times: as the key in m_table, as the Id in the file and in the import path
// of the row. The formula must name a parameter that WriteDeviceBlock puts under NOMINALVALUES,
// since the reference is built from it.
constexpr RealRow kGenRealRows[] = {
    {"GEN_VTP1", "VT Primary Voltage", "Primary Voltage, L-L in V", "50", "450000", "V", "VPRIM_LL"},
    {"GEN_VTS1", "VT Secondary Voltage", "Secondary Voltage, L-L in V", "50", "400", "V", "VNOM"},
    {"GEN_CTP1", "CT Primary Current", "Primary Ratio of CT", "10", "20000", "A", "IPRIM"},
    {"GEN_CTS1", "CT Secondary Current", "Secondary Rating of CT, i.e 1 or 5 Amp", "1", "10", "A", "INOM"},
    {"GEN_FN", "Frequency", "Nominal Frequency of Power System", "45", "65", "Hz", "FNOM"},
};

// Leaves the Block element open so that the caller can add parameters, and the caller must close
// it with End. The attribute comes first because libxml2 accepts attributes only while the start
// tag is still open.
void StartCustomBlock(xmlTextWriterPtr writer, const std::string& id, const std::string& name,
                      const std::string& description)
{
    Start(writer, "Block");
    Attribute(writer, "Id", id);
    Element(writer, "Name", name);
    Element(writer, "Description", description);
}

// Leaves the Parameter element open for the value and whatever else its data type needs; the
// caller closes it.
void StartCustomParam(xmlTextWriterPtr writer, const std::string& id, const std::string& name,
                      const std::string& description, const char* dataType)
{
    Start(writer, "Parameter");
    Attribute(writer, "Id", id);
    Element(writer, "Name", name);
    Element(writer, "Description", description);
    Element(writer, "DataType", dataType);
}

// The value is written as it is, without a check that it is one of the choices.
void WriteEnumeration(xmlTextWriterPtr writer, const char* id, const char* name, const char* description,
                      std::initializer_list<const char*> choices, const std::string& value)
{
    CXRioConverter::BeginCustomEnumParam(writer, id, name, description);
    for (const char* choice : choices)
        CXRioConverter::WriteEnumValue(writer, choice);
    CXRioConverter::EndCustomEnumParam(writer, value);
}

} // namespace

void CXRioConverter::WriteCustomStringParam(xmlTextWriterPtr writer, const std::string& id, const std::string& name,
                                            const std::string& description, const std::string& value)
{
    StartCustomParam(writer, id, name, description, "String");
    Element(writer, "Value", value);
    End(writer);
}

// Minimum and maximum are only stated in the file; a value outside them is neither refused nor
// clamped here.
void CXRioConverter::WriteCustomRealParam(xmlTextWriterPtr writer, const std::string& id, const std::string& name,
                                          const std::string& description, const std::string& value,
                                          const std::string& minValue, const std::string& maxValue,
                                          const std::string& unit, const std::string& formula,
                                          const std::string& reference)
{
    StartCustomParam(writer, id, name, description, "Real");
    Element(writer, "Value", value);
    Element(writer, "MinValue", minValue);
    Element(writer, "MaxValue", maxValue);
    Element(writer, "Unit", unit);
    // Only the rated values pass a formula. Calls that leave it out get a plain parameter without
    // ValueFormula and ValueRefList.
    if (!formula.empty()) {
        Element(writer, "ValueFormula", formula);
        Start(writer, "ValueRefList");
        // Ties the short name used in the formula, such as VNOM, to the full path of the parameter
        // it stands for.
        WriteRefParam(writer, formula, reference);
        End(writer);
    }
    End(writer);
}

// Opens two elements, Parameter and EnumList, and leaves both open. The calls must follow in
// order: this one, WriteEnumValue for each choice, then EndCustomEnumParam, which closes both.
void CXRioConverter::BeginCustomEnumParam(xmlTextWriterPtr writer, const std::string& id, const std::string& name,
                                          const std::string& description)
{
    StartCustomParam(writer, id, name, description, "Enumeration");
    Start(writer, "EnumList");
}

void CXRioConverter::WriteEnumValue(xmlTextWriterPtr writer, const std::string& choice)
{
    // The choice is both the Id and the shown text. xmlTextWriterWriteString escapes markup
    // characters in it.
    Start(writer, "EnumValue");
    Attribute(writer, "EnumId", choice);
    xmlTextWriterWriteString(writer, X(choice));
    End(writer);
}

void CXRioConverter::EndCustomEnumParam(xmlTextWriterPtr writer, const std::string& value)
{
    End(writer);  // EnumList
    // Value belongs to the Parameter, so the list has to be closed before it is written.
    Element(writer, "Value", value);
    End(writer);
}

// Expects an open GEN block, and is shared by the two methods that write one.
void CXRioConverter::WriteGenTextParams(xmlTextWriterPtr writer) const
{
    WriteCustomStringParam(writer, "GEN_SUBSTATION", "Substation", "Substation Name",
                           m_table.GetValue("GEN_SUBSTATION"));
    WriteCustomStringParam(writer, "GEN_FEEDER", "Feeder", "Feeder Name", m_table.GetValue("GEN_FEEDER"));
    WriteCustomStringParam(writer, "GEN_TYPE", "Relay Type", "Relay Model", m_table.GetValue("GEN_TYPE"));
    WriteCustomStringParam(writer, "GEN_SERIAL", "Serial Number", "Relay serial number",
                           m_table.GetValue("GEN_SERIAL"));
}

// A GEN block with the four texts alone, without the rated values and zone blocks that
// WriteDistanceCustomBlocks adds.
void CXRioConverter::WriteGeneralCustomBlock(xmlTextWriterPtr writer) const
{
    StartCustomBlock(writer, "GEN", "General", {});
    WriteGenTextParams(writer);
    End(writer);
}

void CXRioConverter::WriteDistanceCustomBlocks(xmlTextWriterPtr writer, const XRioDistanceOptions& options) const
{
    StartCustomBlock(writer, "GEN", "General", {});
    WriteGenTextParams(writer);
    for (const RealRow& row : kGenRealRows) {
        // For GEN_VTS1 the formula is "VNOM" and the reference "RIO.DEVICE.NOMINALVALUES.VNOM".
        WriteCustomRealParam(writer, row.id, row.name, row.description, m_table.GetValue(row.id), row.minValue,
                             row.maxValue, row.unit, row.formula,
                             std::string("RIO.DEVICE.NOMINALVALUES.") + row.formula);
    }
    End(writer);

    // Decides two things below: whether the earth factors carry device values, and whether zones 6
    // to 10 are considered.
    const bool earthFault = HasEarthFaultZones();
    StartCustomBlock(writer, "ZM_GEN", "Zone general", {});
    WriteCustomRealParam(writer, "LINE_ANGLE", "LineAngle", "Line angle", m_table.GetValue("LINE_ANGLE"), "57", "90",
                         {});
    WriteCustomRealParam(writer, "LOAD_ANGLE", "LoadAngle", "Load angle", m_table.GetValue("LOAD_ANGLE"), "10", "40",
                         {});
    // The Id is "LOAD_R" in both cases, so the file itself does not show here whether the value is
    // primary or secondary.
    WriteCustomRealParam(writer, "LOAD_R", "LoadR", "Load resistance",
                         m_table.GetValue(options.primary ? "LOAD_R_PRIM" : "LOAD_R_SEC"), "0.05", "250", "Ohm");
    // Without earth fault zones both factors stay in the file as "0", so the block has the same
    // parameters for each device.
    WriteCustomRealParam(writer, "EARTH_FACTOR", "EarthFactor", "Earth factor",
                         earthFault ? m_table.GetValue("EARTH_FACTOR") : "0", "0", "10", {});
    WriteCustomRealParam(writer, "EARTH_FACTOR_ANGLE", "EarthFactorAngle", "Earth factor angle",
                         earthFault ? m_table.GetValue("EARTH_FACTOR_ANGLE") : "0", "-60", "60", {});
    End(writer);

    // Ten zones with earth fault, five without.
    const int lastZone = earthFault ? 2 * kPhaseZones : kPhaseZones;
    for (int zone = 1; zone <= lastZone; ++zone) {
        // Only the exact text "false" leaves a zone out. A zone whose state is empty or anything
        // else is still written.
        if (options.onlyEnabled && m_table.GetZoneValue("ZONE_ACTIVE", zone) == "false")
            continue;
        WriteZoneCustomBlock(writer, options, zone);
    }
}

// Zone 7 becomes Block "ZM2E" named "Zone 2E". The Ids OPERATION, X, R and LOAD_BLOCK are the ones
// CustomZmPath looks for on import.
void CXRioConverter::WriteZoneCustomBlock(xmlTextWriterPtr writer, const XRioDistanceOptions& options,
                                          int zone) const
{
    const std::string label = ZoneLabel(zone);
    StartCustomBlock(writer, "ZM" + label, "Zone " + label, "Zone " + label + " Settings");
    WriteEnumeration(writer, "OPERATION", "Operation", "Operation", {"Forward", "Reverse", "Undir"},
                     m_table.GetZoneValue("BLOCK_ZM_OPERATION_VALUE", zone));
    WriteCustomRealParam(writer, "X", "X", "X-setting",
                         m_table.GetZoneValue(options.primary ? "REFPOINT_X_PRIM" : "REFPOINT_X_SEC", zone), "0.05",
                         "250", "Ohm");
    WriteCustomRealParam(writer, "R", "R", "R-setting",
                         m_table.GetZoneValue(options.primary ? "REFPOINT_R_PRIM" : "REFPOINT_R_SEC", zone), "0.05",
                         "250", "Ohm");
    WriteEnumeration(writer, "LOAD_BLOCK", "LOAD BLOCK", "Load Block in use", {"Yes", "No"},
                     m_table.GetZoneValue("LOAD_BLOCK", zone));
    End(writer);
}

// Writes the device data of the RIO part. Each StartBlock needs its own End, because End closes
// the innermost open element; a missing one would nest the following blocks inside the wrong
// parent.
void CXRioConverter::WriteDeviceBlock(xmlTextWriterPtr writer) const
{
    // Replaces only an empty text. It is applied to the two voltages, so their elements hold a
    // number even when the device has no such value.
    const auto orZero = [](std::string text) { return text.empty() ? std::string("0") : text; };
    StartBlock(writer, "DEVICE", "DEVICE");

    StartBlock(writer, "NAMEPLATE", "DEVICE_NAMEPLATE");
    // The nameplate and location parameters are written empty; the device texts are in the GEN
    // block of the CUSTOM part.
    for (const char* name : {"DEVICE_MODEL", "MANUFACTURER", "DEVICE_TYPE", "SERIALNR", "ADDITIONAL_INFO2"})
        WriteRioParam(writer, name, {});
    End(writer);

    StartBlock(writer, "LOCATION", "DEVICE_LOCATION");
    for (const char* name : {"DEVICE_ADDRESS", "SUBSTATION", "SUBSTATION_ADDRESS", "BAY", "BAY_ADDRESS",
                             "PROTECTED_OBJECT_NAME"})
        WriteRioParam(writer, name, {});
    End(writer);

    // The formulas of the rated values in the GEN block refer to FNOM, VNOM, VPRIM_LL, INOM and
    // IPRIM by these names, so a rename here must be made in kGenRealRows too.
    StartBlock(writer, "NOMINALVALUES", "DEVICE_NOMINALVALUES");
    WriteRioParam(writer, "PHASES", "3");
    WriteRioParam(writer, "FNOM", m_table.GetValue("GEN_FN"));
    WriteRioParam(writer, "VNOM", orZero(m_table.GetValue("GEN_VTS1")));
    WriteRioParam(writer, "VPRIM_LL", orZero(m_table.GetValue("GEN_VTP1")));
    WriteRioParam(writer, "INOM", m_table.GetValue("GEN_CTS1"));
    WriteRioParam(writer, "IPRIM", m_table.GetValue("GEN_CTP1"));
    End(writer);

    StartBlock(writer, "RESIDUALFACTORS", "DEVICE_RESIDUALFACTORS");
    WriteRioParam(writer, "VLNVN", "1.7321");
    WriteRioParam(writer, "ININOM", "1");
    End(writer);

    StartBlock(writer, "LIMITS", "DEVICE_LIMITS");
    WriteRioParam(writer, "VMAX_LL", "200");
    WriteRioParam(writer, "IMAX", "50");
    End(writer);

    StartBlock(writer, "MISC", "DEVICE_MISC");
    WriteRioParam(writer, "DEBOUNCETIME", "0.003");
    WriteRioParam(writer, "DEGLITCHTIME", "0");
    WriteRioParam(writer, "OVERLOADSUPTIME", "0.05");
    WriteRioParam(writer, "DROP_OUT_TIME", "0.02");
    End(writer);

    End(writer);
}
