#pragma once
// A logical device of an access point with what the configuration takes from it. The texts are
// kept by the text pool of the configurator that read the file.

#include "iec61850/SclDataSet.h"
#include "iec61850/SclExtRef.h"
#include "iec61850/SclGseControl.h"
#include "iec61850/SclReportControl.h"
#include "iec61850/SclText.h"

#include <vector>

struct SclLDevice {
    SclText inst;
    std::vector<SclDataSet> dataSets;
    std::vector<SclGseControl> gseControls;
    std::vector<SclReportControl> reportControls;
    std::vector<SclExtRef> extRefs;
};
