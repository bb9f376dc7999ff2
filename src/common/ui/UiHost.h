#pragma once
// The host of the windowed program: progress windows and message boxes on the user-interface
// thread, whichever thread asks. A question from another thread is carried over by a queued call
// and the asking thread waits for the answer, Cancel once the program shuts down; the
// user-interface thread itself is never blocked.

#include "common/Host.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

class CProgressLogView;

class CUiHost : public QObject, public IHost {
    Q_OBJECT
public:
    // Create on the user-interface thread.
    CUiHost();
    ~CUiHost() override;

    void SetMainWindow(QWidget* mainWindow) { m_mainWindow = mainWindow; }

    // The program is going down (the application is about to quit, or the host goes): questions
    // still waiting for the user-interface thread are answered Cancel, and later ones at once,
    // since that thread may now wait for their threads without pumping. User-interface thread.
    void Shutdown();

    int AskMessage(int code, uint32_t flags, const std::vector<MessageArg>& args) override;
    int AskQuestion(const MessageBoxContent& content) override;
    void ShowSystemMessage(const std::string& text, const std::string& caption, SystemIcon icon) override;
    void ShowProgressWindow(const std::shared_ptr<CProgressLogState>& state) override;
    void CloseProgressWindow(const std::shared_ptr<CProgressLogState>& state) override;

    // The window showing a state, if any (user-interface thread).
    CProgressLogView* ViewOf(const CProgressLogState* state) const;

private:
    struct PendingJob;

    // Runs `f` on the user-interface thread: directly there, else queued, waiting when `wait`
    // (a job that cannot be queued is dropped).
    template <class F>
    void OnUiThread(F&& f, bool wait);

    // The catalog's box, run on the user-interface thread.
    int ShowMessage(int code, uint32_t flags, const std::vector<MessageArg>& args);
    // Runs the jobs that other threads handed over (user-interface thread).
    Q_INVOKABLE void ServeJobs();

    QPointer<QWidget> m_mainWindow;
    std::map<const CProgressLogState*, QPointer<CProgressLogView>> m_views;
    // Jobs of other threads and their completion pass under this lock.
    std::mutex m_jobLock;
    std::condition_variable m_jobDone;
    std::deque<std::shared_ptr<PendingJob>> m_jobs;
    bool m_shutDown = false;
    int m_waiters = 0;  // threads waiting for a job of theirs
};
