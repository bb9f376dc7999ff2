#pragma once
// Whole XRio documents of the fixture devices: the option records as the export dialog starts
// them, the export into a string or a file, and the day's date taken out for golden files.

#include "XRioTestSupport.h"

#include "xrio/XRioConverter.h"

#include <QDate>

#include <string>

// The export dialog's defaults, the absolute impedance tolerance of 10 mOhm in Ohm.
inline XRioDistanceOptions DefaultDistanceOptions()
{
    XRioDistanceOptions options;
    options.LINELENGTH = 1;
    options.TTOLPLUS = 0.025;
    options.TTOLMINUS = 0.025;
    options.TTOLREL = 1;
    options.ZTOLREL = 5;
    options.ZTOLABS = 0.01;
    return options;
}

inline XRioDifferentialOptions DefaultDifferentialOptions()
{
    XRioDifferentialOptions options;
    options.objectType = "TRANSFORMER";
    options.ITOL_REL = 3;
    options.ITOL_ABS = 0.02;
    options.TRET = 0.095;
    options.TDIFFGG = 0.04;
    options.TDIFFG = 0.06;
    options.TTOL_REL = 0.01;
    options.TMAX = 1.5;
    options.TOLHARM_ABS = 3;
    options.TOLHARM_REL = 3;
    for (XRioWindingOptions& winding : options.winding)
        winding = {"IL_I0", "TRANSFORMER", "TRANSFORMER", 0, false};
    return options;
}

// The document with the day's change date written as "DATE".
inline std::string WithoutDate(std::string text)
{
    const std::string date = "<ChangeDate>" + QDate::currentDate().toString("yyyy-MM-dd").toStdString() + "<";
    if (const std::size_t at = text.find(date); at != std::string::npos)
        text.replace(at, date.size(), "<ChangeDate>DATE<");
    return text;
}

inline std::string ExportedDocument(const XRioDistanceOptions& distance = DefaultDistanceOptions())
{
    CXRioConverter converter;
    return converter.ExportDocument(distance, DefaultDifferentialOptions());
}
