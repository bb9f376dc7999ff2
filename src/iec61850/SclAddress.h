#pragma once
// The address of a connected access point.

#include <string>

struct SclAddress {
    std::u16string osiApTitle;  // with its commas turned into dots
    std::u16string osiAeQualifier;
    std::u16string osiPsel;
    std::u16string osiSsel;
    std::u16string osiTsel;
    std::u16string ip;
    std::u16string ipGateway;
    std::u16string ipSubnet;
    std::u16string spare;
};
