#pragma once
// One row of the XRio mapping table: an XRio value id tied to the device parameter read on export,
// the XPath and the parameter of an import, an optional setting-group selector and a conversion.

#include <string>

// How a row's text changes on its way between the device and the file.
enum class XRioValueConversion : int {
    ConvCopy = 0,
    ConvPrimary = 1,              // on import divided by the impedance ratio
    ConvOnOff = 2,                // "On"/"Off" against "true"/"false"
    ConvGroupDescription = 3,     // the description of the group the export parameter names
    ConvWinding1Letter = 4,       // from a vector group such as "Dy11": "D"
    ConvWinding1ClockNumber = 5,  // "0", winding 1 being the reference
    ConvWinding2Letter = 6,       // "y"
    ConvWinding2ClockNumber = 7,  // "11"
    ConvKilo = 8,                 // device times 1000 on export
    ConvPercent = 9,              // device times 0.01 on export
};

struct XRioMapEntry {
    int zone = 1;                 // 1..5 distance zones, 6..10 earth-fault zones, else 1
    bool isParameter = false;     // false for constants
    std::string value;            // the constant, or what PrepareExportValues filled
    std::string importXPath;      // empty: never imported
    std::string exportParam;      // for ConvGroupDescription a group name
    std::string importParam;
    std::string selector;         // empty: element 0 always
    XRioValueConversion conversion = XRioValueConversion::ConvCopy;
};
