#pragma once
// The dialog host of the windowed program: each dialog object is shown by the view registered for
// its template id, modally, on the user-interface thread (a dialog run from another thread waits
// there for its end). A dialog without a view (or whose view refuses it) runs as the silent host
// runs it.

#include "common/DialogHost.h"
#include "common/ui/UiThreadCalls.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>

class CDialogView;

class CUiDialogHost : public QObject, public IDialogHost {
    Q_OBJECT
public:
    using ViewFactory = std::function<std::unique_ptr<CDialogView>(CDialogModel& dialog, QWidget* parent)>;

    // Create on the user-interface thread.
    CUiDialogHost();
    ~CUiDialogHost() override;

    void SetMainWindow(QWidget* mainWindow) { m_mainWindow = mainWindow; }
    void Register(int templateId, ViewFactory factory);
    bool HasView(int templateId) const { return m_factories.count(templateId) != 0; }

    int RunModal(CDialogModel& dialog) override;

private:
    int RunHere(CDialogModel& dialog);

    QPointer<QWidget> m_mainWindow;
    std::map<int, ViewFactory> m_factories;
    CUiThreadCalls m_calls;
};
