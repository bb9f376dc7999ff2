/*
 * Queues functions under one lock and runs them in order on the thread this object lives in, while
 * each caller sleeps until its own job is marked done.
 */
#include "common/ui/UiThreadCalls.h"

#include <QThread>

CUiThreadCalls::CUiThreadCalls() = default;
CUiThreadCalls::~CUiThreadCalls() = default;

bool CUiThreadCalls::Run(std::function<void()> f)
{
    if (QThread::currentThread() == thread()) {
        f();
        return true;
    }
    auto job = std::make_shared<Job>();
    job->run = std::move(f);
    std::unique_lock lock(m_lock);
    m_jobs.push_back(job);
    if (!QMetaObject::invokeMethod(this, "Serve", Qt::QueuedConnection)) {
        m_jobs.pop_back();
        return false;
    }
    m_done.wait(lock, [&job] { return job->done; });
    return true;
}

void CUiThreadCalls::Serve()
{
    std::unique_lock lock(m_lock);
    while (!m_jobs.empty()) {
        const std::shared_ptr<Job> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        // Unlocked while the job runs, since its own event loop may enter Serve again.
        lock.unlock();
        job->run();
        lock.lock();
        job->done = true;
        m_done.notify_all();
    }
}
