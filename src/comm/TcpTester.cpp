/*
 * Runs a three-step check of a relay over two ports of its own and reports through text fields and
 * a change callback. Start drives it: the Telnet step reads items, then logs in, asks the user and
 * zeroes the relay's counters; the Modbus step sends one request up to five times; the last step
 * reopens the Telnet port and expects the counters to show those five messages. The order matters,
 * as the last step relies on what the first two left in the relay, and a failed step ends the run.
 * Waits pump events, so Stop can arrive in the middle of a step.
 */
#include "comm/TcpTester.h"

#include "comm/AccessState.h"
#include "common/Host.h"
#include "common/LanguageTable.h"
#include "common/QtText.h"
#include "common/Utf8.h"
#include "common/WindowText.h"
#include "platform/Profile.h"
#include "platform/Pump.h"

#include <algorithm>
#include <cstdio>

namespace {

const QString kSection = QStringLiteral("Settings");
constexpr const char* kDefaultAddress = "192.168.0.1";
constexpr const char* kDefaultTesterPassword = "1";
constexpr std::string_view kModbusProtocol = "ModBusTCPs";
// 103 bytes follow the six leading bytes of a full answer: unit, function and byte count (3) plus
// 50 registers of two bytes (100); 6 + 103 gives the 109 of kModbusResponseSize.
constexpr uint8_t kModbusAnswerLength = 0x67;
// Pauses that let the relay settle around a new connection.
constexpr uint32_t kBeforeOpenMs = 200;
constexpr uint32_t kAfterOpenMs = 400;
constexpr uint32_t kAfterPurgeMs = 200;

// The lines of the question before the relay is changed; the second only when the protocol is.
constexpr const char* kChangesLine = "The test sets ModBusTargetAddr to 1 and clears the counters.";
constexpr const char* kProtocolLine = "Protocol is set to ModBusTCPs.";
constexpr const char* kContinueLine = "Do you want to continue?";

// While alive, the program's current device password is kept as it was.
class CKeptPassword {
public:
    // The password is copied at construction and written back by the destructor, so the scope of
    // the object decides how long another password may stand.
    CKeptPassword() : m_password(CAccessState::Current().Password()) {}
    ~CKeptPassword() { CAccessState::Current().SetPassword(m_password); }
    CKeptPassword(const CKeptPassword&) = delete;
    CKeptPassword& operator=(const CKeptPassword&) = delete;

private:
    std::string m_password;
};

QString Testing(int repetition)
{
    return QString::asprintf("Testing %d/%d ...", repetition, CTcpTester::kRepetitions);
}

} // namespace

CTcpTester::CTcpTester()
{
    m_fields[kDeviceInfo].enabled = false;
    m_fields[kDeviceResponse].enabled = false;
}

void CTcpTester::SetTimeouts(uint32_t messageMs, uint32_t silenceMs, uint32_t responseMs)
{
    m_messageTimeout = messageMs;
    m_silenceTimeout = silenceMs;
    m_responseTimeout = responseMs;
}

void CTcpTester::SetTcpPorts(int telnetPort, int modbusPort)
{
    m_telnetTcpPort = telnetPort;
    m_modbusTcpPort = modbusPort;
}

QString CTcpTester::DefaultAddress()
{
    const platform::CProfile* profile = platform::CProfile::Current();
    return profile ? profile->GetString(kSection, QStringLiteral("TcpTesterAddress"), kDefaultAddress)
                   : QString(kDefaultAddress);
}

std::string CTcpTester::TesterPassword()
{
    const platform::CProfile* profile = platform::CProfile::Current();
    return profile ? QStringToUtf8(profile->GetString(kSection, QStringLiteral("TcpTesterPassword"),
                                                      kDefaultTesterPassword))
                   : std::string(kDefaultTesterPassword);
}

void CTcpTester::Show(Field field, const QString& text)
{
    m_fields[static_cast<size_t>(field)].text = text;
    if (m_changed)
        m_changed(field);
}

