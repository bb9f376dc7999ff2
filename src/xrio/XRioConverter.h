#pragma once
// Exchanges the distance and differential settings of the active settings document's device
// with XRio files. Lives for one menu command; holds the mapping table, built once in the
// constructor, and reaches the device through the frame's active document.

#include "xrio/XRioMapTable.h"
#include "xrio/XRioOptions.h"

#include <libxml/xmlwriter.h>
#include <libxml/xpath.h>

#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

    // Writes the device's settings into the XRio file at `path` (UTF-8). The document is built
    // whole first and replaces the file only when complete, so a failure leaves an older file as
    // it was. False when the file cannot be written.
    bool ExportFile(const std::string& path, const XRioDistanceOptions& distanceOptions,
                    const XRioDifferentialOptions& differentialOptions);
    // The whole XRio document as ExportFile writes it; empty when the writer fails.
    std::string ExportDocument(const XRioDistanceOptions& distanceOptions,
                               const XRioDifferentialOptions& differentialOptions);

    // Reads the XRio file at `path` (UTF-8) into the device's parameters. `ioMin` is the
    // earth-fault minimum current for the earth-fault zones, `primary` says the file's impedances
    // are primary values. False when the file cannot be read or is not well-formed XML, in which
    // case nothing is changed.
    bool ImportFile(const std::string& path, double ioMin, bool primary);
    // The parameters that the last import stored at a limit of their range instead of the file's
    // value, in the order they were written.
    const std::vector<std::string>& ClampedParams() const { return m_clamped; }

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

    // The file's side of an import, on the parsed document.
    static bool FileHasDifferential(xmlXPathContextPtr context);
    static bool FileHasDistance(xmlXPathContextPtr context);
    // The string value of what the XPath selects (its first node in document order); empty when
    // nothing is selected.
    static std::string XPathText(xmlXPathContextPtr context, const std::string& xpath);
    static double XPathNumber(xmlXPathContextPtr context, const std::string& xpath);
    // The factor that turns secondary impedances into primary ones; none when a GEN value is
    // missing or the ratio is zero or not finite.
    std::optional<double> ReadImpedanceRatio(xmlXPathContextPtr context) const;

    // Element forms shared by the blocks. A formula F adds a reference "CUSTOM.ZM_GEN." + F.
    static void WriteRioParam(xmlTextWriterPtr writer, const std::string& name, const std::string& value,
                              const std::string& formula = {});
    static void WriteRefParam(xmlTextWriterPtr writer, const std::string& refId, const std::string& text);

    // Element forms of the CUSTOM part.
    static void WriteCustomStringParam(xmlTextWriterPtr writer, const std::string& id, const std::string& name,
                                       const std::string& description, const std::string& value);
    static void WriteCustomRealParam(xmlTextWriterPtr writer, const std::string& id, const std::string& name,
                                     const std::string& description, const std::string& value,
                                     const std::string& minValue, const std::string& maxValue,
                                     const std::string& unit, const std::string& formula = {},
                                     const std::string& reference = {});
    static void BeginCustomEnumParam(xmlTextWriterPtr writer, const std::string& id, const std::string& name,
                                     const std::string& description);
    static void WriteEnumValue(xmlTextWriterPtr writer, const std::string& choice);
    static void EndCustomEnumParam(xmlTextWriterPtr writer, const std::string& value);

    // The CUSTOM blocks of a device with distance protection, and the GEN block of one without.
    void WriteDistanceCustomBlocks(xmlTextWriterPtr writer, const XRioDistanceOptions& options) const;
    void WriteGeneralCustomBlock(xmlTextWriterPtr writer) const;
    // The DEVICE block of the RIO part.
    void WriteDeviceBlock(xmlTextWriterPtr writer) const;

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
    // SetParamValue's work: true when the stored text is not the one given (clamped).
    bool StoreParamValue(std::string_view name, std::string_view text, int element);
    // An import's write; a clamped value is noted for the result message.
    void ImportParamValue(const std::string& name, const std::string& text, int element);
    void ImportDifferentialValues(xmlXPathContextPtr context);
    void ImportMinimumCurrents(double ioMin);
    void ImportMappedRows(xmlXPathContextPtr context, bool primary, std::optional<double> ratio);

    void BuildTable();
    void AddZoneRows(int zone);
    void AddDifferentialRows();
    std::string DeviceTextOf(const XRioMapEntry& row) const;
    void WriteDifferentialWinding(xmlTextWriterPtr writer, const XRioDifferentialOptions& options, int w) const;
    void WriteHarmonicChar(xmlTextWriterPtr writer, int order) const;
    void WriteTripChar(xmlTextWriterPtr writer) const;
    double HighStageRangeLimit() const;
    void WriteGenTextParams(xmlTextWriterPtr writer) const;
    void WriteZoneCustomBlock(xmlTextWriterPtr writer, const XRioDistanceOptions& options, int zone) const;
    bool WriteDocument(xmlTextWriterPtr writer, const XRioDistanceOptions& distanceOptions,
                       const XRioDifferentialOptions& differentialOptions) const;

    CDevice* m_device = nullptr;
    XRioMapTable m_table;
    std::vector<std::string> m_clamped;
};
