#pragma once
// A logical device of an access point with what the configuration takes from it.

#include "iec61850/SclDataSet.h"
#include "iec61850/SclExtRef.h"
#include "iec61850/SclGseControl.h"
#include "iec61850/SclReportControl.h"

#include <string>
#include <vector>

struct SclLDevice {
    std::u16string inst;
    std::vector<SclDataSet> dataSets;
    std::vector<SclGseControl> gseControls;
    std::vector<SclReportControl> reportControls;
    std::vector<SclExtRef> extRefs;
};
