#include "comm/ui/CommSettingsDlg.h"

#include "comm/BitRates.h"

#include "common/ui/FindControl.h"
#include "common/LanguageTable.h"
#include "common/ui/WindowTranslation.h"
#include "common/PortPresenceTable.h"
#include "common/QtText.h"
#include "platform/Clock.h"
#include "platform/Profile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kSection = QStringLiteral("Communication");
constexpr uint32_t kShortestResponseMs = 99;
constexpr uint32_t kDefaultResponseMs = 8000;
constexpr uint32_t kZeroTimeoutMs = 500;
constexpr int kModemResponseFactor = 5;

// Control ids of the dialog template.
enum ControlId : int {
    kIdOk = 1,
    kIdCancel = 2,
    kIdPort = 1001,
    kIdSpeed = 1002,
    kIdRestoreDefaults = 1004,
    kIdNetPort = 1006,
    kIdResponse = 1008,
    kIdMessage = 1009,
    kIdTransmitDelay = 1010,
    kIdNetAddr = 1049,
    kIdSpaAddr = 1050,
    kIdModemInit = 1051,
    kIdPhoneNum = 1052,
    kIdDisconnectMinutes = 1053,
    kIdCallCmd = 1054,
    kIdFileNetAddr = 1086,
    kIdSpaMode = 1087,
    kIdUseModem = 1088,
    kIdDisconnect = 1089,
    kIdFastReading = 1090,
    kIdRefreshAfterWrite = 1091,
    kIdIec103 = 1092,
    kIdSerialDump = 1093,
    kIdAutoPort = 1094,
    kIdSilence = 1187,
};

template <class W>
W* Make(QWidget* parent, int id, const QString& text = {})
{
    W* widget = new W(parent);
    widget->setProperty("controlId", id);
    if constexpr (std::is_same_v<W, QCheckBox>)
        widget->setText(text);
    return widget;
}

QLineEdit* Edit(QWidget* parent, int id, int maxLength = 0)
{
    QLineEdit* edit = Make<QLineEdit>(parent, id);
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    return edit;
}

uint32_t Number(const QString& text)
{
    bool ok = false;
    const uint value = text.trimmed().toUInt(&ok);
    return ok ? value : 0;
}

uint32_t SecondsToMs(const QString& text)
{
    const uint32_t seconds = Number(text);
    return seconds == 0 ? kZeroTimeoutMs : seconds * 1000;
}

} // namespace

CCommSettingsDlg::CCommSettingsDlg(CPortPresenceTable& ports, QWidget* parent) : QDialog(parent), m_ports(ports)
{
    setProperty("templateId", kTemplateId);
    setWindowTitle(QStringLiteral("Communication Settings"));
    LoadSettings();
    BuildControls();
    m_timer = new QTimer(this);
    m_timer->setInterval(kTimerMs);
    connect(m_timer, &QTimer::timeout, this, &CCommSettingsDlg::OnTimer);
}

CCommSettingsDlg::~CCommSettingsDlg() = default;

// The 23 keys of the section, in the profile's order, each with its member.
struct CCommSettingsDlg::Key {
    const char* name;
    QString Values::*text = nullptr;
    int Values::*number = nullptr;
};

const std::array<CCommSettingsDlg::Key, 23>& CCommSettingsDlg::Keys()
{
    static const std::array<Key, 23> keys{{
        {"Port", &Values::port},
        {"Speed", &Values::speed},
        {"Parity", &Values::parity},
        {"AutoComPort", nullptr, &Values::autoComPort},
        {"NetAddr", &Values::netAddr},
        {"NetPort", &Values::netPort},
        {"EnableFileNetAddr", nullptr, &Values::enableFileNetAddr},
        {"SpaBusMode", nullptr, &Values::spaBusMode},
        {"SpaAddr", &Values::spaAddr},
        {"QVL_IEC103_Mode", nullptr, &Values::iec103Mode},
        {"ResponseTimeout", &Values::responseTimeout},
        {"SilenceTimeout", &Values::silenceTimeout},
        {"MsgTimeout", &Values::msgTimeout},
        {"TransmitDelay", &Values::transmitDelay},
        {"EnableModem", nullptr, &Values::enableModem},
        {"ModemInit", &Values::modemInit},
        {"CallCmd", &Values::callCmd},
        {"PhoneNum", &Values::phoneNum},
        {"DisConTimeout", nullptr, &Values::disConTimeout},
        {"EnableDisConTimeout", nullptr, &Values::enableDisConTimeout},
        {"DirMode", nullptr, &Values::dirMode},
        {"RefreshViewAfterChange", nullptr, &Values::refreshViewAfterChange},
        {"EnableSerialDump", nullptr, &Values::enableSerialDump},
    }};
    return keys;
}

