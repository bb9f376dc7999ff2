#pragma once
// For fuzz targets that run an operation with a progress window: presses Stop on the window once
// a stretch of real time has passed, unless the operation ended before, so that waits and endless
// loops of any input end.

#include "common/ProgressLogDlg.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class CFuzzWatchdog {
public:
    CFuzzWatchdog(CProgressLogDlg& window, std::chrono::milliseconds realTime)
        : m_thread([this, &window, realTime] {
              std::unique_lock lock(m_mutex);
              if (!m_done.wait_for(lock, realTime, [this] { return m_finished; }))
                  window.State()->PressStop();
          })
    {
    }
    ~CFuzzWatchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
        m_thread.join();
    }
    CFuzzWatchdog(const CFuzzWatchdog&) = delete;
    CFuzzWatchdog& operator=(const CFuzzWatchdog&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_thread;
};
