/*
 * Builds a modal dialog in code around a CCommSettings object that it refers to but does not own.
 * ShowValues copies the settings into the controls, TakeValues copies the controls back on Apply
 * and when the modem box is clicked, and UpdateControls enables controls by what
 * CCommSettings::ControlsFor answers. The port list must be filled before ShowValues, since a port
 * can be selected only when it is in the list. While the dialog is visible, a timer asks the
 * settings for a changed port list and refreshes the enabled states.
 */
#include "comm/ui/CommSettingsDlg.h"

#include "comm/BitRates.h"

#include "common/ui/FindControl.h"
#include "common/LanguageTable.h"
#include "common/ui/WindowTranslation.h"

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

// Control ids of the dialog template.
enum ControlId : int {
    // Belongs to the button captioned Apply.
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

// The id is kept as a dynamic property, so it fits any widget type. The text reaches check boxes
// alone and is dropped for other types, which is why the push buttons get their captions through
// setText afterwards. The parent is provisional: adding the widget to a group box's layout moves
// it under that box.
template <class W>
W* Make(QWidget* parent, int id, const QString& text = {})
{
    W* widget = new W(parent);
    widget->setProperty("controlId", id);
    // Decided at compile time: QComboBox has no setText, so with an ordinary if its instance would
    // not compile.
    if constexpr (std::is_same_v<W, QCheckBox>)
        widget->setText(text);
    return widget;
}

// A maxLength of 0 leaves QLineEdit's default limit. A set limit also cuts text that the program
// puts in, not just typed text.
QLineEdit* Edit(QWidget* parent, int id, int maxLength = 0)
{
    QLineEdit* edit = Make<QLineEdit>(parent, id);
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    return edit;
}

} // namespace

// The settings must outlive the dialog, which keeps a reference and writes through it. The Cancel
// handler connected in BuildControls uses m_timer, but reads it when clicked, so creating the
// timer afterwards is in time. It stays idle until OnInitDialog.
CCommSettingsDlg::CCommSettingsDlg(CCommSettings& settings, QWidget* parent) : QDialog(parent), m_settings(settings)
{
    setProperty("templateId", kTemplateId);
    setWindowTitle(QStringLiteral("Communication Settings"));
    BuildControls();
    m_timer = new QTimer(this);
    m_timer->setInterval(kTimerMs);
    connect(m_timer, &QTimer::timeout, this, &CCommSettingsDlg::OnTimer);
}

CCommSettingsDlg::~CCommSettingsDlg() = default;

// --- The dialog -----------------------------------------------------------------------------

void CCommSettingsDlg::BuildControls()
{
    m_port = Make<QComboBox>(this, kIdPort);
    m_speed = Make<QComboBox>(this, kIdSpeed);
    // Editable, so a rate missing from the list can be typed, and ShowValues can show a stored one
    // through setCurrentText.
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
    // A sixth digit, as in 100000, is refused while typing. The shorter length limit wins where
    // there is one: two characters make 99 the highest silence time. A field can still be left
    // empty, and text() returns that.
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
    const auto row = [&](int r, const char* name, QWidget* edit, const char* unit) {
        QLabel* caption = label(name);
        caption->setBuddy(edit);
        timeGrid->addWidget(caption, r, 0);
        timeGrid->addWidget(edit, r, 1);
        timeGrid->addWidget(label(unit), r, 2);
    };
    row(0, "Response:", m_response, "ms");
    row(1, "Silence:", m_silence, "seconds");
    row(2, "Message:", m_message, "seconds");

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

    // Has no parent until addLayout below hands it to the top layout, which then owns it.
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
    // Esc and the close box reach QDialog::reject without passing here; the timer then runs on
    // until OnTimer finds the dialog hidden.
    connect(cancel, &QPushButton::clicked, this, [this] {
        m_timer->stop();
        reject();
    });
    connect(restore, &QPushButton::clicked, this, &CCommSettingsDlg::OnRestoreDefaults);
    connect(m_port, &QComboBox::currentIndexChanged, this, &CCommSettingsDlg::OnSettingChanged);
    connect(m_spaMode, &QCheckBox::toggled, this, &CCommSettingsDlg::OnSettingChanged);
    connect(m_disconnect, &QCheckBox::toggled, this, &CCommSettingsDlg::OnSettingChanged);
    // The signal is clicked, not toggled, because toggled also follows setChecked. OnUseModem
    // calls ShowValues, which sets this very box, and could otherwise start itself again.
    connect(m_useModem, &QCheckBox::clicked, this, &CCommSettingsDlg::OnUseModem);
}

QWidget* CCommSettingsDlg::Control(int id) const
{
    return FindControl(*this, id);
}

// The timer starts before exec shows the window, but its first tick needs exec's event loop. By
// then the dialog is visible, so OnTimer does not stop itself.
int CCommSettingsDlg::DoModal()
{
    OnInitDialog();
    return exec();
}

void CCommSettingsDlg::OnInitDialog()
{
    m_settings.GetResponseTimeout();
    // Must precede ShowValues, which looks for the stored port among the list's entries.
    FillPortList();
    ShowValues();
    UpdateControls();
    // Without a current table the English texts from BuildControls stay.
    if (const CLanguageTable* table = CLanguageTable::Current())
        TranslateWindow(*table, this);
    m_timer->start();
}

