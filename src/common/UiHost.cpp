/*
 * Brings message boxes and progress windows onto the thread the host object lives on, whichever
 * thread asks for them. System boxes and progress windows travel as closures through OnUiThread;
 * questions from other threads queue in m_asks under m_askLock until ServeAsks shows them and
 * hands each answer back. m_views maps a progress state to its window and has no lock, so it must
 * be used on the host's thread only.
 */
#include "common/UiHost.h"

#include "common/MessageBoxDlg.h"
#include "common/ProgressLogView.h"
#include "common/QtText.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QThread>

#include <optional>

struct CUiHost::PendingAsk {
    int code;
    uint32_t flags;
    const std::vector<MessageArg>& args;
    std::optional<int> answer;
};

CUiHost::CUiHost() = default;

CUiHost::~CUiHost()
{
    // A QPointer turns null once its window is destroyed, for example along with its parent, so a
    // window already gone is not deleted a second time.
    for (auto& [state, view] : m_views) {
        if (!view.isNull())
            delete view.data();
    }
}

template <class F>
void CUiHost::OnUiThread(F&& f, bool wait)
{
    // A blocking queued call to the caller's own thread would deadlock, so here the work runs at
    // once, even when wait is false.
    if (QThread::currentThread() == thread()) {
        f();
        return;
    }
    QMetaObject::invokeMethod(this, std::forward<F>(f), wait ? Qt::BlockingQueuedConnection : Qt::QueuedConnection);
}

int CUiHost::AskMessage(int code, uint32_t flags, const std::vector<MessageArg>& args)
{
    if (QThread::currentThread() == thread())
        return ShowMessage(code, flags, args);
    // A queued call lets the user-interface thread show the box while this thread waits. The
    // question and its answer pass under the host's own lock rather than through the queued
    // call's, so that the hand-over is one the thread checker can see.
    PendingAsk ask{code, flags, args, std::nullopt};
    std::unique_lock lock(m_askLock);
    m_asks.push_back(&ask);
    if (!QMetaObject::invokeMethod(this, "ServeAsks", Qt::QueuedConnection)) {
        // The lock has been held since the push, so the last entry is still this question. It must
        // leave the queue before `ask` goes off the stack.
        m_asks.pop_back();
        return kResultCancel;
    }
    // Waiting releases the lock, which lets ServeAsks take the question. The condition variable is
    // shared by all asking threads, so each one tests its own answer.
    m_askAnswered.wait(lock, [&ask] { return ask.answer.has_value(); });
    return *ask.answer;
}

void CUiHost::ServeAsks()
{
    std::unique_lock lock(m_askLock);
    while (!m_asks.empty()) {
        PendingAsk* ask = m_asks.front();
        // Taken out before the box opens: a modal box runs an event loop in which another
        // ServeAsks may start, and that one must not find this question again.
        m_asks.pop_front();
        const int code = ask->code;
        const uint32_t flags = ask->flags;
        const std::vector<MessageArg>& args = ask->args;
        // The asking thread waits and leaves its question alone until it has the answer.
        lock.unlock();
        const int answer = ShowMessage(code, flags, args);
        lock.lock();
        ask->answer = answer;
        // Waking a single thread could pick one whose question is still open. Once the lock is
        // released the asker may return and destroy its question, so `ask` is not used after this.
        m_askAnswered.notify_all();
    }
}

int CUiHost::ShowMessage(int code, uint32_t flags, const std::vector<MessageArg>& args)
{
    CMessageBoxDlg box(m_mainWindow.data());
    if (code == kRangeQuestionCode) {
        // An argument that is not there gives nullopt: with one argument, text(0) is its text and
        // text(1) is empty.
        auto text = [&args](size_t i) {
            return i < args.size() ? std::optional<std::string>(MessageArgText(args[i])) : std::nullopt;
        };
        box.SetRangeQuestion(text(0), text(1));
    } else {
        box.SetMessageByCode(code, flags, args);
    }
    return box.DoModal();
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

// Gives null both for a state without an entry and for one whose window has since been destroyed.
CProgressLogView* CUiHost::ViewOf(const CProgressLogState* state) const
{
    const auto it = m_views.find(state);
    return it == m_views.end() ? nullptr : it->second.data();
}
