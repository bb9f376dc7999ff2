#pragma once
// The two folders that start-up settles in the profile section "Settings": "TempPath" (backups,
// temporary files, failure dumps) and "DeviceLibraryPath" (the device library's root).

class CProgramName;

namespace platform {
class CProfile;
}

// Reads both folders with their defaults and writes them back. The "Tavoline" edition keeps both
// in its own folder: a value that names "ZOLT" or "zolt" after its first character is replaced,
// together with the other one.
void LoadPathSettings(platform::CProfile& profile, const CProgramName& name);