// Replaces the entries without running UpdateControls: both clear and the first addItem change the
// current index. Afterwards the first entry, if there is one, is current, so the caller has to
// select the right port itself.
void CCommSettingsDlg::ShowPortList(const std::vector<QString>& ports)
{
    const QSignalBlocker quiet(m_port);
    m_port->clear();
    for (const QString& port : ports)
        m_port->addItem(port);
}

void CCommSettingsDlg::FillPortList()
{
    ShowPortList(m_settings.FillPortList());
}

// The match is exact and case-sensitive. For a text not in the list findText gives -1, which
// leaves the box with no selection, and TakeValues then keeps the stored port.
void CCommSettingsDlg::SelectText(const QString& text)
{
    const int index = m_port->findText(text);
    m_port->setCurrentIndex(index);
}

// Overwrites whatever the user has typed, so a caller that wants to keep it runs TakeValues first.
// Callers follow with UpdateControls, because the enabled states depend on the new values.
void CCommSettingsDlg::ShowValues()
{
    const CCommSettings::Values& v = m_settings.Settings();
    {
        // Keeps the selection from running UpdateControls while the other controls still hold old
        // values. The SPABUS and disconnect boxes below may still trigger it through toggled; the
        // caller's final UpdateControls settles the result.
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

// Reads the controls whether they are enabled or not, so a greyed field keeps its value in the
// settings. Texts are passed on as typed, without a check here.
void CCommSettingsDlg::TakeValues()
{
    // Starts from a copy of the present settings, so a field that no control shows keeps its
    // value.
    CCommSettings::Values v = m_settings.Settings();
    // With no selection the stored port stays. If, say, COM3 was stored but is missing from the
    // list, Apply does not replace it with an empty name.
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
    // Empty text converts to 0, since toUInt gives 0 when it fails.
    v.disConTimeout = static_cast<int>(m_disconnectMinutes->text().trimmed().toUInt());
    v.enableDisConTimeout = m_disconnect->isChecked() ? 1 : 0;
    v.dirMode = m_fastReading->isChecked() ? 1 : 0;
    v.refreshViewAfterChange = m_refreshAfterWrite->isChecked() ? 1 : 0;
    v.enableSerialDump = m_serialDump->isChecked() ? 1 : 0;
    m_settings.SetValues(v);
}

// Works from what the controls show now, not from the stored settings, so a choice takes effect on
// the other controls before Apply. It may run at any time and as often as needed; OnTimer repeats
// it on each tick while the dialog is visible.
void CCommSettingsDlg::UpdateControls()
{
    const CCommSettings::ControlStates states = CCommSettings::ControlsFor(
        m_port->currentText(), m_useModem->isChecked(), m_spaMode->isChecked(), m_disconnect->isChecked());
    for (QWidget* w : {static_cast<QWidget*>(m_netAddr), static_cast<QWidget*>(m_netPort),
                       static_cast<QWidget*>(m_fileNetAddr)})
        w->setEnabled(states.network);
    // Disabling alone would leave the tick in place, and both TakeValues and OnTimer read it even
    // from a disabled box.
    if (!states.serial)
        m_autoPort->setChecked(false);
    for (QWidget* w : {static_cast<QWidget*>(m_autoPort), static_cast<QWidget*>(m_response),
                       static_cast<QWidget*>(m_speed), static_cast<QWidget*>(m_useModem)})
        w->setEnabled(states.serial);
    for (QWidget* w : {m_modemInit, m_callCmd, m_phoneNum})
        w->setEnabled(states.modem);
    m_spaMode->setEnabled(true);
    m_spaAddr->setEnabled(states.spaBus);
    m_iec103->setEnabled(states.spaBus);
    m_disconnectMinutes->setEnabled(states.disconnectMinutes);
}

// The controls are saved first because ShowValues rewrites them all from the settings; without
// that step, edits not yet applied would be lost. The settings then react to the new modem state,
// and the dialog shows the outcome.
void CCommSettingsDlg::OnUseModem()
{
    TakeValues();
    m_settings.UseModem(m_useModem->isChecked());
    ShowValues();
    UpdateControls();
}

// Unlike OnUseModem it does not take the controls' values first, so unsaved edits give way to the
// defaults. The list is refilled before ShowValues selects the port.
void CCommSettingsDlg::OnRestoreDefaults()
{
    m_settings.RestoreDefaults();
    FillPortList();
    ShowValues();
    UpdateControls();
}

void CCommSettingsDlg::OnTimer()
{
    // Ends the polling after the dialog was closed by a way that did not stop the timer.
    if (!isVisible()) {
        m_timer->stop();
        return;
    }
    // No selection is passed as nullopt, which keeps it distinct from a port with an empty name.
    const std::optional<QString> selected =
        m_port->currentIndex() >= 0 ? std::optional(m_port->currentText()) : std::nullopt;
    // An empty result leaves the list and its selection untouched.
    if (const auto refill = m_settings.RefreshPortList(selected, m_autoPort->isChecked())) {
        ShowPortList(refill->ports);
        // ShowPortList has just reset the selection, so it must be made anew. Without a port to
        // select, the empty text matches no named entry and clears it.
        SelectText(refill->select.value_or(QString()));
    }
    UpdateControls();
}

// The values must be in the settings before accept ends exec, because DoModal's caller may read
// them as soon as it returns.
void CCommSettingsDlg::OnOK()
{
    m_timer->stop();
    TakeValues();
    accept();
}
