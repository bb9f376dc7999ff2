#pragma once
// The settings document: the device model of one relay and the three ports through which the model
// talks to it. One document lives as long as the application; new, open and close reuse it.
// Headless: the frame and the views reach the device, the ports and the current group through it.

#include "comm/ComPort.h"
#include "comm/Iec103Port.h"
#include "comm/TcpPort.h"
#include "model/Device.h"

class CMorvex3Doc {
public:
    // Any value above this means no group is selected.
    static constexpr int kHighestGroup = 200;
    static constexpr int kGroupAtConstruction = 32000;

    CMorvex3Doc() = default;
    CMorvex3Doc(const CMorvex3Doc&) = delete;
    CMorvex3Doc& operator=(const CMorvex3Doc&) = delete;

    CDevice& Device() { return m_device; }
    const CDevice& Device() const { return m_device; }

    CComPort& SerialPort() { return m_serialPort; }
    CTcpPort& TcpPort() { return m_tcpPort; }
    CIec103Port& Iec103Port() { return m_iec103Port; }

    // The port the frame chose for the connection (one of the three), or none yet.
    CComPort* ActivePort() const { return m_activePort; }
    void SetActivePort(CComPort* port) { m_activePort = port; }

    // The index of the group shown in the parameter view.
    int CurrentGroup() const { return m_currentGroup; }
    void SetCurrentGroup(int index) { m_currentGroup = index; }

private:
    CTcpPort m_tcpPort;
    CComPort m_serialPort;
    CIec103Port m_iec103Port;
    CDevice m_device;
    CComPort* m_activePort = nullptr;
    int m_currentGroup = kGroupAtConstruction;
};
