#pragma once
// What a progress window shows, shared between the operation that writes it (on any thread) and
// the view that shows it on the user-interface thread. Either side may go first: the operation's
// CProgressLogDlg and the view each hold the state, so neither outlives what it reads.

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class QIODevice;

class CProgressLogState {
public:
    enum Button { kStopButton = 0, kSaveButton = 1, kCloseButton = 2 };

    struct Bar {
        int low = 0;
        int high = 100;
        int pos = 0;
        int step = 10;
    };

    struct LogEntry {
        QString text;
        bool highlight = false;
    };

    // Everything but the log lines.
    struct Window {
        QString caption = "Serial Communication";
        QString title;
        QString subTitle;
        QString buttonTexts[3] = {"Stop operation", "Save Log", "Close Window"};
        bool buttonEnabled[3] = {false, false, false};
        Bar upper;
        Bar lower;
        uint64_t logGeneration = 0;  // changes whenever the log is cleared
    };

    struct Data {
        Window window;
        std::vector<LogEntry> log;
        int language = 0;
        int lineCount = 0;   // numbered lines since the last clearing
        int errorCount = 0;
    };

    // Runs `f` on the data under the lock and returns its result.
    template <class F>
    auto With(F&& f)
    {
        std::lock_guard lock(m_mutex);
        return f(m_data);
    }
    template <class F>
    auto With(F&& f) const
    {
        std::lock_guard lock(m_mutex);
        return f(m_data);
    }

    // Tells the view that something changed (call without holding the lock). The listener must
    // not call back into the state.
    void Notify() const;
    // The listener of `owner` (a view) replaces any other; ClearListener takes it away only while
    // it is still that owner's, so that a window on its way out leaves its successor listening.
    void SetListener(const void* owner, std::function<void()> listener);
    void ClearListener(const void* owner);

    Window WindowState() const;
    std::vector<LogEntry> LogLines(size_t from) const;
    // Every log line since the last clearing as UTF-8 with CR LF.
    bool WriteLog(QIODevice& file) const;
    // Saves the log, replacing the file only once the new one is complete; Save Log is then
    // disabled. A file that cannot be made is left as it was.
    bool SaveLog(const QString& path);

    // The window's buttons.
    void PressStop() { cancelled.store(true); }
    void PressClose();
    void LogSaved();

    std::atomic<bool> created{false};
    std::atomic<bool> cancelled{false};
    std::atomic<bool> waitDisplay{false};

private:
    mutable std::mutex m_mutex;
    Data m_data;
    // Held while the listener runs, so that once SetListener returns no thread is inside the
    // old listener any more.
    mutable std::mutex m_listenerMutex;
    const void* m_listenerOwner = nullptr;
    std::function<void()> m_listener;
};
