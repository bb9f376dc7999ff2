#pragma once
// The settings document: the device model of one relay and the three ports through which the model
// talks to it. One document lives as long as the application; new, open and close reuse it.
// Headless: the frame and the views reach the device, the ports and the current group through it.
// The communication worker reads the current group, the active port, the empty flag and the
// user-activity tick while the user-interface thread changes them, so those are atomic.

#include "comm/ComPort.h"
#include "comm/Iec103Port.h"
#include "comm/TcpPort.h"
#include "model/Device.h"

#include <atomic>
#include <cstdint>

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
    CComPort* ActivePort() const { return m_activePort.load(); }
    void SetActivePort(CComPort* port) { m_activePort.store(port); }

    // The index of the group shown in the parameter view.
    int CurrentGroup() const { return m_currentGroup.load(); }
    void SetCurrentGroup(int index) { m_currentGroup.store(index); }

    // --- What connecting and the worker need -------------------------------------------------
    static constexpr int kGroupAfterClearing = 202;
    // No usable device model (after clearing, after a failed load).
    bool IsEmpty() const { return m_empty.load(); }
    void SetEmpty(bool on) { m_empty.store(on); }
    // The model is emptied for a new device: the device cleared, no group shown.
    void ClearDocument()
    {
        m_empty.store(true);
        m_currentGroup.store(kGroupAfterClearing);
        m_device.Clear();
    }
    // Set at the end of a successful first read of a device, cleared by disconnecting.
    bool IsDeviceOnline() const { return m_deviceOnline.load(); }
    void SetDeviceOnline(bool on) { m_deviceOnline.store(on); }
    // The tick of the user's last click or edit on the page (0: none yet); polls are held off
    // after it.
    uint32_t UserActivityTick() const { return m_userActivityTick.load(); }
    void SetUserActivityTick(uint32_t tick) { m_userActivityTick.store(tick); }

private:
    CTcpPort m_tcpPort;
    CComPort m_serialPort;
    CIec103Port m_iec103Port;
    CDevice m_device;
    std::atomic<CComPort*> m_activePort{nullptr};
    std::atomic<int> m_currentGroup{kGroupAtConstruction};
    std::atomic<bool> m_empty{true};
    std::atomic<bool> m_deviceOnline{false};
    std::atomic<uint32_t> m_userActivityTick{0};
};
