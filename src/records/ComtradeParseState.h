#pragma once
// The state of one COMTRADE load, held by its caller and handed in with every line.

#include <QString>

#include <cstdint>

struct ComtradeParseState {
    bool initPending = true;
    int configState = 0;  // 0 to 9
    int revision = 1991;
    int analogRemaining = 0;
    int digitalRemaining = 0;
    int rateLinesRead = 0;
    QString dataPath;
    int samplesRead = 0;
    bool configDone = false;
    bool dataDone = false;
    bool error = false;
    // Upper bound of the sample count the data file can hold, checked before any sample memory
    // is allocated; the loader sets it from the data file's size.
    int64_t maxSamples = 1 << 20;
    // A rate line of rate 0: the rate comes from the data file's first stamps once the file type
    // and the time multiplier are known, and the time table from all of them.
    bool rateFromStamps = false;
    int stampedLastSample = 0;
    // The stamp of the first sample, the origin of the time table of such a file.
    int64_t firstStamp = 0;
};
