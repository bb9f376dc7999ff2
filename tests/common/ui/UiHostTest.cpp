// The host of the windowed program as the worker thread meets it at shut-down: a question asked
// from another thread is answered by the user-interface thread, unless the program is going down.

#include "common/ui/UiHost.h"

#include "platform/Clock.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

// A worker that asks one question and keeps the answer.
class Asker {
public:
    explicit Asker(IHost& host)
        : m_thread([this, &host] {
              m_asking = true;
              m_answer = host.AskMessage(13, 0, {});
              m_done = true;
          })
    {
    }
    ~Asker() { m_thread.join(); }

    void WaitUntilAsking() const
    {
        while (!m_asking)
            platform::SleepMs(1);
        platform::SleepMs(50);  // time to hand the question over
    }
    // The answer, once the worker has it within `ms`; -1 when it still waits.
    int AnswerWithin(uint32_t ms) const
    {
        const uint32_t start = platform::TickCount();
        while (!m_done && !platform::TicksElapsed(start, ms))
            platform::SleepMs(1);
        return m_done ? m_answer.load() : -1;
    }

private:
    std::atomic<bool> m_asking{false};
    std::atomic<bool> m_done{false};
    std::atomic<int> m_answer{0};
    std::thread m_thread;
};

} // namespace

// The user-interface thread does not pump here, as when it waits for the worker at shut-down: a
// pending question used to wait for ever.
TEST(UiHostThreads, ShutDownAnswersPendingQuestionsWithCancel)
{
    CUiHost host;
    {
        Asker worker(host);
        worker.WaitUntilAsking();
        host.Shutdown();
        EXPECT_EQ(worker.AnswerWithin(10000), kResultCancel);
    }
    // Later questions are not shown at all.
    Asker late(host);
    EXPECT_EQ(late.AnswerWithin(10000), kResultCancel);
    QCoreApplication::processEvents();  // nothing is left to show
}

TEST(UiHostThreads, AHostGoingAwayReleasesTheWorker)
{
    auto host = std::make_unique<CUiHost>();
    Asker worker(*host);
    worker.WaitUntilAsking();
    host.reset();
    EXPECT_EQ(worker.AnswerWithin(10000), kResultCancel);
}
