#pragma once
// Serial ports keep their "COM" n names throughout the program (settings, the presence table,
// the command line). This is the one place where such a name becomes a device path:
//   /dev/ttyS k -> COM(k+1), /dev/ttyUSB k -> COM(101+k), /dev/ttyACM k -> COM(201+k),
//   /dev/ttyAMA k -> COM(301+k),
// and the overrides of the profile section "PortMap" ("COM7=/dev/pts/3") name any other device.

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class CProfile;

inline constexpr int kMaxComNumber = 1023;

// The number n of a name "COM" n (any case, 1 to 1023); 0 for any other name.
int ComNumberOf(std::string_view name);

class CPortNameMap {
public:
    // Replaces the overrides with those of the profile's section "PortMap".
    void LoadOverrides(const CProfile& profile);
    void SetOverride(int comNumber, const std::string& devicePath);
    void ClearOverrides();

    // The device path of a "COM" n name; empty for a name that is not one.
    std::string DevicePath(std::string_view comName) const;
    // The "COM" number of a device path (through the overrides first); 0 when it has none.
    int ComNumber(const std::string& devicePath) const;

    // Numbers of the serial ports present now, in increasing order. `root` prefixes the system
    // folders read ("/sys/class/tty", "/dev/serial/by-id"), so tests can give a fake tree.
    std::vector<int> ScanPresentPorts(const std::string& root = "/") const;

    // The program-wide map.
    static CPortNameMap& Current();

private:
    std::map<int, std::string> m_overrides;
};

} // namespace platform
