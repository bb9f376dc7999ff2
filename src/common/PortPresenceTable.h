#pragma once
// The serial ports known to be present, by "COM" number (1 to 1023). A scan marks newly present
// ports known (or, in mode 1, only looks) and forgets those that vanished.

#include "common/SerialPortList.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class CPortPresenceTable : public ISerialPortList {
public:
    static constexpr int kSize = 1024;
    // The port numbers present now, or nothing when the system's list cannot be read.
    using Scanner = std::function<std::optional<std::vector<int>>()>;

    // Scans through the platform's port list.
    CPortPresenceTable();
    explicit CPortPresenceTable(Scanner scanner) : m_scanner(std::move(scanner)) {}

    // Mode 0 takes newly present ports in, mode 1 only forgets vanished ones. The highest number
    // that became present in this scan, or 0.
    int ScanSerialPorts(int mode = 0);
    // Scans; when a port became present, its name "COM" n.
    bool GetNewSerialPort(std::string& name) override;

    bool IsPresent(int number) const { return number > 0 && number < kSize && m_present[number] != 0; }
    // False for none; a name that does not read as "COM" n counts as present; otherwise its entry
    // (a number outside 1 to 1023 is absent).
    bool IsPortPresent(const char* name) const;
    // Marks a "COM" n name with n from 1 to 1023 present (true); false for another number; any
    // other name is left alone (true).
    bool MarkPortPresent(const char* name);
    std::vector<int> PresentPorts() const override;

private:
    Scanner m_scanner;
    std::array<uint8_t, kSize> m_present{};
};
