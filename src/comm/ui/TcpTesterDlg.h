#pragma once
// The dialog "TCP/IP connection tester": checks a relay's Ethernet port in three steps, the
// command interpreter over Telnet, Modbus/TCP, and the relay's own Modbus and TCP message
// counters. It talks through two network ports of its own, so the document's connection is left
// alone. The test runs inside the Start button and pumps while it waits, so the window stays alive;
// closing the dialog meanwhile ends the test first.

#include "comm/TcpPort.h"

#include <QDialog>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

class QLineEdit;
class QPushButton;

class CTcpTesterDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 260;
    // Control ids, carried as the "controlId" property.
    static constexpr int kIdOk = 1;
    static constexpr int kIdStart = 1010;
    static constexpr int kIdTelnetResult = 1174;
    static constexpr int kIdModbusResult = 1175;
    static constexpr int kIdAddress = 1176;
    static constexpr int kIdCounterResult = 1177;
    static constexpr int kIdDeviceInfo = 1178;
    static constexpr int kIdDeviceResponse = 1179;

    static constexpr int kTelnetPort = 23;
    static constexpr int kModbusPort = 502;
    static constexpr int kRepetitions = 5;
    static constexpr int kLongestAddress = 32;
    static constexpr size_t kItemSize = 4096;
    static constexpr size_t kModbusResponseSize = 109;
    // Read holding registers 2000 to 2049 of unit 1.
    static constexpr std::array<uint8_t, 12> kModbusRequest = {0x3F, 0x00, 0x00, 0x00, 0x00, 0x06,
                                                               0x01, 0x03, 0x07, 0xD0, 0x00, 0x32};

    explicit CTcpTesterDlg(QWidget* parent = nullptr);
    ~CTcpTesterDlg() override;

    // The frame's copies of the communication settings, before the dialog shows.
    void SetTimeouts(uint32_t messageMs, uint32_t silenceMs, uint32_t responseMs);
    // The relay's TCP ports; only a relay behind port forwarding (or a simulator) has others.
    void SetTcpPorts(int telnetPort, int modbusPort);

    int DoModal();

    // The dialog's own steps, reachable for the program's tests.
    void OnInitDialog();
    void OnStart();
    bool IsRunning() const { return m_running; }
    QWidget* Control(int id) const;

    // A Modbus answer to kModbusRequest: 109 bytes whose header repeats the request's with the
    // length 103, and whose unit and function are those asked for.
    static bool IsModbusResponse(const uint8_t* response, size_t length);
    // The longest response in seconds and hundredths, the longest silence and message in tenths.
    static QString FormatTimes(uint32_t responseMs, uint32_t silenceMs, uint32_t messageMs);

    // The settings "TcpTesterAddress" and "TcpTesterPassword" of section "Settings".
    static QString DefaultAddress();
    static std::string TesterPassword();

public Q_SLOTS:
    // While the test runs, closing ends the test and the dialog closes after it.
    void done(int result) override;

private:
    void BuildControls();
    bool ConnectPort(CTcpPort& port, int tcpPort, QLineEdit* resultEdit);
    bool RunTelnetTest(QLineEdit* resultEdit, QLineEdit* infoEdit);
    bool RunModbusTest(QLineEdit* resultEdit);
    bool ResetCounters(CTcpPort& port);
    bool CheckCounters(QLineEdit* resultEdit);
    void ShowTimes(const CTcpPort& port);
    bool ShowResult(CTcpPort& port, bool result, QLineEdit* resultEdit);
    // The relay's Modbus address and counters are changed only when the user agrees.
    bool ConfirmDeviceChanges(bool selectProtocol);
    bool ReadsAs(CTcpPort& port, const char* item, std::string_view expected);
    bool Stopping() const { return m_closeResult.has_value(); }
    void SetEditsEnabled(bool enabled);

    CTcpPort m_telnetPort;
    CTcpPort m_modbusPort;
    uint32_t m_messageTimeout = 100000;
    uint32_t m_silenceTimeout = 10000;
    uint32_t m_responseTimeout = 8000;
    int m_telnetTcpPort = kTelnetPort;
    int m_modbusTcpPort = kModbusPort;
    bool m_running = false;
    std::optional<int> m_closeResult;

    QLineEdit* m_address = nullptr;
    QPushButton* m_start = nullptr;
    QLineEdit* m_telnetResult = nullptr;
    QLineEdit* m_modbusResult = nullptr;
    QLineEdit* m_counterResult = nullptr;
    QLineEdit* m_deviceInfo = nullptr;
    QLineEdit* m_deviceResponse = nullptr;
    QPushButton* m_ok = nullptr;
};