void CTcpTester::Enable(Field field, bool enabled)
{
    m_fields[static_cast<size_t>(field)].enabled = enabled;
    if (m_changed)
        m_changed(field);
}

void CTcpTester::Init()
{
    Enable(kTelnetResult, false);
    Enable(kModbusResult, false);
    Show(kAddress, DefaultAddress());
}

// The flag and the aborts cover different moments: Abort is for a port at work, while m_stopping
// is looked at after the pause before a connect and after the user's question. Start clears it for
// the next run.
void CTcpTester::Stop()
{
    if (!m_running)
        return;
    m_stopping = true;
    m_telnetPort.Abort();
    m_modbusPort.Abort();
}

// The two device fields go back to disabled in both directions, even if a test step enabled them
// to show its data.
void CTcpTester::SetFieldsEnabled(bool enabled)
{
    for (Field field : {kAddress, kTelnetResult, kModbusResult, kCounterResult})
        Enable(field, enabled);
    Enable(kDeviceInfo, false);
    Enable(kDeviceResponse, false);
}

void CTcpTester::Start()
{
    // Start stays usable while the test pumps; a second press must not nest a test.
    if (m_running)
        return;
    // Set before the first callback or wait, since either can lead back into Start.
    m_running = true;
    m_stopping = false;
    SetFieldsEnabled(false);
    for (Field field : {kTelnetResult, kModbusResult, kCounterResult, kDeviceInfo, kDeviceResponse})
        Show(field, QString());

    // A failed or refused Telnet step skips the rest, because the counters mean something only
    // after they were cleared and the Modbus requests were sent.
    if (RunTelnetTest() && RunModbusTest())
        CheckCounters();

    m_telnetPort.Close();
    m_modbusPort.Close();
    SetFieldsEnabled(true);
    m_running = false;
}

bool CTcpTester::ConnectPort(CTcpPort& port, int tcpPort, Field result)
{
    CComPort::PortSettings& settings = port.Settings();
    settings.networkAddress = QStringToUtf16(State(kAddress).text.left(kLongestAddress));
    char number[16];
    std::snprintf(number, sizeof number, "%d", tcpPort);
    settings.networkPort = number;
    settings.messageTimeoutMs = m_messageTimeout;
    settings.silenceTimeoutMs = m_silenceTimeout;
    settings.responseTimeoutMs = m_responseTimeout;
    // Without a window the port would give a connect fifty milliseconds, too little for a relay
    // behind a router; the wait pumps, so the response time-out costs the window nothing.
    port.SetQuickConnectLimit(m_responseTimeout);
    Show(result, QStringLiteral("Connecting..."));
    platform::PumpFor(kBeforeOpenMs);
    // The pause above pumps, so Stop may have come before there was a connection to abort; the
    // flag catches that and the port is not opened.
    if (m_stopping || !port.Open(u"Net", 0, nullptr)) {
        Show(result, QStringLiteral("Could not connect"));
        port.Close();
        return false;
    }
    platform::PumpFor(kAfterOpenMs);
    // Input that arrived while the connection settled is dropped here, otherwise it could be read
    // as the start of the first answer.
    port.Purge();
    platform::PumpFor(kAfterPurgeMs);
    return true;
}

