#pragma once
// What the "SCL Generation Options" dialog lets the user choose, and the IEC 61850 edition of the
// relay, as the writer consults them.

#include <cstdint>

// Bits of the option mask.
enum SclOptions : uint32_t {
    kSclRcbIndexes = 1,            // report control blocks keep their instance suffix
    kSclEdition2 = 2,              // Edition 2 extensions; the bits below only with it
    kSclClientServices = 4,        // ClientServices is copied
    kSclAllGooseInputs = 8,        // Inputs lists every network input, configured or not
    kSclDynAssociations = 16,      // DynAssociation keeps its attributes
    kSclRcbNamingInfo = 32,        // indexed "false" after an indexed block's name
    kSclResvTmsInfo = 64,          // ReportSettings tells resvTms
    kSclOwnerInfo = 128,           // ReportSettings tells owner
};

// The mask the dialog opens with for an Edition 2 or 2.1 relay: the extensions with client
// services, all network inputs, dynamic associations and the naming information.
inline constexpr uint32_t kSclEdition2Preset = 62;

// The choice index of "I61850Edition"; a text that is none of its choices reads as 999, which is
// none of these.
enum SclEdition : int32_t {
    kSclEdition1 = 0,
    kSclEdition2_0 = 1,
    kSclEdition2_1 = 2,  // "Amd1" in template names
};
