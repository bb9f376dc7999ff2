#include "comm/ui/TcpTesterDlg.h"

#include "common/ui/FindControl.h"
#include "common/QtText.h"
#include "platform/Profile.h"
#include "platform/Pump.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

const QString kSection = QStringLiteral("Settings");
const QString kCaption = QStringLiteral("TCP/IP connection tester");
constexpr const char* kDefaultAddress = "192.168.0.1";
constexpr const char* kDefaultTesterPassword = "1";
constexpr std::string_view kModbusProtocol = "ModBusTCPs";
constexpr uint8_t kModbusAnswerLength = 0x67;
// Pauses that let the relay settle around a new connection.
constexpr uint32_t kBeforeOpenMs = 200;
constexpr uint32_t kAfterOpenMs = 400;
constexpr uint32_t kAfterPurgeMs = 200;

QLineEdit* ResultEdit(QWidget* parent, int id)
{
    auto* edit = new QLineEdit(parent);
    edit->setProperty("controlId", id);
    edit->setReadOnly(true);
    return edit;
}

QString Testing(int repetition)
{
    return QString::asprintf("Testing %d/%d ...", repetition, CTcpTesterDlg::kRepetitions);
}

} // namespace

CTcpTesterDlg::CTcpTesterDlg(QWidget* parent) : QDialog(parent)
{
    setProperty("templateId", kTemplateId);
    setWindowTitle(kCaption);
    BuildControls();
}

CTcpTesterDlg::~CTcpTesterDlg() = default;

void CTcpTesterDlg::BuildControls()
{
    m_address = new QLineEdit(this);
    m_address->setProperty("controlId", kIdAddress);
    m_address->setMaxLength(kLongestAddress);
    m_start = new QPushButton(QStringLiteral("Start"), this);
    m_start->setProperty("controlId", kIdStart);
    m_telnetResult = ResultEdit(this, kIdTelnetResult);
    m_modbusResult = ResultEdit(this, kIdModbusResult);
    m_counterResult = ResultEdit(this, kIdCounterResult);
    m_deviceInfo = ResultEdit(this, kIdDeviceInfo);
    m_deviceResponse = ResultEdit(this, kIdDeviceResponse);
    m_deviceInfo->setEnabled(false);
    m_deviceResponse->setEnabled(false);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setProperty("controlId", kIdOk);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("IP address:"), this), 0, 0);
    grid->addWidget(m_address, 0, 1);
    grid->addWidget(m_start, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Telnet:"), this), 1, 0);
    grid->addWidget(m_telnetResult, 1, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("ModBusTCP:"), this), 2, 0);
    grid->addWidget(m_modbusResult, 2, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("ModBus counters:"), this), 3, 0);
    grid->addWidget(m_counterResult, 3, 1, 1, 2);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(new QLabel(QStringLiteral("Device Info:"), this));
    layout->addWidget(m_deviceInfo);
    layout->addWidget(new QLabel(QStringLiteral("Device response:"), this));
    layout->addWidget(m_deviceResponse);
    layout->addLayout(buttons);
    setMinimumWidth(460);

    connect(m_start, &QPushButton::clicked, this, &CTcpTesterDlg::OnStart);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
}

void CTcpTesterDlg::SetTimeouts(uint32_t messageMs, uint32_t silenceMs, uint32_t responseMs)
{
    m_messageTimeout = messageMs;
    m_silenceTimeout = silenceMs;
    m_responseTimeout = responseMs;
}

void CTcpTesterDlg::SetTcpPorts(int telnetPort, int modbusPort)
{
    m_telnetTcpPort = telnetPort;
    m_modbusTcpPort = modbusPort;
}

QWidget* CTcpTesterDlg::Control(int id) const
{
    return FindControl(*this, id);
}

QString CTcpTesterDlg::DefaultAddress()
{
    const platform::CProfile* profile = platform::CProfile::Current();
    return profile ? profile->GetString(kSection, QStringLiteral("TcpTesterAddress"), kDefaultAddress)
                   : QString(kDefaultAddress);
}

std::string CTcpTesterDlg::TesterPassword()
{
    const platform::CProfile* profile = platform::CProfile::Current();
    return profile ? QStringToUtf8(profile->GetString(kSection, QStringLiteral("TcpTesterPassword"),
                                                      kDefaultTesterPassword))
                   : std::string(kDefaultTesterPassword);
}

int CTcpTesterDlg::DoModal()
{
    OnInitDialog();
    return exec();
}