bool CTcpTester::RunTelnetTest()
{
    if (!ConnectPort(m_telnetPort, m_telnetTcpPort, kTelnetResult))
        return false;
    std::string type;
    std::string serial;
    std::string version;
    if (m_telnetPort.GetItem("DeviceType", type, kItemSize, nullptr) == 0 ||
        m_telnetPort.GetItem("SerNo", serial, kItemSize, nullptr) == 0 ||
        m_telnetPort.GetItem("PrgVersion", version, kItemSize, nullptr) == 0)
        return ShowResult(m_telnetPort, false, kTelnetResult);
    Show(kDeviceInfo, Utf8ToQString(type + ", sn:" + serial + ", sw:" + version));
    Enable(kDeviceInfo, true);

    bool passed = true;
    for (int i = 1; i <= kRepetitions && passed; ++i) {
        Show(kTelnetResult, Testing(i));
        std::string value;
        passed = m_telnetPort.GetItem("NetRoot", value, kItemSize, nullptr) != 0 &&
                 m_telnetPort.GetItem("MenuRoot", value, kItemSize, nullptr) != 0;
    }
    // Shown before ResetCounters, so the figures do not include its login and writes.
    ShowTimes(m_telnetPort);
    if (passed)
        passed = ResetCounters(m_telnetPort);
    return ShowResult(m_telnetPort, passed, kTelnetResult);
}

bool CTcpTester::ReadsAs(CTcpPort& port, const char* item, std::string_view expected)
{
    std::string value;
    return port.GetItem(item, value, kItemSize, nullptr) != 0 && value == expected;
}

bool CTcpTester::LoginAsTester(CTcpPort& port)
{
    // A login makes its password the current device password, which the document's port sends
    // at its next keep-alive: the tester's password must not reach the document's relay.
    const CKeptPassword kept;
    // Login finishes before kept is destroyed, so the earlier password is restored whether the
    // login worked or not.
    return port.Login(TesterPassword(), nullptr);
}

MessageBoxContent CTcpTester::DeviceChangesQuestion(bool selectProtocol, const CLanguageTable* table)
{
    const std::optional<WindowSection> section =
        table != nullptr ? FindWindowSection(*table, kCaption) : std::nullopt;
    const auto translated = [&](std::string_view text) {
        std::optional<std::string> own;
        if (section && !text.empty())
            own = TranslateWindowText(*table, *section, text);
        return Utf8ToUtf16(own.value_or(std::string(text)));
    };
    MessageBoxContent content;
    content.caption = section ? section->caption : std::string(kCaption);
    content.lines = {translated(kChangesLine), translated(selectProtocol ? kProtocolLine : ""),
                     translated(kContinueLine)};
    content.icon = kIconQuestion;
    content.cancel = false;
    content.defaultButton = kButtonNo;
    return content;
}

// Nothing is changed before the login, the protocol read and the user's Yes. A No counts as
// failure, which makes the Telnet step fail and keeps the Modbus step from running.
bool CTcpTester::ResetCounters(CTcpPort& port)
{
    if (!LoginAsTester(port))
        return false;
    std::string protocol;
    if (port.GetItem("Protocol", protocol, kItemSize, nullptr) == 0)
        return false;
    // The protocol is changed only if neither item names ModBusTCPs; TcpProtocol is read only when
    // Protocol holds something else.
    const bool selectProtocol = protocol != kModbusProtocol && !ReadsAs(port, "TcpProtocol", kModbusProtocol);
    // Stop can be pressed while the question is open, so the flag is checked after the answer and
    // overrides a Yes.
    if (IHost::Current().AskQuestion(DeviceChangesQuestion(selectProtocol, CLanguageTable::Current())) != kResultYes || m_stopping)
        return false;

    if (port.SetItem("ModBusTargetAddr", "1", nullptr) == 0)
        return false;
    for (const char* counter : {"PrtclMsgCntr", "PrtclErrorCntr", "PrtclTimeoutCntr"}) {
        if (port.SetItem(counter, "0", nullptr) == 0)
            return false;
    }
    // Not every relay has the TCP port's own counters.
    for (const char* counter : {"TcpPortMsgCntr", "TcpPortErrorCntr", "TcpPortTimeoutCntr"})
        port.SetItem(counter, "0", nullptr);

    return !selectProtocol || port.SetItem("Protocol", kModbusProtocol, nullptr) != 0;
}

