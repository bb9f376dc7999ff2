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
    // Dropped: taken off the queue at shut-down without running.
    enum class Stage { Queued, Running, Done, Dropped } stage = Stage::Queued;
};

CUiHost::CUiHost()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &CUiHost::Shutdown);
}

CUiHost::~CUiHost()
{
    Shutdown();
    {
        // The workers that waited leave the host's lock before the lock goes.
        std::unique_lock lock(m_jobLock);
        m_jobDone.wait(lock, [this] { return m_waiters == 0; });
    }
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
    using Stage = PendingJob::Stage;
    auto job = std::make_shared<PendingJob>();
    job->run = std::forward<F>(f);
    std::unique_lock lock(m_jobLock);
    if (m_shutDown)
        return;
    m_jobs.push_back(job);
    if (!QMetaObject::invokeMethod(this, "ServeJobs", Qt::QueuedConnection)) {
        m_jobs.pop_back();
        return;
    }
    // A dropped job never runs, so whatever it would have written stays as the caller set it.
    if (!wait)
        return;
    ++m_waiters;
    m_jobDone.wait(lock, [&job] { return job->stage == Stage::Done || job->stage == Stage::Dropped; });
    --m_waiters;
    m_jobDone.notify_all();
}

void CUiHost::ServeJobs()
{
    using Stage = PendingJob::Stage;
    std::unique_lock lock(m_jobLock);
    while (!m_jobs.empty()) {
        const std::shared_ptr<PendingJob> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        job->stage = Stage::Running;
        lock.unlock();
        job->run();
        lock.lock();
        job->stage = Stage::Done;
        m_jobDone.notify_all();
    }
}

void CUiHost::Shutdown()
{
    std::lock_guard lock(m_jobLock);
    m_shutDown = true;
    for (const std::shared_ptr<PendingJob>& job : m_jobs)
        job->stage = PendingJob::Stage::Dropped;
    m_jobs.clear();
    m_jobDone.notify_all();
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
            // A window whose Close Window was pressed is on its way out and is not shown again.
            if (view.isNull() || view->IsClosing())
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
