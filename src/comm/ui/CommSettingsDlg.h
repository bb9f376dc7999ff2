#pragma once
// The communication settings: the dialog "Communication Settings" and, while the program runs,
// the holder of the values read from the profile section "Communication" when it is built and
// written back with SaveSettings when the main frame closes.

#include <QDialog>
#include <QString>

#include <array>
#include <cstdint>
#include <string>

class CPortPresenceTable;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QTimer;

class CCommSettingsDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 132;
    static constexpr int kRefillAfterMs = 15000;
    static constexpr int kTimerMs = 500;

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

    explicit CCommSettingsDlg(CPortPresenceTable& ports, QWidget* parent = nullptr);
    ~CCommSettingsDlg() override;

    const Values& Settings() const { return m_values; }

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

    // Shows the dialog; QDialog::Accepted when Apply took the controls' values.
    int DoModal();

    // The dialog's own steps, reachable for the program's tests.
    void OnInitDialog();
    void OnRestoreDefaults();
    void OnSettingChanged() { UpdateControls(); }
    void OnUseModem();
    void OnTimer();
    void OnOK();
    void FillPortList();
    QWidget* Control(int id) const;

private:
    struct Key;
    static const std::array<Key, 23>& Keys();
    void LoadSettings();
    void BuildControls();
    void ShowValues();
    void TakeValues();
    void UpdateControls();
    void SelectText(const QString& text);

    CPortPresenceTable& m_ports;
    Values m_values;
    uint32_t m_lastRefill = 0;

    QComboBox* m_port = nullptr;
    QComboBox* m_speed = nullptr;
    QCheckBox* m_autoPort = nullptr;
    QLineEdit* m_netAddr = nullptr;
    QLineEdit* m_netPort = nullptr;
    QCheckBox* m_fileNetAddr = nullptr;
    QCheckBox* m_spaMode = nullptr;
    QLineEdit* m_spaAddr = nullptr;
    QCheckBox* m_iec103 = nullptr;
    QLineEdit* m_response = nullptr;
    QLineEdit* m_silence = nullptr;
    QLineEdit* m_message = nullptr;
    QLineEdit* m_transmitDelay = nullptr;
    QCheckBox* m_useModem = nullptr;
    QLineEdit* m_modemInit = nullptr;
    QLineEdit* m_callCmd = nullptr;
    QLineEdit* m_phoneNum = nullptr;
    QLineEdit* m_disconnectMinutes = nullptr;
    QCheckBox* m_disconnect = nullptr;
    QCheckBox* m_fastReading = nullptr;
    QCheckBox* m_refreshAfterWrite = nullptr;
    QCheckBox* m_serialDump = nullptr;
    QTimer* m_timer = nullptr;
};