bool CTcpTester::RunModbusTest()
{
    if (!ConnectPort(m_modbusPort, m_modbusTcpPort, kModbusResult))
        return false;
    bool passed = true;
    for (int i = 1; i <= kRepetitions && passed; ++i) {
        Show(kModbusResult, Testing(i));
        std::array<uint8_t, kModbusResponseSize> response{};
        // The conditions run in order: nothing is read after a failed write, and an answer shorter
        // than 109 bytes fails before its content is compared.
        passed = m_modbusPort.WriteRaw(kModbusRequest.data(), kModbusRequest.size()) &&
                 m_modbusPort.ReadBytes(response.data(), kModbusResponseSize) ==
                     static_cast<int>(kModbusResponseSize) &&
                 IsModbusResponse(response.data(), response.size());
    }
    ShowTimes(m_modbusPort);
    return ShowResult(m_modbusPort, passed, kModbusResult);
}

// Bytes 0 to 4 must repeat the request (3F 00 00 00 00), byte 5 must be 0x67 where the request has
// 0x06, and bytes 6 and 7 must be 01 03. The register values are not compared. The length is
// tested first, which keeps the other reads inside the buffer.
bool CTcpTester::IsModbusResponse(const uint8_t* response, size_t length)
{
    return length == kModbusResponseSize && std::equal(kModbusRequest.begin(), kModbusRequest.begin() + 5, response) &&
           response[5] == kModbusAnswerLength && response[6] == kModbusRequest[6] && response[7] == kModbusRequest[7];
}

bool CTcpTester::CheckCounters()
{
    if (!ConnectPort(m_telnetPort, m_telnetTcpPort, kCounterResult))
        return false;
    Show(kCounterResult, QStringLiteral("Checking ..."));
    // The "5" is kRepetitions as text: one message for each Modbus request since the counters were
    // cleared. Both must be changed together.
    const auto countedFive = [this](const char* messages, const char* errors, const char* timeouts) {
        return ReadsAs(m_telnetPort, messages, "5") && ReadsAs(m_telnetPort, errors, "0") &&
               ReadsAs(m_telnetPort, timeouts, "0");
    };
    const bool passed = countedFive("PrtclMsgCntr", "PrtclErrorCntr", "PrtclTimeoutCntr") ||
                        countedFive("TcpPortMsgCntr", "TcpPortErrorCntr", "TcpPortTimeoutCntr");
    ShowTimes(m_telnetPort);
    return ShowResult(m_telnetPort, passed, kCounterResult);
}

QString CTcpTester::FormatTimes(uint32_t responseMs, uint32_t silenceMs, uint32_t messageMs)
{
    // Half of the last shown unit is added before the split, so rounding carries into the seconds:
    // a response of 1996 ms becomes 2001 and shows as 2.00, a silence of 1960 ms becomes 2010 and
    // shows as 2.0.
    const uint32_t response = responseMs + 5;
    const uint32_t silence = silenceMs + 50;
    const uint32_t message = messageMs + 50;
    return QString::asprintf("Response=%d.%02ds    Silence=%d.%ds    Message=%d.%ds", static_cast<int>(response / 1000),
                             static_cast<int>(response / 10 % 100), static_cast<int>(silence / 1000),
                             static_cast<int>(silence / 100 % 10), static_cast<int>(message / 1000),
                             static_cast<int>(message / 100 % 10));
}

void CTcpTester::ShowTimes(const CTcpPort& port)
{
    Show(kDeviceResponse, FormatTimes(port.LongestResponse(), port.LongestSilence(), port.LongestMessage()));
    Enable(kDeviceResponse, true);
}

// Closing here lets CheckCounters open the Telnet port again after the first step. The result is
// handed back unchanged, so a step can end with this call.
bool CTcpTester::ShowResult(CTcpPort& port, bool result, Field field)
{
    Show(field, result ? QStringLiteral("OK") : QStringLiteral("FAILED !"));
    Enable(field, true);
    platform::PumpOneMessage();
    port.Close();
    platform::PumpOneMessage();
    return result;
}
