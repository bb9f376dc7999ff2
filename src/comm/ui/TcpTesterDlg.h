#pragma once
// The dialog "TCP/IP connection tester": shows the tester's address and results and runs the test
// inside the Start button. The test pumps while it waits, so the window stays alive; closing the
// dialog meanwhile ends the test first.

#include "comm/TcpTester.h"

#include <QDialog>

#include <array>
#include <optional>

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

    explicit CTcpTesterDlg(CTcpTester& tester, QWidget* parent = nullptr);
    ~CTcpTesterDlg() override;

    int DoModal();

    // The dialog's own steps, reachable for the program's tests.
    void OnInitDialog();
    void OnStart();
    QWidget* Control(int id) const;

public Q_SLOTS:
    // While the test runs, closing ends the test and the dialog closes after it.
    void done(int result) override;

private:
    void BuildControls();
    void ShowField(CTcpTester::Field field);

    CTcpTester& m_tester;
    std::optional<int> m_closeResult;
    std::array<QLineEdit*, CTcpTester::kFieldCount> m_edits{};
    QPushButton* m_start = nullptr;
    QPushButton* m_ok = nullptr;
};
