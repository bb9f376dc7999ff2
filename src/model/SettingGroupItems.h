#pragma once
// The items of a group that make up its setting-group rule: the first item of each of the prefixes
// "Enable_", "SGrpDI_", "SGrpAct_", "Delay_" and "Stat2_" whose name is longer than 7 characters.
// A group has the record only when all five exist. The pointers are into the group's own items;
// the group drops the record whenever it deletes items.

#include <cstdint>

class CParameter;

struct SettingGroupItems {
    uint32_t word = 0;
    CParameter* enable = nullptr;
    CParameter* digitalInput = nullptr; // "SGrpDI_": the input that selects the setting group
    CParameter* active = nullptr;       // "SGrpAct_": the active setting group
    CParameter* delay = nullptr;
    CParameter* status = nullptr;       // "Stat2_"
};
