#pragma once
// The pump hook of the windowed program: one turn of the Qt event loop in which input, close and
// timer events meant for the main window are discarded (as a busy main window would drop them),
// while painting and every other window, the progress window with its Stop button among them, go on.

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace platform {

class CUiPump : public QObject {
    Q_OBJECT
public:
    CUiPump() = default;
    ~CUiPump() override;
    CUiPump(const CUiPump&) = delete;
    CUiPump& operator=(const CUiPump&) = delete;

    // Installs this pump as the program's pump hook on the calling (user-interface) thread.
    void Install(QWidget* mainWindow);
    void SetMainWindow(QWidget* mainWindow) { m_mainWindow = mainWindow; }

    // One turn of the event loop with the main window's input held back.
    void Turn();

    // True while a turn runs: an event for the main window would now be discarded.
    bool IsPumping() const { return m_depth > 0; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool BelongsToMainWindow(QObject* object) const;
    static bool IsHeldBack(const QEvent* event);

    QPointer<QWidget> m_mainWindow;
    int m_depth = 0;
    bool m_installed = false;
};

} // namespace platform
