#pragma once
// The progress and log window on the screen: a modeless window that shows a CProgressLogState
// and turns its buttons into the state's flags. It lives on the user-interface thread and
// refreshes itself, at most once per turn of the event loop, whenever the state changes.

#include "common/ProgressLogState.h"

#include <QDialog>

#include <atomic>
#include <memory>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

class CProgressLogView : public QDialog {
    Q_OBJECT
public:
    // Control ids of the window, for translation.
    static constexpr int kTemplateId = 149;
    static constexpr int kUpperBarId = 1019;
    static constexpr int kLowerBarId = 1020;
    static constexpr int kLogListId = 1103;
    static constexpr int kStopId = 1010;
    static constexpr int kSaveId = 1012;
    static constexpr int kCloseId = 1011;

    CProgressLogView(std::shared_ptr<CProgressLogState> state, QWidget* mainWindow);
    ~CProgressLogView() override;

    const std::shared_ptr<CProgressLogState>& State() const { return m_state; }

    // Brings the window up to date with the state at once.
    Q_INVOKABLE void Refresh();

    QListWidget* LogList() const { return m_list; }
    QPushButton* Button(CProgressLogState::Button b) const { return m_buttons[b]; }
    QProgressBar* UpperBar() const { return m_upper; }
    QProgressBar* LowerBar() const { return m_lower; }
    QString Title() const;
    QString SubTitle() const;
    // Close Window was pressed: the window is hidden and about to go.
    bool IsClosing() const { return m_closing; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void OnStop();
    void OnSave();
    void OnClose();
    void ScheduleRefresh();
    void CentreOn(QWidget* mainWindow);

    std::shared_ptr<CProgressLogState> m_state;
    std::atomic<bool> m_refreshPending{false};
    bool m_closing = false;
    QLabel* m_title = nullptr;
    QLabel* m_subTitle = nullptr;
    QProgressBar* m_upper = nullptr;
    QProgressBar* m_lower = nullptr;
    QListWidget* m_list = nullptr;
    QPushButton* m_buttons[3] = {};
    uint64_t m_shownGeneration = ~uint64_t{0};
    size_t m_shownLines = 0;
};
