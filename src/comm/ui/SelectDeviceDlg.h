#pragma once
// "Select Device": finds relays on the serial ports COM1 to COM20 without the user knowing port,
// bit rate or SPA-bus address, lists one line per relay and writes the chosen line's port, rate
// and address into the communication settings holder.
//
// The search runs on the user-interface thread once the window is shown; the port's waits pump
// the event loop. The close box and Esc stop a running search (the port is aborted) and then end
// the dialog; OK, Cancel and the list stay disabled until the search is over.

#include <QDialog>
#include <QString>

#include <array>
#include <cstdint>
#include <string>

class CComPort;
class CCommSettings;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTimer;

class CSelectDeviceDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 250;
    static constexpr int kListId = 1154;
    static constexpr int kProgressId = 1155;
    static constexpr int kPortLabelId = 1156;
    static constexpr int kMessageId = 1157;
    static constexpr int kStartDelayMs = 200;
    static constexpr int kLastComNumber = 20;
    static constexpr int kFirstSpaAddress = 1;
    static constexpr int kLastSpaAddress = 899;
    // Bit rates of the text-protocol search, in the order tried.
    static constexpr std::array<int32_t, 7> kBitRates = {38400, 187500, 250000, 19200, 9600, 4800, 2400};
    static constexpr int32_t kFirstPortsMaxRate = 38400;   // COM1 and COM2
    static constexpr uint32_t kSpaProbeTimeoutMs = 50;
    static constexpr uint32_t kSpaItemReplyTimeoutMs = 5000;

    explicit CSelectDeviceDlg(QWidget* parent = nullptr);
    ~CSelectDeviceDlg() override;

    void SetSettings(CCommSettings* settings) { m_settings = settings; }
    void SetPorts(CComPort* networkPort, CComPort* serialPort);

    int DoModal();

    // The dialog's steps, reachable for the program's tests.
    void OnInitDialog();
    void OnTimer();
    void Search();
    // Text-protocol search of one port: the rate of the relay found, 0 when none.
    int32_t ScanBaudRates(const QString& portName, int32_t maximumRate);
    // SPA-bus search of one port: the rate at which relays answered, 0 when none or abandoned.
    int32_t ScanSpaBus(const QString& portName, int firstAddress, int lastAddress);
    void OnOK();
    void OnDblClkList();

    QWidget* Control(int id) const;
    bool IsSearching() const { return m_searching; }

public Q_SLOTS:
    // Also the close box and Esc.
    void reject() override;

private:
    // The answer of a slave address to the probe.
    enum class Probe { Silent, Relay, Foreign };

    bool StopRequested() const { return m_stopRequested; }
    void TakeConfiguredTimeouts();
    Probe ProbeSpaAddress(int address);
    // "g <name>" through the port, one attempt; false when it failed.
    bool ReadIdentityItem(const char* name, QString& value);
    bool ReadSpaIdentity(QString& deviceType, QString& serial, QString& mainLocation, QString& subLocation);
    void AddLine(const QString& line, bool select);
    void StepBar();
    void FinishSearch();

    CCommSettings* m_settings = nullptr;
    CComPort* m_networkPort = nullptr;
    CComPort* m_serialPort = nullptr;
    bool m_searching = false;
    bool m_stopRequested = false;

    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QListWidget* m_list = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_portLabel = nullptr;
    QLabel* m_message = nullptr;
    QTimer* m_timer = nullptr;
};
