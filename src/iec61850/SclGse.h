#pragma once
// The GOOSE address of a control block on a connected access point.

#include <string>

struct SclGse {
    std::u16string ldInst;
    std::u16string cbName;
    std::u16string vlanId;
    std::u16string vlanPriority;
    std::u16string appId;
    std::u16string macAddress;  // upper case
    std::u16string spare;
};
