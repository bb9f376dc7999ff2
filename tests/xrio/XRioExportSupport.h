#pragma once
// Whole XRio documents of the fixture devices: the option records as the export dialog starts
// them, the fixture tests' locales, the export into a string or a file, and the day's date taken out for golden files.

#include "XRioTestSupport.h"

#include "xrio/XRioConverter.h"
#include "xrio/XRioExportDlg.h"

#include <QDate>

#include <string>

// The export dialog's defaults: the absolute impedance tolerance of 10 mOhm in Ohm.
inline XRioDistanceOptions DefaultDistanceOptions()
{
    return CXRioExportDlg().DistanceOptions();
}

inline XRioDifferentialOptions DefaultDifferentialOptions()
{
    return CXRioExportDlg().DifferentialOptions();
}

// Runs `test` under the C locale and, where it is installed, a Finnish one, whose decimal comma
// must not reach a file.
template <class Test>
void InEveryLocale(Test test)
{
    for (const char* locale : {"C", kFinnishLocale}) {
        const ScopedLocale numbers(locale);
        if (numbers.Active())
            test(locale);
    }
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
