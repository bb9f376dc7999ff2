#include "common/ui/UiHost.h"

#include "common/ui/MessageBoxDlg.h"
#include "common/ui/ProgressLogView.h"
#include "common/QtText.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QThread>

#include <optional>

struct CUiHost::PendingJob {
    std::function<void()> run;
    bool done = false;
};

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
    // Every job is handed over under the host's own lock rather than inside a queued call, so
    // that the hand-over is one the thread checker can see (Qt's own locks are invisible to it).
    auto job = std::make_shared<PendingJob>();
    job->run = std::forward<F>(f);
    std::unique_lock lock(m_jobLock);
    m_jobs.push_back(job);
    if (!QMetaObject::invokeMethod(this, "ServeJobs", Qt::QueuedConnection)) {
        m_jobs.pop_back();
        return;
    }
    if (wait)
        m_jobDone.wait(lock, [&job] { return job->done; });
}

void CUiHost::ServeJobs()
{
    std::unique_lock lock(m_jobLock);
    while (!m_jobs.empty()) {
        const std::shared_ptr<PendingJob> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        lock.unlock();
        job->run();
        lock.lock();
        job->done = true;
        m_jobDone.notify_all();
    }
}

int CUiHost::AskMessage(int code, uint32_t flags, const std::vector<MessageArg>& args)
{
    int answer = kResultCancel;
    OnUiThread([&] { answer = ShowMessage(code, flags, args); }, true);
    return answer;
}

int CUiHost::AskQuestion(const MessageBoxContent& content)
{
    int answer = kResultCancel;
    OnUiThread(
        [&] {
            CMessageBoxDlg box(m_mainWindow.data());
            box.SetContent(content);
            answer = box.DoModal();
        },
        true);
    return answer;
}

int CUiHost::ShowMessage(int code, uint32_t flags, const std::vector<MessageArg>& args)
{
    CMessageBoxDlg box(m_mainWindow.data());
    if (code == kRangeQuestionCode) {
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

CProgressLogView* CUiHost::ViewOf(const CProgressLogState* state) const
{
    const auto it = m_views.find(state);
    return it == m_views.end() ? nullptr : it->second.data();
}
