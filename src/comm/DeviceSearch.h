#pragma once
// The device search: finds relays on the serial ports COM1 to COM20 without the user knowing
// port, bit rate or SPA-bus address, keeps one line per relay found, and writes the chosen
// line's port, rate and address into the communication settings holder.
//
// The search runs on the calling thread; the port's waits pump the event loop, so a window
// showing it stays alive, and Stop ends it at the next wait. What a window shows (the port being
// searched, a progress bar, the lines) is kept here and announced through the view callbacks.

#include "comm/CommSettings.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class CComPort;

class CDeviceSearch {
public:
    static constexpr int kLastComNumber = 20;
    static constexpr int kFirstSpaAddress = CCommSettings::kFirstSpaAddress;
    static constexpr int kLastSpaAddress = CCommSettings::kLastSpaAddress;
    // Bit rates of the text-protocol search, in the order tried.
    static constexpr std::array<int32_t, 7> kBitRates = {38400, 187500, 250000, 19200, 9600, 4800, 2400};
    static constexpr int32_t kFirstPortsMaxRate = 38400;   // COM1 and COM2
    static constexpr uint32_t kSpaProbeTimeoutMs = 50;
    static constexpr uint32_t kSpaItemReplyTimeoutMs = 5000;

    struct Progress {
        int minimum = 0;
        int maximum = 100;
        int value = 0;
    };
    struct View {
        std::function<void()> portChanged;
        std::function<void()> progressChanged;
        std::function<void(size_t)> lineAdded;   // the index of the new line
    };

    void SetSettings(CCommSettings* settings) { m_settings = settings; }
    void SetPorts(CComPort* networkPort, CComPort* serialPort);
    void SetView(View view) { m_view = std::move(view); }

    // Searches COM1 to COM20, by text protocol or, when the settings are in SPA-bus mode, by
    // SPA-bus probes. Without both port objects nothing happens (false).
    bool Search();
    // Text-protocol search of one port: the rate of the relay found, 0 when none.
    int32_t ScanBaudRates(const QString& portName, int32_t maximumRate);
    // SPA-bus search of one port: the rate at which relays answered, 0 when none or abandoned.
    // More than 100 silent addresses in a row end a rate; after a relay the count starts at 1.
    int32_t ScanSpaBus(const QString& portName, int firstAddress, int lastAddress);
    // Ends a running search at its next wait.
    void Stop();
    bool IsSearching() const { return m_searching; }
    bool StopRequested() const { return m_stopRequested; }

    // The chosen line (as the list shows it) into the settings: its port and rate, and its
    // SPA-bus address or none. A line that does not name a port changes nothing.
    void TakeChoice(const QString& line);

    const std::vector<QString>& Lines() const { return m_lines; }
    // The line that matches the current settings, when one was found.
    std::optional<size_t> Selected() const { return m_selected; }
    const QString& PortLabel() const { return m_portLabel; }
    const Progress& Bar() const { return m_bar; }

private:
    // The answer of a slave address to the probe.
    enum class Probe { Silent, Relay, Foreign };

    void ShowPort(const QString& label);
    void SetBar(int minimum, int maximum, int value);
    void SetBarValue(int value) { SetBar(m_bar.minimum, m_bar.maximum, value); }
    void StepBar();
    void AddLine(const QString& line, bool select);
    void TakeConfiguredTimeouts();
    Probe ProbeSpaAddress(int address);
    // "g <name>" through the port, one attempt; false when it failed.
    bool ReadIdentityItem(const char* name, QString& value);
    bool ReadSpaIdentity(QString& deviceType, QString& serial, QString& mainLocation, QString& subLocation);

    CCommSettings* m_settings = nullptr;
    CComPort* m_networkPort = nullptr;
    CComPort* m_serialPort = nullptr;
    View m_view;
    bool m_searching = false;
    bool m_stopRequested = false;
    std::vector<QString> m_lines;
    std::optional<size_t> m_selected;
    QString m_portLabel = QStringLiteral("COM");
    Progress m_bar;
};
