#include "common/UiHost.h"

#include "common/ProgressLogView.h"
#include "common/QtText.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QThread>

CUiHost::CUiHost() = default;

CUiHost::~CUiHost()
{
    for (auto& [state, view] : m_views) {
        if (!view.isNull())
            delete view.data();
    }
}

template <class F>
void CUiHost::OnUiThread(F&& f, bool wait)
{
    if (QThread::currentThread() == thread()) {
        f();
        return;
    }
    QMetaObject::invokeMethod(this, std::forward<F>(f), wait ? Qt::BlockingQueuedConnection : Qt::QueuedConnection);
}

int CUiHost::AskMessage(int, uint32_t, const std::vector<MessageArg>&)
{
    // The catalog's message box comes with the message box itself; until then nothing is asked.
    return kResultCancel;
}

void CUiHost::ShowSystemMessage(const std::string& text, const std::string& caption, SystemIcon icon)
{
    const QString t = Utf8ToQString(text);
    const QString c = Utf8ToQString(caption);
    OnUiThread(
        [this, t, c, icon] {
            QMessageBox box(m_mainWindow.data());
            box.setWindowTitle(c);
            box.setText(t);
            switch (icon) {
            case SystemIcon::None: break;
            case SystemIcon::Information: box.setIcon(QMessageBox::Information); break;
            case SystemIcon::Warning: box.setIcon(QMessageBox::Warning); break;
            case SystemIcon::Error: box.setIcon(QMessageBox::Critical); break;
            case SystemIcon::Question: box.setIcon(QMessageBox::Question); break;
            }
            box.exec();
        },
        true);
}

void CUiHost::ShowProgressWindow(const std::shared_ptr<CProgressLogState>& state)
{
    OnUiThread(
        [this, state] {
            // A state whose window was taken down before this queued call arrived stays hidden.
            if (!state->created.load())
                return;
            std::erase_if(m_views, [](const auto& entry) { return entry.second.isNull(); });
            QPointer<CProgressLogView>& view = m_views[state.get()];
            if (view.isNull())
                view = new CProgressLogView(state, m_mainWindow.data());
            view->Refresh();
            view->show();
            view->raise();
        },
        false);
}

void CUiHost::CloseProgressWindow(const std::shared_ptr<CProgressLogState>& state)
{
    OnUiThread(
        [this, state] {
            const auto it = m_views.find(state.get());
            if (it == m_views.end())
                return;
            if (!it->second.isNull())
                delete it->second.data();
            m_views.erase(it);
        },
        false);
}

CProgressLogView* CUiHost::ViewOf(const CProgressLogState* state) const
{
    const auto it = m_views.find(state);
    return it == m_views.end() ? nullptr : it->second.data();
}
