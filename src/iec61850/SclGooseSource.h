#pragma once
// One publisher that can feed a subscription row: the GOOSE stream and the position of the data
// in its dataset.

#include <cstdint>
#include <string>

struct SclGooseSource {
    std::u16string macAddress;
    int32_t datasetIndex = 0;  // position in the publisher's GOOSE dataset, from 0
    std::u16string appId;
    int32_t confRev = 0;
    bool valid = false;
    int32_t bitIndex = 0;      // from the input's desc ("Bit%d")
    int32_t macColumn = 0;     // the subscriber MAC filter it is assigned to
};
