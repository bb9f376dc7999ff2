/*
 * Reads and writes the overlay switches through one table that pairs a profile key with a member
 * pointer, so Load() and Save() cannot disagree about a key.
 */
#include "records/RecorderOptions.h"

#include "platform/Profile.h"

#include <array>

namespace {

constexpr const char* kSection = "Recorder";

struct Switch {
    const char* name;
    bool CRecorderOptions::*value;
    // Used by Load() alone: until it runs, the members hold the false of their own initialisers,
    // whatever stands here.
    bool byDefault;
};

// In the order they are written.
constexpr std::array<Switch, 4> kSwitches{{
    {"EnableAVG", &CRecorderOptions::showAverage, true},
    {"EnableRMS", &CRecorderOptions::showRms, false},
    {"EnableMinMax", &CRecorderOptions::showMinMax, true},
    {"EnableVectors", &CRecorderOptions::showVectors, true},
}};

} // namespace

void CRecorderOptions::Load()
{
    const platform::CProfile* profile = platform::CProfile::Current();
    for (const Switch& s : kSwitches)
        this->*s.value = profile ? profile->GetInt(kSection, s.name, s.byDefault ? 1 : 0) != 0 : s.byDefault;
}

void CRecorderOptions::Save() const
{
    platform::CProfile* profile = platform::CProfile::Current();
    if (profile == nullptr)
        return;
    for (const Switch& s : kSwitches)
        profile->WriteInt(kSection, s.name, this->*s.value ? 1 : 0);
    profile->Sync();
}
