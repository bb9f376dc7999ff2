#pragma once
// The page on which a comparison of the settings with the relay shows what differs: a group of
// type 1000 ("ZC_SYSTEM") that the device makes on demand and that holds no device items, only
// text rows: a head with the date and time and the column titles, then one row per differing
// item with a value line per element ("index TAB setting tool value TAB device value"). Its rows
// are never read from or written to the relay. It lives with the model because the group
// comparison fills it and the device makes it.

#include "model/GroupType.h"
#include "model/ParamGroup.h"

#include <QDateTime>

#include <string_view>

class CCompareResultGroup : public CParamGroup {
public:
    static constexpr int32_t kGroupType = kGroupTypeCompareResult;
    static constexpr std::string_view kGroupName = "ZC_SYSTEM";
    // Rows whose value lines are drawn as tab-separated columns.
    static constexpr uint32_t kTabbedRow = 0x800;

    CCompareResultGroup();

    // Empties the page and adds its head, dated now (or at `now`).
    void BeginReport();
    void BeginReport(const QDateTime& now);
    // One row: the item's name and its value lines.
    void AddDifference(std::string_view description, std::string_view value);
    // The closing row of a comparison that found nothing.
    void AddNoDifferences();

private:
    void SetTabWidths();
};
