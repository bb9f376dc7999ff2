#pragma once
// The fields of the first configuration line and of the sampling lines, in the lists that drive
// their parsers and writers (each list ends with kFieldEnd).

enum ComtradeFieldCode : int {
    kFieldEnd = 0,
    // Header.
    kFieldRevision = 1,
    kFieldStationName = 2,
    kFieldDeviceId = 3,
    kFieldFileType = 4,
    // Sampling.
    kFieldLineFrequency = 1,
    kFieldTimeMultiplier = 2,
    kFieldRateCount = 3,
    kFieldRateLines = 4,
};

// Splits a configuration line at its commas: one field more than there are commas.
#include <string_view>
#include <vector>
std::vector<std::string_view> SplitCommaFields(std::string_view line);