void CTcpTesterDlg::OnInitDialog()
{
    m_telnetResult->setEnabled(false);
    m_modbusResult->setEnabled(false);
    m_address->setText(DefaultAddress());
}

void CTcpTesterDlg::done(int result)
{
    if (!m_running) {
        QDialog::done(result);
        return;
    }
    m_closeResult = result;
    m_telnetPort.Abort();
    m_modbusPort.Abort();
}

void CTcpTesterDlg::SetEditsEnabled(bool enabled)
{
    for (QLineEdit* edit : {m_address, m_telnetResult, m_modbusResult, m_counterResult})
        edit->setEnabled(enabled);
    m_deviceInfo->setEnabled(false);
    m_deviceResponse->setEnabled(false);
}

void CTcpTesterDlg::OnStart()
{
    // The Start button stays usable while the test pumps; a second press must not nest a test.
    if (m_running)
        return;
    m_running = true;
    SetEditsEnabled(false);
    for (QLineEdit* edit : {m_telnetResult, m_modbusResult, m_counterResult, m_deviceInfo, m_deviceResponse})
        edit->clear();

    if (RunTelnetTest(m_telnetResult, m_deviceInfo) && RunModbusTest(m_modbusResult))
        CheckCounters(m_counterResult);

    m_telnetPort.Close();
    m_modbusPort.Close();
    SetEditsEnabled(true);
    m_running = false;
    if (const std::optional<int> close = std::exchange(m_closeResult, std::nullopt))
        QDialog::done(*close);
}

bool CTcpTesterDlg::ConnectPort(CTcpPort& port, int tcpPort, QLineEdit* resultEdit)
{
    CComPort::PortSettings& settings = port.Settings();
    settings.networkAddress = QStringToUtf16(m_address->text().left(kLongestAddress));
    char number[16];
    std::snprintf(number, sizeof number, "%d", tcpPort);
    settings.networkPort = number;
    settings.messageTimeoutMs = m_messageTimeout;
    settings.silenceTimeoutMs = m_silenceTimeout;
    settings.responseTimeoutMs = m_responseTimeout;
    // Without a window the port would give a connect fifty milliseconds, too little for a relay
    // behind a router; the wait pumps, so the response time-out costs the window nothing.
    port.SetQuickConnectLimit(m_responseTimeout);
    resultEdit->setText(QStringLiteral("Connecting..."));
    platform::PumpFor(kBeforeOpenMs);
    if (Stopping() || !port.Open(u"Net", 0, nullptr)) {
        resultEdit->setText(QStringLiteral("Could not connect"));
        port.Close();
        return false;
    }
    platform::PumpFor(kAfterOpenMs);
    port.Purge();
    platform::PumpFor(kAfterPurgeMs);
    return true;
}

bool CTcpTesterDlg::RunTelnetTest(QLineEdit* resultEdit, QLineEdit* infoEdit)
{
    if (!ConnectPort(m_telnetPort, m_telnetTcpPort, resultEdit))
        return false;
    std::string type;
    std::string serial;
    std::string version;
    if (m_telnetPort.GetItem("DeviceType", type, kItemSize, nullptr) == 0 ||
        m_telnetPort.GetItem("SerNo", serial, kItemSize, nullptr) == 0 ||
        m_telnetPort.GetItem("PrgVersion", version, kItemSize, nullptr) == 0)
        return ShowResult(m_telnetPort, false, resultEdit);
    infoEdit->setText(Utf8ToQString(type + ", sn:" + serial + ", sw:" + version));
    infoEdit->setEnabled(true);

    bool passed = true;
    for (int i = 1; i <= kRepetitions && passed; ++i) {
        resultEdit->setText(Testing(i));
        std::string value;
        passed = m_telnetPort.GetItem("NetRoot", value, kItemSize, nullptr) != 0 &&
                 m_telnetPort.GetItem("MenuRoot", value, kItemSize, nullptr) != 0;
    }
    ShowTimes(m_telnetPort);
    if (passed)
        passed = ResetCounters(m_telnetPort);
    return ShowResult(m_telnetPort, passed, resultEdit);
}

bool CTcpTesterDlg::ReadsAs(CTcpPort& port, const char* item, std::string_view expected)
{
    std::string value;
    return port.GetItem(item, value, kItemSize, nullptr) != 0 && value == expected;
}