void CCommSettingsDlg::LoadSettings()
{
    const platform::CProfile* profile = platform::CProfile::Current();
    if (profile == nullptr)
        return;
    for (const Key& key : Keys()) {
        if (key.text != nullptr)
            m_values.*key.text = profile->GetString(kSection, key.name, m_values.*key.text);
        else
            m_values.*key.number = profile->GetInt(kSection, key.name, m_values.*key.number);
    }
}

void CCommSettingsDlg::SaveSettings() const
{
    platform::CProfile* profile = platform::CProfile::Current();
    if (profile == nullptr)
        return;
    for (const Key& key : Keys()) {
        if (key.text != nullptr)
            profile->WriteString(kSection, key.name, m_values.*key.text);
        else
            profile->WriteInt(kSection, key.name, m_values.*key.number);
    }
    profile->Sync();
}

void CCommSettingsDlg::SetNetAddress(int a, int b, int c, int d)
{
    m_values.netAddr = QString::asprintf("%d.%d.%d.%d", a, b, c, d);
}

size_t CCommSettingsDlg::GetNetPort(std::string& out) const
{
    out = QStringToUtf8(m_values.netPort);
    return out.size();
}

uint32_t CCommSettingsDlg::GetResponseTimeout()
{
    const uint32_t ms = Number(m_values.responseTimeout);
    if (ms > kShortestResponseMs)
        return ms;
    m_values.responseTimeout = QString::number(kDefaultResponseMs);
    if (platform::CProfile* profile = platform::CProfile::Current())
        profile->WriteString(kSection, "ResponseTimeout", m_values.responseTimeout);
    return kDefaultResponseMs;
}

uint32_t CCommSettingsDlg::GetSilenceTimeout() const
{
    return SecondsToMs(m_values.silenceTimeout);
}

uint32_t CCommSettingsDlg::GetMessageTimeout() const
{
    return SecondsToMs(m_values.msgTimeout);
}

uint32_t CCommSettingsDlg::GetTransmitDelay() const
{
    return Number(m_values.transmitDelay);
}

void CCommSettingsDlg::SetSpaAddress(int address)
{
    if (address >= 1 && address <= 899) {
        m_values.spaBusMode = 1;
        m_values.spaAddr = QString::number(address);
    } else {
        m_values.spaBusMode = 0;
    }
}

// --- The dialog -----------------------------------------------------------------------------

