#pragma once
// Exchanges the distance and differential settings of the active settings document's device
// with XRio files. Lives for one menu command; holds the mapping table, built once in the
// constructor, and reaches the device through the frame's active document.

#include "xrio/XRioMapTable.h"
#include "xrio/XRioOptions.h"

#include <libxml/xmlwriter.h>

#include <QString>

#include <string>
#include <string_view>

class CDevice;

class CXRioConverter {
public:
    // The program and version texts of the file's author.
    static constexpr std::string_view kAuthor = "Zoltcfg 2.2.213  (15.12.2020)";

    CXRioConverter();
    CXRioConverter(const CXRioConverter&) = delete;
    CXRioConverter& operator=(const CXRioConverter&) = delete;
    virtual ~CXRioConverter();

    // "Enable_Z1", "Enable_IDiff_Over2" and "Enable_Z1e" have a first element.
    bool HasDistance() const;
    bool HasDifferential() const;
    bool HasEarthFaultZones() const;

    // Fills every parameter row's value from the device.
    void PrepareExportValues();

    const XRioMapTable& GetTable() const { return m_table; }

    // The UTF-8 text of that element of the named parameter; empty without the parameter.
    std::string GetParamValue(std::string_view name, int element) const;
    // Stores a text that differs from the current one into an existing parameter, clamped, marked
    // changed and not read back, and copied to its twins.
    void SetParamValue(std::string_view name, std::string_view text, int element);
    // The description of the device group of that name; empty without one.
    std::string GetGroupDescription(std::string_view name) const;

    // Numbers with '.' whatever the locale.
    static std::string FormatReal(double value, int decimals);
    static std::string FormatInt(int n);
    static std::string FormatNumber(int n);
    // The number at the start of the text (white space skipped, trailing text ignored); 0 without.
    static double ParseReal(std::string_view text);
    static std::string ToStdString(const QString& text);

    // The row's file text from the device text; `previous` is the row's value so far, which an
    // On/Off conversion keeps for another text. Group descriptions are PrepareExportValues' own.
    static std::string ExportConversion(XRioValueConversion conversion, std::string_view deviceText,
                                        std::string_view previous);
    // The device text from a file text; `impedanceRatio` serves the primary-value rows.
    static std::string ImportConversion(XRioValueConversion conversion, std::string_view fileText,
                                        double impedanceRatio);

    // Element forms shared by the blocks. A formula F adds a reference "CUSTOM.ZM_GEN." + F.
    static void WriteRioParam(xmlTextWriterPtr writer, const std::string& name, const std::string& value,
                              const std::string& formula = {});
    static void WriteRefParam(xmlTextWriterPtr writer, const std::string& refId, const std::string& text);

    // The DISTANCE block and its parts; zones are 1..10, 6..10 the earth-fault zones.
    void WriteDistanceBlock(xmlTextWriterPtr writer, const XRioDistanceOptions& options) const;
    void WriteDistanceZone(xmlTextWriterPtr writer, const XRioDistanceOptions& options, int zone) const;
    static void WriteShapeLine(xmlTextWriterPtr writer, int zone, int k);
    static void WriteLineEnabledFormula(xmlTextWriterPtr writer, int zone, int k);
    static void WriteShapeFormulaParam(xmlTextWriterPtr writer, const std::string& name, const std::string& value,
                                       const std::string& member, int zone, int k);

    // The DIFFERENTIAL block with the trip characteristic computed from the device's settings.
    void WriteDifferentialBlock(xmlTextWriterPtr writer, const XRioDifferentialOptions& options) const;
    static void WriteCharPoint(xmlTextWriterPtr writer, const std::string& id, const std::string& name,
                               const std::string& blockType, const std::string& x, const std::string& y);

    // "1".."5" for the distance zones, "1E".."5E" for the earth-fault zones.
    static std::string ZoneLabel(int zone);

private:
    void BuildTable();
    void AddZoneRows(int zone);
    void AddDifferentialRows();
    std::string DeviceTextOf(const XRioMapEntry& row) const;
    void WriteDifferentialWinding(xmlTextWriterPtr writer, const XRioDifferentialOptions& options, int w) const;
    void WriteHarmonicChar(xmlTextWriterPtr writer, int order) const;
    void WriteTripChar(xmlTextWriterPtr writer) const;
    double HighStageRangeLimit() const;

    CDevice* m_device = nullptr;
    XRioMapTable m_table;
};
