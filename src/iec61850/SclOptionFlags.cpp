/*
 * Converts the option flags to and from the bit mask; the two directions are not exact inverses,
 * because the mask carries no sub-options while edition2 is off.
 */
#include "iec61850/SclOptionFlags.h"

void CSclOptionFlags::SetOptions(uint32_t mask)
{
    rcbIndexes = (mask & kSclRcbIndexes) != 0;
    edition2 = (mask & kSclEdition2) != 0;
    clientServices = (mask & kSclClientServices) != 0;
    allGooseInputs = (mask & kSclAllGooseInputs) != 0;
    dynAssociations = (mask & kSclDynAssociations) != 0;
    rcbNamingInfo = (mask & kSclRcbNamingInfo) != 0;
    resvTmsInfo = (mask & kSclResvTmsInfo) != 0;
    ownerInfo = (mask & kSclOwnerInfo) != 0;
}

uint32_t CSclOptionFlags::GetOptions() const
{
    // For example, SetOptions(5) turns on rcbIndexes and clientServices but not edition2, so
    // GetOptions then returns 1 and the 4 is lost.
    uint32_t mask = rcbIndexes ? uint32_t{kSclRcbIndexes} : 0u;
    if (!edition2)
        return mask;
    mask |= kSclEdition2;
    const auto add = [&mask](bool on, uint32_t bit) {
        if (on)
            mask |= bit;
    };
    add(clientServices, kSclClientServices);
    add(allGooseInputs, kSclAllGooseInputs);
    add(dynAssociations, kSclDynAssociations);
    add(rcbNamingInfo, kSclRcbNamingInfo);
    add(resvTmsInfo, kSclResvTmsInfo);
    add(ownerInfo, kSclOwnerInfo);
    return mask;
}