void CCommSettingsDlg::BuildControls()
{
    m_port = Make<QComboBox>(this, kIdPort);
    m_speed = Make<QComboBox>(this, kIdSpeed);
    m_speed->setEditable(true);
    for (const int32_t rate : kSupportedBitRates)
        m_speed->addItem(QString::number(rate));
    m_autoPort = Make<QCheckBox>(this, kIdAutoPort, QStringLiteral("Auto port selection"));
    m_netAddr = Edit(this, kIdNetAddr);
    m_netPort = Edit(this, kIdNetPort);
    m_fileNetAddr = Make<QCheckBox>(this, kIdFileNetAddr, QStringLiteral("Take address from Document Files"));
    m_spaMode = Make<QCheckBox>(this, kIdSpaMode, QStringLiteral("SPABUS mode"));
    m_spaAddr = Edit(this, kIdSpaAddr, 3);
    m_iec103 = Make<QCheckBox>(this, kIdIec103, QStringLiteral("Through IEC 60870-5-103"));
    m_response = Edit(this, kIdResponse, 5);
    m_silence = Edit(this, kIdSilence, 2);
    m_message = Edit(this, kIdMessage);
    m_transmitDelay = Edit(this, kIdTransmitDelay, 5);
    m_useModem = Make<QCheckBox>(this, kIdUseModem, QStringLiteral("Use modem connection"));
    m_modemInit = Edit(this, kIdModemInit);
    m_callCmd = Edit(this, kIdCallCmd);
    m_phoneNum = Edit(this, kIdPhoneNum);
    m_disconnect = Make<QCheckBox>(this, kIdDisconnect, QStringLiteral("Disconnect after"));
    m_disconnectMinutes = Edit(this, kIdDisconnectMinutes);
    m_fastReading = Make<QCheckBox>(this, kIdFastReading, QStringLiteral("Enable fast reading mode"));
    m_refreshAfterWrite = Make<QCheckBox>(this, kIdRefreshAfterWrite, QStringLiteral("Refresh view after writing changes"));
    m_serialDump = Make<QCheckBox>(this, kIdSerialDump, QStringLiteral("Enable serial error log"));
    for (QLineEdit* numeric : {m_response, m_silence, m_message, m_transmitDelay, m_disconnectMinutes})
        numeric->setValidator(new QIntValidator(0, 99999, numeric));

    const auto label = [this](const char* text) { return new QLabel(QString::fromUtf8(text), this); };
    const auto group = [this](const char* title) { return new QGroupBox(QString::fromUtf8(title), this); };

    QGroupBox* port = group("Port");
    auto* portGrid = new QGridLayout(port);
    portGrid->addWidget(m_port, 0, 0, 1, 2);
    portGrid->addWidget(m_autoPort, 1, 0, 1, 2);

    QGroupBox* local = group("Local");
    auto* localGrid = new QGridLayout(local);
    localGrid->addWidget(label("Speed:"), 0, 0);
    localGrid->addWidget(m_speed, 0, 1);
    localGrid->addWidget(label("bps"), 0, 2);
    localGrid->addWidget(label("(Remember to change device speed also)"), 1, 0, 1, 3);
    localGrid->addWidget(m_spaMode, 2, 0);
    localGrid->addWidget(m_spaAddr, 2, 1);
    localGrid->addWidget(label("1...899"), 2, 2);
    localGrid->addWidget(m_iec103, 3, 0, 1, 3);
    localGrid->addWidget(label("SPABUS transmit delay:"), 4, 0);
    localGrid->addWidget(m_transmitDelay, 4, 1);
    localGrid->addWidget(label("ms"), 4, 2);

    QGroupBox* network = group("Network");
    auto* netGrid = new QGridLayout(network);
    netGrid->addWidget(label("Address:"), 0, 0);
    netGrid->addWidget(m_netAddr, 0, 1);
    netGrid->addWidget(label("Port:"), 1, 0);
    netGrid->addWidget(m_netPort, 1, 1);
    netGrid->addWidget(m_fileNetAddr, 2, 0, 1, 2);

    QGroupBox* timeout = group("Timeout");
    auto* timeGrid = new QGridLayout(timeout);
    const auto row = [&](int r, QWidget* edit, const char* unit) {
        timeGrid->addWidget(edit, r, 0);
        timeGrid->addWidget(label(unit), r, 1);
    };
    row(0, m_response, "ms");
    row(1, m_silence, "seconds");
    row(2, m_message, "seconds");

    QGroupBox* modem = group("Modem");
    auto* modemGrid = new QGridLayout(modem);
    modemGrid->addWidget(m_useModem, 0, 0, 1, 2);
    modemGrid->addWidget(label("Modem init:"), 1, 0);
    modemGrid->addWidget(m_modemInit, 1, 1);
    modemGrid->addWidget(label("Call command:"), 2, 0);
    modemGrid->addWidget(m_callCmd, 2, 1);
    modemGrid->addWidget(label("Phone number:"), 3, 0);
    modemGrid->addWidget(m_phoneNum, 3, 1);

    QGroupBox* misc = group("Misc");
    auto* miscGrid = new QGridLayout(misc);
    miscGrid->addWidget(m_disconnect, 0, 0);
    miscGrid->addWidget(m_disconnectMinutes, 0, 1);
    miscGrid->addWidget(label("min"), 0, 2);
    miscGrid->addWidget(m_fastReading, 1, 0, 1, 3);
    miscGrid->addWidget(m_refreshAfterWrite, 2, 0, 1, 3);
    miscGrid->addWidget(m_serialDump, 3, 0, 1, 3);

    auto* apply = Make<QPushButton>(this, kIdOk);
    apply->setText(QStringLiteral("Apply"));
    apply->setDefault(true);
    auto* cancel = Make<QPushButton>(this, kIdCancel);
    cancel->setText(QStringLiteral("Cancel"));
    auto* restore = Make<QPushButton>(this, kIdRestoreDefaults);
    restore->setText(QStringLiteral("Restore Defaults"));

    auto* grid = new QGridLayout;
    grid->addWidget(port, 0, 0);
    grid->addWidget(local, 1, 0);
    grid->addWidget(network, 0, 1);
    grid->addWidget(timeout, 1, 1);
    grid->addWidget(modem, 2, 0);
    grid->addWidget(misc, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(apply);
    buttons->addWidget(cancel);
    buttons->addWidget(restore);
    auto* top = new QVBoxLayout(this);
    top->addLayout(grid);
    top->addLayout(buttons);

    connect(apply, &QPushButton::clicked, this, &CCommSettingsDlg::OnOK);
    connect(cancel, &QPushButton::clicked, this, [this] {
        m_timer->stop();
        reject();
    });
    connect(restore, &QPushButton::clicked, this, &CCommSettingsDlg::OnRestoreDefaults);
    connect(m_port, &QComboBox::currentIndexChanged, this, &CCommSettingsDlg::OnSettingChanged);
    connect(m_spaMode, &QCheckBox::toggled, this, &CCommSettingsDlg::OnSettingChanged);
    connect(m_disconnect, &QCheckBox::toggled, this, &CCommSettingsDlg::OnSettingChanged);
    connect(m_useModem, &QCheckBox::clicked, this, &CCommSettingsDlg::OnUseModem);
}

QWidget* CCommSettingsDlg::Control(int id) const
{
    return FindControl(*this, id);
}

int CCommSettingsDlg::DoModal()
{
    OnInitDialog();
    return exec();
}

void CCommSettingsDlg::OnInitDialog()
{
    GetResponseTimeout();
    FillPortList();
    ShowValues();
    UpdateControls();
    if (const CLanguageTable* table = LanguageTable())
        TranslateWindow(*table, this);
    m_timer->start();
}

void CCommSettingsDlg::FillPortList()
{
    const QSignalBlocker quiet(m_port);
    m_port->clear();
    for (int number : m_ports.PresentPorts())
        m_port->addItem(QStringLiteral("COM%1").arg(number));
    m_port->addItem(QStringLiteral("Network"));
    m_lastRefill = platform::TickCount();
}

void CCommSettingsDlg::SelectText(const QString& text)
{
    const int index = m_port->findText(text);
    m_port->setCurrentIndex(index);
}

void CCommSettingsDlg::ShowValues()
{
    const Values& v = m_values;
    {
        const QSignalBlocker quiet(m_port);
        SelectText(v.port);
    }
    m_speed->setCurrentText(v.speed);
    m_autoPort->setChecked(v.autoComPort != 0);
    m_netAddr->setText(v.netAddr);
    m_netPort->setText(v.netPort);
    m_fileNetAddr->setChecked(v.enableFileNetAddr != 0);
    m_spaMode->setChecked(v.spaBusMode != 0);
    m_spaAddr->setText(v.spaAddr);
    m_iec103->setChecked(v.iec103Mode != 0);
    m_response->setText(v.responseTimeout);
    m_silence->setText(v.silenceTimeout);
    m_message->setText(v.msgTimeout);
    m_transmitDelay->setText(v.transmitDelay);
    m_useModem->setChecked(v.enableModem != 0);
    m_modemInit->setText(v.modemInit);
    m_callCmd->setText(v.callCmd);
    m_phoneNum->setText(v.phoneNum);
    m_disconnectMinutes->setText(QString::number(v.disConTimeout));
    m_disconnect->setChecked(v.enableDisConTimeout != 0);
    m_fastReading->setChecked(v.dirMode != 0);
    m_refreshAfterWrite->setChecked(v.refreshViewAfterChange != 0);
    m_serialDump->setChecked(v.enableSerialDump != 0);
}

void CCommSettingsDlg::TakeValues()
{
    Values& v = m_values;
    if (m_port->currentIndex() >= 0)
        v.port = m_port->currentText();
    v.speed = m_speed->currentText();
    v.autoComPort = m_autoPort->isChecked() ? 1 : 0;
    v.netAddr = m_netAddr->text();
    v.netPort = m_netPort->text();
    v.enableFileNetAddr = m_fileNetAddr->isChecked() ? 1 : 0;
    v.spaBusMode = m_spaMode->isChecked() ? 1 : 0;
    v.spaAddr = m_spaAddr->text();
    v.iec103Mode = m_iec103->isChecked() ? 1 : 0;
    v.responseTimeout = m_response->text();
    v.silenceTimeout = m_silence->text();
    v.msgTimeout = m_message->text();
    v.transmitDelay = m_transmitDelay->text();
    v.enableModem = m_useModem->isChecked() ? 1 : 0;
    v.modemInit = m_modemInit->text();
    v.callCmd = m_callCmd->text();
    v.phoneNum = m_phoneNum->text();
    v.disConTimeout = static_cast<int>(Number(m_disconnectMinutes->text()));
    v.enableDisConTimeout = m_disconnect->isChecked() ? 1 : 0;
    v.dirMode = m_fastReading->isChecked() ? 1 : 0;
    v.refreshViewAfterChange = m_refreshAfterWrite->isChecked() ? 1 : 0;
    v.enableSerialDump = m_serialDump->isChecked() ? 1 : 0;
}

void CCommSettingsDlg::UpdateControls()
{
    const bool network = m_port->currentText().contains(QStringLiteral("Net"));
    for (QWidget* w : {static_cast<QWidget*>(m_netAddr), static_cast<QWidget*>(m_netPort),
                       static_cast<QWidget*>(m_fileNetAddr)})
        w->setEnabled(network);
    if (network)
        m_autoPort->setChecked(false);
    m_autoPort->setEnabled(!network);
    m_response->setEnabled(!network);
    m_speed->setEnabled(!network);
    m_useModem->setEnabled(!network);
    const bool modem = !network && m_useModem->isChecked();
    for (QWidget* w : {m_modemInit, m_callCmd, m_phoneNum})
        w->setEnabled(modem);
    m_spaMode->setEnabled(true);
    m_spaAddr->setEnabled(m_spaMode->isChecked());
    m_iec103->setEnabled(m_spaMode->isChecked());
    m_disconnectMinutes->setEnabled(m_disconnect->isChecked());
}

void CCommSettingsDlg::OnUseModem()
{
    TakeValues();
    const uint32_t response = Number(m_values.responseTimeout);
    m_values.responseTimeout =
        QString::number(m_values.enableModem != 0 ? response * kModemResponseFactor : response / kModemResponseFactor);
    ShowValues();
    UpdateControls();
}

void CCommSettingsDlg::OnRestoreDefaults()
{
    const Values defaults;
    Values& v = m_values;
    v.port = defaults.port;
    v.parity = defaults.parity;
    v.speed = defaults.speed;
    v.netPort = defaults.netPort;
    v.netAddr = defaults.netAddr;
    v.silenceTimeout = defaults.silenceTimeout;
    v.responseTimeout = defaults.responseTimeout;
    v.msgTimeout = defaults.msgTimeout;
    v.transmitDelay = defaults.transmitDelay;
    v.spaBusMode = 0;
    v.iec103Mode = 0;
    v.autoComPort = 0;
    v.enableSerialDump = 0;
    v.dirMode = 1;
    v.refreshViewAfterChange = 1;
    FillPortList();
    ShowValues();
    UpdateControls();
}

void CCommSettingsDlg::OnTimer()
{
    if (!isVisible()) {
        m_timer->stop();
        return;
    }
    const QString previous = m_port->currentIndex() >= 0 ? m_port->currentText() : QString();
    std::string newPort;
    if (m_ports.GetNewSerialPort(newPort)) {
        FillPortList();
        SelectText(m_autoPort->isChecked() ? Utf8ToQString(newPort) : previous);
    } else if (m_port->currentIndex() < 0) {
        if (m_autoPort->isChecked()) {
            FillPortList();
            if (m_port->count() >= 3)
                m_port->setCurrentIndex(m_port->count() - 2);
        }
    } else if (platform::TicksElapsed(m_lastRefill, kRefillAfterMs)) {
        FillPortList();
        SelectText(previous);
    }
    UpdateControls();
}

void CCommSettingsDlg::OnOK()
{
    m_timer->stop();
    TakeValues();
    accept();
}
