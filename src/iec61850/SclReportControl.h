#pragma once
// A report control block with its trigger options and optional fields. The texts are kept by the
// text pool of the configurator that read the file.

#include "iec61850/SclText.h"

#include <cstdint>

struct SclReportControl {
    int32_t bufTime = 0;
    int32_t intgPd = 0;
    bool buffered = false;
    bool indexed = true;
    SclText rptID;
    SclText datSet;
    SclText name;

    // OptFields
    bool seqNum = false;
    bool timeStamp = false;
    bool dataSet = false;
    bool reasonCode = false;
    bool dataRef = false;
    bool bufOvfl = true;
    bool entryID = false;
    bool configRef = false;

    // TrgOps
    bool dchg = false;
    bool qchg = false;
    bool dupd = false;
    bool gi = true;
    bool period = false;
};
