#pragma once
// The application object's view of the main window: placement from and to the ".pos" record,
// dropped files, and the question before a file from outside runs a job on the device.

#include "app/application/AppWindow.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class CAppWindowAdapter : public QObject, public IAppWindow {
    Q_OBJECT
public:
    // Asks a yes/no question; true for Yes.
    using Question = std::function<bool(const QString& caption, const QString& text)>;

    explicit CAppWindowAdapter(QWidget& window);
    ~CAppWindowAdapter() override;

    // In place of the message box (tests).
    void SetQuestion(Question question) { m_question = std::move(question); }

    bool IsVisible() const override;
    bool ShowPlaced(const WindowPlacement& placement) override;
    void ShowMaximized() override;
    std::optional<WindowPlacement> Placement() const override;
    void AcceptDroppedFiles(std::function<void(const QString&)> open) override;
    bool ConfirmDeviceJob(FileKind kind, const QString& path) override;

    // The text of that question.
    static QString DeviceJobQuestion(FileKind kind, const QString& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_window;
    std::function<void(const QString&)> m_open;
    Question m_question;
};

// Where a record's normal rectangle can go on the screens there are: a rectangle that lies on no
// screen is moved onto the primary one and made to fit it, as the platform does. Nothing for a
// rectangle without area or of an impossible size.
std::optional<QRect> PlacementRect(const WindowPlacement& placement);
