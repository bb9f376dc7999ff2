#include "model/CompareResultGroup.h"

#include "model/ParamTypeCode.h"

#include <algorithm>
#include <array>
#include <string>

namespace {

constexpr std::array<int32_t, 3> kTabWidths{30, 145, 145};
constexpr std::string_view kRowId = "SYS";
constexpr uint32_t kHeading = 0x3;

// Each part of the page opens with a section-heading marker.
std::string SectionMarker()
{
    return std::to_string(kCodeSectionHeading);
}

} // namespace

CCompareResultGroup::CCompareResultGroup()
{
    SetTabWidths();
}

void CCompareResultGroup::SetTabWidths()
{
    std::copy(kTabWidths.begin(), kTabWidths.end(), TabWidths().begin());
}

void CCompareResultGroup::BeginReport()
{
    BeginReport(QDateTime::currentDateTime());
}

void CCompareResultGroup::BeginReport(const QDateTime& now)
{
    // Emptying the list zeroes the tab widths, which the rows still need.
    DeleteItems();
    SetTabWidths();
    const QDate date = now.date();
    const QTime time = now.time();
    AddTextItem(SectionMarker(), "", "", 0);
    AddTextItem(kRowId, "Info", "", kHeading);
    AddTextItem(kRowId, "Date",
                std::to_string(date.day()) + "/" + std::to_string(date.month()) + "/" + std::to_string(date.year()), 0);
    AddTextItem(kRowId, "Time", std::to_string(time.hour()) + ":" + std::to_string(time.minute()), 0);
    AddTextItem(SectionMarker(), "", "", 0);
    AddTextItem(kRowId, "Parameter", "Index\tSetting tool value\tDevice value", kHeading | kTabbedRow);
}

void CCompareResultGroup::AddDifference(std::string_view description, std::string_view value)
{
    // Each value line is one element; the break after the last line makes no element of its own.
    while (value.ends_with("\r\n"))
        value.remove_suffix(2);
    AddTextItem(kRowId, description, value, kTabbedRow);
}

void CCompareResultGroup::AddNoDifferences()
{
    AddTextItem(kRowId, "No differencies found", "", kTabbedRow);
}
