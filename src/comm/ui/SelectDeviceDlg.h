#pragma once
// "Select Device": shows the device search while it runs (the port searched, a progress bar),
// then its lines, and on OK writes the chosen line into the communication settings holder.
//
// The search starts once the window is shown. The close box and Esc stop a running search (the
// port is aborted) and then end the dialog; OK, Cancel and the list stay disabled until the
// search is over.

#include "comm/DeviceSearch.h"

#include <QDialog>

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

    explicit CSelectDeviceDlg(CDeviceSearch& search, QWidget* parent = nullptr);
    ~CSelectDeviceDlg() override;

    int DoModal();

    // The dialog's steps, reachable for the program's tests.
    void OnInitDialog();
    void OnTimer();
    void Search();
    void OnOK();
    void OnDblClkList();

    QWidget* Control(int id) const;

public Q_SLOTS:
    // Also the close box and Esc.
    void reject() override;

private:
    void ShowProgress();
    void ShowLine(size_t index);
    void FinishSearch();

    CDeviceSearch& m_search;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QListWidget* m_list = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_portLabel = nullptr;
    QLabel* m_message = nullptr;
    QTimer* m_timer = nullptr;
};
