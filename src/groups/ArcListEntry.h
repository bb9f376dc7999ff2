#pragma once
// One entry of an arc-protection list (QXM_DEVICES, QXM_GROUPS, QXM_SUBLOCATIONS and the two
// scheme lists) as the unit dialog keeps it; a list ends with an entry of number and list -1.

#include <string>

struct ArcListEntry {
    static constexpr std::size_t kMaxDescription = 219;

    int number = -1;
    int list = -1;
    std::u16string description;
    // QXM_DEVICES only: the unit type allows the L> group, the I> group, the relay latch.
    bool allowL = false;
    bool allowI = false;
    bool allowR = false;

    bool IsEnd() const { return number < 0 && list < 0; }
};
