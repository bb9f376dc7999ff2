/*
 * Translates between COM names and Linux device paths by arithmetic on a fixed table of families,
 * with the overrides taking precedence in both directions. LoadOverrides refills the override map
 * from a profile; DevicePath and ComNumber then consult that map before the table. Failure is
 * reported by value, as 0 for a number and an empty string for a path, so COM numbers start at 1.
 */
#include "platform/PortNameMap.h"

#include "platform/Profile.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <set>

namespace platform {
namespace {

struct Family {
    std::string_view prefix;  // device name without "/dev/"
    int firstCom;             // COM number of unit 0
};

constexpr Family kFamilies[] = {
    {"ttyS", 1},
    {"ttyUSB", 101},
    {"ttyACM", 201},
    {"ttyAMA", 301},
};
// Matches the spacing of the firstCom values from 101 on, so that ranges do not overlap. A larger
// count would give one number to two devices: ttyUSB100 would be 201, which belongs to ttyACM0.
constexpr int kUnitsPerFamily = 100;

// A decimal number that fills the whole text.
bool ParseUnit(std::string_view text, int& unit)
{
    // Four characters are enough for 1023 and keep the value far from overflowing an int. The
    // caller still has to check the range.
    if (text.empty() || text.size() > 4)
        return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), unit);
    return ec == std::errc{} && end == text.data() + text.size();
}

// The COM number of a device name such as "ttyUSB0"; 0 when outside the families.
int ComNumberOfDeviceName(std::string_view name)
{
    for (const Family& f : kFamilies) {
        if (name.substr(0, f.prefix.size()) != f.prefix)
            continue;
        int unit = 0;
        // For "ttyUSB5" the rest is "5", giving 101 + 5 = 106. A rest that is not a number, as in
        // "ttyUSB5x", fails here.
        if (ParseUnit(name.substr(f.prefix.size()), unit) && unit < kUnitsPerFamily)
            return f.firstCom + unit;
    }
    return 0;
}


} // namespace

int ComNumberOf(std::string_view name)
{
    if (name.size() < 4)
        return 0;
    for (size_t i = 0; i < 3; ++i) {
        if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i])
            return 0;
    }
    int n = 0;
    if (!ParseUnit(name.substr(3), n) || n < 1 || n > kMaxComNumber)
        return 0;
    return n;
}

void CPortNameMap::LoadOverrides(const CProfile& profile)
{
    m_overrides.clear();
    for (const QString& key : profile.Keys("PortMap")) {
        const int n = ComNumberOf(key.toStdString());
        const QString path = profile.GetString("PortMap", key);
        // Keys that are not COM names and empty paths are skipped. "COM7" and "COM07" both mean 7,
        // and the later key replaces the earlier.
        if (n != 0 && !path.isEmpty())
            m_overrides[n] = path.toStdString();
    }
}

void CPortNameMap::SetOverride(int comNumber, const std::string& devicePath)
{
    if (comNumber >= 1 && comNumber <= kMaxComNumber)
        m_overrides[comNumber] = devicePath;
}

void CPortNameMap::ClearOverrides()
{
    m_overrides.clear();
}

std::string CPortNameMap::DevicePath(std::string_view comName) const
{
    const int n = ComNumberOf(comName);
    if (n == 0)
        return {};
    if (const auto it = m_overrides.find(n); it != m_overrides.end())
        return it->second;
    // COM150 falls in the range from 101 to 200 and becomes /dev/ttyUSB49. Numbers from 401 up
    // belong to no family, so only an override gives them a path.
    for (const Family& f : kFamilies) {
        if (n >= f.firstCom && n < f.firstCom + kUnitsPerFamily)
            return "/dev/" + std::string(f.prefix) + std::to_string(n - f.firstCom);
    }
    return {};
}

int CPortNameMap::ComNumber(const std::string& devicePath) const
{
    // The map is ordered by number, so when two overrides name the same path the lowest number is
    // returned.
    for (const auto& [n, path] : m_overrides) {
        if (path == devicePath)
            return n;
    }
    if (devicePath.rfind("/dev/", 0) != 0)
        return 0;
    return ComNumberOfDeviceName(devicePath.substr(5));
}

CPortNameMap& CPortNameMap::Current()
{
    static CPortNameMap map;
    return map;
}

} // namespace platform