bool CTcpTesterDlg::ResetCounters(CTcpPort& port)
{
    if (!port.Login(TesterPassword(), nullptr))
        return false;
    std::string protocol;
    if (port.GetItem("Protocol", protocol, kItemSize, nullptr) == 0)
        return false;
    const bool selectProtocol = protocol != kModbusProtocol && !ReadsAs(port, "TcpProtocol", kModbusProtocol);
    if (!ConfirmDeviceChanges(selectProtocol))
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

bool CTcpTesterDlg::ConfirmDeviceChanges(bool selectProtocol)
{
    QString text = QStringLiteral("The test sets ModBusTargetAddr of the device to 1 and clears its "
                                  "protocol and TCP port message counters.");
    if (selectProtocol)
        text += QStringLiteral("\nProtocol is set to ModBusTCPs.");
    text += QStringLiteral("\n\nDo you want to continue?");
    QMessageBox question(QMessageBox::Question, kCaption, text, QMessageBox::Yes | QMessageBox::No, this);
    question.setDefaultButton(QMessageBox::No);
    return question.exec() == QMessageBox::Yes && !Stopping();
}

bool CTcpTesterDlg::RunModbusTest(QLineEdit* resultEdit)
{
    if (!ConnectPort(m_modbusPort, m_modbusTcpPort, resultEdit))
        return false;
    bool passed = true;
    for (int i = 1; i <= kRepetitions && passed; ++i) {
        resultEdit->setText(Testing(i));
        std::array<uint8_t, kModbusResponseSize> response{};
        passed = m_modbusPort.WriteRaw(kModbusRequest.data(), kModbusRequest.size()) &&
                 m_modbusPort.ReadBytes(response.data(), kModbusResponseSize) ==
                     static_cast<int>(kModbusResponseSize) &&
                 IsModbusResponse(response.data(), response.size());
    }
    ShowTimes(m_modbusPort);
    return ShowResult(m_modbusPort, passed, resultEdit);
}

bool CTcpTesterDlg::IsModbusResponse(const uint8_t* response, size_t length)
{
    return length == kModbusResponseSize && std::equal(kModbusRequest.begin(), kModbusRequest.begin() + 5, response) &&
           response[5] == kModbusAnswerLength && response[6] == kModbusRequest[6] && response[7] == kModbusRequest[7];
}

bool CTcpTesterDlg::CheckCounters(QLineEdit* resultEdit)
{
    if (!ConnectPort(m_telnetPort, m_telnetTcpPort, resultEdit))
        return false;
    resultEdit->setText(QStringLiteral("Checking ..."));
    const auto countedFive = [this](const char* messages, const char* errors, const char* timeouts) {
        return ReadsAs(m_telnetPort, messages, "5") && ReadsAs(m_telnetPort, errors, "0") &&
               ReadsAs(m_telnetPort, timeouts, "0");
    };
    const bool passed = countedFive("PrtclMsgCntr", "PrtclErrorCntr", "PrtclTimeoutCntr") ||
                        countedFive("TcpPortMsgCntr", "TcpPortErrorCntr", "TcpPortTimeoutCntr");
    ShowTimes(m_telnetPort);
    return ShowResult(m_telnetPort, passed, resultEdit);
}

QString CTcpTesterDlg::FormatTimes(uint32_t responseMs, uint32_t silenceMs, uint32_t messageMs)
{
    const uint32_t response = responseMs + 5;
    const uint32_t silence = silenceMs + 50;
    const uint32_t message = messageMs + 50;
    return QString::asprintf("Response=%d.%02ds    Silence=%d.%ds    Message=%d.%ds", static_cast<int>(response / 1000),
                             static_cast<int>(response / 10 % 100), static_cast<int>(silence / 1000),
                             static_cast<int>(silence / 100 % 10), static_cast<int>(message / 1000),
                             static_cast<int>(message / 100 % 10));
}

void CTcpTesterDlg::ShowTimes(const CTcpPort& port)
{
    m_deviceResponse->setText(FormatTimes(port.LongestResponse(), port.LongestSilence(), port.LongestMessage()));
    m_deviceResponse->setEnabled(true);
}

bool CTcpTesterDlg::ShowResult(CTcpPort& port, bool result, QLineEdit* resultEdit)
{
    resultEdit->setText(result ? QStringLiteral("OK") : QStringLiteral("FAILED !"));
    resultEdit->setEnabled(true);
    platform::PumpOneMessage();
    port.Close();
    platform::PumpOneMessage();
    return result;
}
