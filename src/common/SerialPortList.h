#pragma once
// The serial ports present, as the communication settings' port list sees them: the application
// answers for its one presence table (a bare table answers in tests).

#include <string>
#include <vector>

class ISerialPortList {
public:
    virtual ~ISerialPortList() = default;

    // Scans the system's ports; when one became present since the last scan, its name "COM" n.
    virtual bool GetNewSerialPort(std::string& name) = 0;
    // The numbers of the ports known to be present, in increasing order.
    virtual std::vector<int> PresentPorts() const = 0;
};
