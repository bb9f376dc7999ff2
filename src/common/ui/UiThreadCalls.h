#pragma once
// Runs functions on the user-interface thread for other threads, which wait until each has run.
// The hand-over passes under a lock of this object's own rather than inside Qt's blocking queued
// call, so that the thread checker sees it (Qt's own locks are invisible to it).

#include <QObject>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class CUiThreadCalls : public QObject {
    Q_OBJECT
public:
    // Create on the user-interface thread.
    CUiThreadCalls();
    ~CUiThreadCalls() override;

    // Runs `f` on the user-interface thread: at once when called there, else queued while the
    // caller waits. False when it could not be handed over (it did not run).
    bool Run(std::function<void()> f);

private:
    struct Job {
        std::function<void()> run;
        bool done = false;
    };

    Q_INVOKABLE void Serve();

    std::mutex m_lock;
    std::condition_variable m_done;
    std::deque<std::shared_ptr<Job>> m_jobs;
};
