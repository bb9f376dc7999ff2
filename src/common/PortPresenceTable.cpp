/*
 * Compares the ports the system reports now with those known before and remembers the difference.
 * GetNewSerialPort runs a mode 0 scan, so a port is reported once, and again only after a scan has
 * found it gone. When two appear together, the higher number is reported and both are marked.
 */
#include "common/PortPresenceTable.h"

#include "platform/PortNameMap.h"

#include <cstdio>

namespace {

// The number of a name that reads as "COM%d".
std::optional<int> ComNumber(const char* name)
{
    int number = 0;
    // Nine digits at most keep the number within an int. Text after the digits is ignored:
    // "COM12x" reads as 12.
    if (name == nullptr || std::sscanf(name, "COM%9d", &number) != 1)
        return std::nullopt;
    return number;
}

} // namespace

CPortPresenceTable::CPortPresenceTable()
    : m_scanner([]() -> std::optional<std::vector<int>> { return platform::CPortNameMap::Current().ScanPresentPorts(); })
{
}

int CPortPresenceTable::ScanSerialPorts(int mode)
{
    const std::optional<std::vector<int>> ports = m_scanner ? m_scanner() : std::nullopt;
    // A failed read leaves the table as it was; an empty list, by contrast, forgets every port.
    if (!ports)
        return 0;
    std::array<uint8_t, kSize> now{};
    for (int number : *ports) {
        if (number > 0 && number < kSize)
            now[number] = 1;
    }
    int newest = 0;
    for (int n = 0; n < kSize; ++n) {
        if (now[n] != 0 && m_present[n] == 0) {
            // Mode 1 leaves the port unmarked, so a later mode 0 scan still finds it new.
            if (mode == 0) {
                m_present[n] = 1;
                newest = n;
            }
        } else if (now[n] == 0 && m_present[n] != 0) {
            m_present[n] = 0;
        }
    }
    return newest;
}

bool CPortPresenceTable::GetNewSerialPort(std::string& name)
{
    const int number = ScanSerialPorts(0);
    if (number == 0)
        return false;
    name = "COM" + std::to_string(number);
    return true;
}

std::vector<int> CPortPresenceTable::PresentPorts() const
{
    std::vector<int> ports;
    for (int n = 1; n < kSize; ++n) {
        if (m_present[n] != 0)
            ports.push_back(n);
    }
    return ports;
}

bool CPortPresenceTable::IsPortPresent(const char* name) const
{
    if (name == nullptr)
        return false;
    const std::optional<int> number = ComNumber(name);
    return !number || IsPresent(*number);
}

bool CPortPresenceTable::MarkPortPresent(const char* name)
{
    const std::optional<int> number = ComNumber(name);
    if (!number)
        return true;
    if (*number <= 0 || *number >= kSize)
        return false;
    m_present[*number] = 1;
    return true;
}
