/*
 * Keeps what a progress window shows under one lock and the view's callback under another. The
 * data is read and changed through With, and Notify then runs the callback on the calling thread.
 * WindowState and LogLines hand out copies, so writing the log to a slow device blocks no thread
 * that adds lines.
 */
#include "common/ProgressLogState.h"

#include "common/QtText.h"

#include <QIODevice>
#include <QSaveFile>

void CProgressLogState::Notify() const
{
    std::lock_guard lock(m_listenerMutex);
    if (m_listener)
        m_listener();
}

void CProgressLogState::SetListener(const void* owner, std::function<void()> listener)
{
    std::lock_guard lock(m_listenerMutex);
    m_listenerOwner = owner;
    m_listener = std::move(listener);
}

void CProgressLogState::ClearListener(const void* owner)
{
    std::lock_guard lock(m_listenerMutex);
    if (m_listenerOwner != owner)
        return;
    m_listenerOwner = nullptr;
    m_listener = nullptr;
}

CProgressLogState::Window CProgressLogState::WindowState() const
{
    return With([](const Data& d) { return d.window; });
}

std::vector<CProgressLogState::LogEntry> CProgressLogState::LogLines(size_t from) const
{
    return With([from](const Data& d) {
        // Keeps begin() + from inside the vector: of 3 entries, from 1 gives the last two and from
        // 3 or more gives none.
        if (from >= d.log.size())
            return std::vector<LogEntry>{};
        return std::vector<LogEntry>(d.log.begin() + static_cast<std::ptrdiff_t>(from), d.log.end());
    });
}

bool CProgressLogState::WriteLog(QIODevice& file) const
{
    const std::vector<LogEntry> lines = LogLines(0);
    for (const LogEntry& e : lines) {
        const std::string line = QStringToUtf8(e.text) + "\r\n";
        if (file.write(line.data(), static_cast<qint64>(line.size())) != static_cast<qint64>(line.size()))
            return false;
    }
    return true;
}

void CProgressLogState::PressClose()
{
    // Closing also cancels, so an operation that polls the flag learns of it.
    cancelled.store(true);
    created.store(false);
}

void CProgressLogState::LogSaved()
{
    With([](Data& d) { d.window.buttonEnabled[kSaveButton] = false; });
    Notify();
}

bool CProgressLogState::SaveLog(const QString& path)
{
    QSaveFile file(path);
    // Leaving before commit() discards the temporary file, and Save Log stays enabled for another
    // try.
    if (!file.open(QIODevice::WriteOnly) || !WriteLog(file) || !file.commit())
        return false;
    LogSaved();
    return true;
}
