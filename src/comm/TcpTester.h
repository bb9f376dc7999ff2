#pragma once
// The TCP/IP connection tester: checks a relay's Ethernet port in three steps, the command
// interpreter over Telnet, Modbus/TCP, and the relay's own Modbus and TCP message counters. It
// talks through two network ports of its own, so the document's connection is left alone, and
// asks the user through the host before it changes the relay. The test pumps while it waits, so
// a window showing it stays alive; Stop ends a running test early.
//
// What the test shows goes into six fields (the address and five results), each a text and an
// enabled state; a window follows them through the change callback.

#include "comm/TcpPort.h"
#include "common/MessageCatalog.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class CLanguageTable;

class CTcpTester {
public:
    static constexpr int kTelnetPort = 23;
    static constexpr int kModbusPort = 502;
    static constexpr int kRepetitions = 5;
    static constexpr int kLongestAddress = 32;
    static constexpr size_t kItemSize = 4096;
    static constexpr size_t kModbusResponseSize = 109;
    // Read holding registers 2000 to 2049 of unit 1.
    static constexpr std::array<uint8_t, 12> kModbusRequest = {0x3F, 0x00, 0x00, 0x00, 0x00, 0x06,
                                                               0x01, 0x03, 0x07, 0xD0, 0x00, 0x32};
    static constexpr const char* kCaption = "TCP/IP connection tester";

    enum Field : int { kAddress, kTelnetResult, kModbusResult, kCounterResult, kDeviceInfo, kDeviceResponse };
    static constexpr int kFieldCount = 6;
    struct FieldState {
        QString text;
        bool enabled = true;
    };
    using FieldChanged = std::function<void(Field)>;

    CTcpTester();

    // The frame's copies of the communication settings, before the test.
    void SetTimeouts(uint32_t messageMs, uint32_t silenceMs, uint32_t responseMs);
    // The relay's TCP ports; only a relay behind port forwarding (or a simulator) has others.
    void SetTcpPorts(int telnetPort, int modbusPort);
    void SetFieldChanged(FieldChanged changed) { m_changed = std::move(changed); }

    // The fields as the window opens: the Telnet and Modbus results disabled, the default address.
    void Init();
    // The address the user typed; at most 32 characters of it are used.
    void SetAddress(const QString& address) { m_fields[kAddress].text = address; }
    // Runs the whole test; a second call while one runs is ignored.
    void Start();
    // Ends a running test at its next wait; the test then finishes as failed.
    void Stop();
    bool IsRunning() const { return m_running; }
    const FieldState& State(Field field) const { return m_fields[static_cast<size_t>(field)]; }

    // A Modbus answer to kModbusRequest: 109 bytes whose header repeats the request's with the
    // length 103, and whose unit and function are those asked for.
    static bool IsModbusResponse(const uint8_t* response, size_t length);
    // The longest response in seconds and hundredths, the longest silence and message in tenths.
    static QString FormatTimes(uint32_t responseMs, uint32_t silenceMs, uint32_t messageMs);

    // The settings "TcpTesterAddress" and "TcpTesterPassword" of section "Settings".
    static QString DefaultAddress();
    static std::string TesterPassword();

    // The question asked through the host before the relay's Modbus address and counters (and,
    // with `selectProtocol`, its protocol) are changed, in the translation table's words for this
    // window when it has them: Yes and No, No the default.
    static MessageBoxContent DeviceChangesQuestion(bool selectProtocol, const CLanguageTable* table);

private:
    void Show(Field field, const QString& text);
    void Enable(Field field, bool enabled);
    void SetFieldsEnabled(bool enabled);
    bool ConnectPort(CTcpPort& port, int tcpPort, Field result);
    bool RunTelnetTest();
    bool RunModbusTest();
    bool ResetCounters(CTcpPort& port);
    bool CheckCounters();
    void ShowTimes(const CTcpPort& port);
    bool ShowResult(CTcpPort& port, bool result, Field field);
    bool ReadsAs(CTcpPort& port, const char* item, std::string_view expected);
    // The tester's own login, which leaves the password of the program's other ports as it was.
    bool LoginAsTester(CTcpPort& port);

    CTcpPort m_telnetPort;
    CTcpPort m_modbusPort;
    uint32_t m_messageTimeout = 100000;
    uint32_t m_silenceTimeout = 10000;
    uint32_t m_responseTimeout = 8000;
    int m_telnetTcpPort = kTelnetPort;
    int m_modbusTcpPort = kModbusPort;
    bool m_running = false;
    bool m_stopping = false;
    std::array<FieldState, kFieldCount> m_fields;
    FieldChanged m_changed;
};
