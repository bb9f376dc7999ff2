#pragma once
// The communication settings while the program runs: read from the profile section
// "Communication" when the holder is built, changed by the settings dialog, the device search and
// the connecting code, and written back whole by SaveSettings when the main frame closes. The
// dialog's rules live here too (which controls a choice enables, the modem's longer response
// time-out, the defaults, the port list and its refresh), so that they hold without a window.

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class ISerialPortList;

class CCommSettings {
public:
    static constexpr int kRefillAfterMs = 15000;
    static constexpr int kFirstSpaAddress = 1;
    static constexpr int kLastSpaAddress = 899;

    // The settings as they are kept (texts as the profile stores them).
    struct Values {
        QString port = "COM1";
        QString speed = "38400";
        QString parity = "N";
        int autoComPort = 0;
        QString netAddr = "192.168.0.1";
        QString netPort = "23";
        int enableFileNetAddr = 0;
        int spaBusMode = 0;
        QString spaAddr = "1";
        int iec103Mode = 0;
        QString responseTimeout = "8000";
        QString silenceTimeout = "10";
        QString msgTimeout = "100";
        QString transmitDelay = "0";
        int enableModem = 0;
        QString modemInit = "ATx3";
        QString callCmd = "ATDT";
        QString phoneNum = "132";
        int disConTimeout = 15;
        int enableDisConTimeout = 0;
        int dirMode = 1;
        int refreshViewAfterChange = 1;
        int enableSerialDump = 0;
    };

    // The controls the dialog enables for what is chosen in it.
    struct ControlStates {
        bool network = false;            // address, TCP port, "Take address from Document Files"
        bool serial = false;             // "Auto port selection" (unchecked when off), response
                                         // time-out, speed, "Use modem connection"
        bool modem = false;              // init string, call command, phone number
        bool spaBus = false;             // SPA-bus address, "Through IEC 60870-5-103"
        bool disconnectMinutes = false;
    };

    // A refilled port list and the entry to select in it (none: no selection).
    struct PortListRefill {
        std::vector<QString> ports;
        std::optional<QString> select;
    };

    explicit CCommSettings(ISerialPortList& ports);

    const Values& Settings() const { return m_values; }
    // The dialog's Apply: the controls' values replace the held ones.
    void SetValues(const Values& values) { m_values = values; }

    QString GetPortName() const { return m_values.port; }
    void SetPortName(const QString& port) { m_values.port = port; }
    int GetSpeed() const { return m_values.speed.toInt(); }
    void SetSpeed(const QString& speed) { m_values.speed = speed; }
    QString GetNetAddress() const { return m_values.netAddr; }
    void SetNetAddress(int a, int b, int c, int d);
    size_t GetNetPort(std::string& out) const;
    void SetNetPort(const QString& port) { m_values.netPort = port; }
    // In ms; 99 or less becomes 8000, in the profile too.
    uint32_t GetResponseTimeout();
    // Seconds times 1000; 0 gives 500 ms.
    uint32_t GetSilenceTimeout() const;
    uint32_t GetMessageTimeout() const;
    uint32_t GetTransmitDelay() const;
    // 1 to 899 switches SPA-bus mode on with that address; anything else switches it off.
    void SetSpaAddress(int address);
    QString GetSpaAddress() const { return m_values.spaAddr; }
    void SaveSettings() const;
    // The held values read again from the profile in use (the program's own once it has chosen
    // it); keys the profile lacks keep their value.
    void LoadSettings();

    // Restore Defaults: the port, line, network and time-out values and the mode switches; the
    // modem settings, the SPA-bus address, the document-address switch and the disconnect
    // settings keep theirs.
    void RestoreDefaults();
    // The modem check box: checked multiplies the response time-out by 5, unchecked divides it.
    void UseModem(bool on);
    static ControlStates ControlsFor(const QString& port, bool useModem, bool spaBusMode, bool disconnect);

    // "COM" n for every serial port present, then "Network"; notes the time of the refill.
    std::vector<QString> FillPortList();
    // The dialog's half-second timer with the entry selected now (none when nothing is): a
    // refill when a serial port has appeared, when nothing is selected with "Auto port selection"
    // on, or when the list is older than 15 s; nothing otherwise.
    std::optional<PortListRefill> RefreshPortList(const std::optional<QString>& selected, bool autoPort);

private:
    struct Key;
    static const std::array<Key, 23>& Keys();

    ISerialPortList& m_ports;
    Values m_values;
    uint32_t m_lastRefill = 0;
};
