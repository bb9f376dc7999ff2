#pragma once
// The dialog "Communication Settings": shows the communication settings holder, takes the
// controls' values into it on Apply, and keeps its port list fresh while it is open.

#include "comm/CommSettings.h"

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTimer;

class CCommSettingsDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 132;
    static constexpr int kTimerMs = 500;

    explicit CCommSettingsDlg(CCommSettings& settings, QWidget* parent = nullptr);
    ~CCommSettingsDlg() override;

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
    void BuildControls();
    void ShowValues();
    void TakeValues();
    void UpdateControls();
    void SelectText(const QString& text);
    void ShowPortList(const std::vector<QString>& ports);

    CCommSettings& m_settings;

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
