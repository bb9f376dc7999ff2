#pragma once
// The progress and log window of long device operations: a title and sub-title, two progress
// bars, numbered time-stamped log lines, an error list, a cancel flag and the buttons Stop
// operation, Save Log and Close Window.
//
// The operation that owns this object (on the user-interface thread or the communication worker
// thread) writes it; the window itself is a view on the user-interface thread that the host shows
// on Create() and that reads the shared state. Until Create() there is no window, and every call
// that touches the window does nothing.

#include "common/ProgressLogState.h"
#include "common/TextLines.h"

#include <QString>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QIODevice;

// Operation codes of SetOperation (1 to 45).
namespace ProgressOperation {
inline constexpr int kReadingMenu = 1;
inline constexpr int kReadingData = 2;
inline constexpr int kWaitingBootPermission = 13;
inline constexpr int kReadingNewEvents = 14;
inline constexpr int kReadingFile = 16;
inline constexpr int kConnecting = 19;
inline constexpr int kLast = 45;
} // namespace ProgressOperation

// Status codes of AddStatusLine.
namespace ProgressStatus {
inline constexpr int kCommError = 1;
inline constexpr int kOk = 2;
inline constexpr int kError = 3;
inline constexpr int kCancelled = 4;
inline constexpr int kReady = 5;
inline constexpr int kSeparator = 6;
} // namespace ProgressStatus

class CProgressLogDlg {
public:
    CProgressLogDlg();
    ~CProgressLogDlg();
    CProgressLogDlg(const CProgressLogDlg&) = delete;
    CProgressLogDlg& operator=(const CProgressLogDlg&) = delete;

    // Creates the window: line count and cancel flag reset, Stop disabled. Result 1.
    int Create();
    bool IsCreated() const { return m_state->created.load(); }
    // Takes the window down from code; the object stays and may be created again.
    void DestroyWindow();

    void SetLanguage(int language);
    int GetLanguage() const;

    // Caption, titles and button texts of an operation code; `text` (UTF-8, a device or file
    // name) is appended to the caption after a blank.
    void SetOperation(int code, std::string_view text = {});

    void SetRange(int low, int high);
    void SetPos(int pos);
    void StepIt();
    void SetSubRange(int low, int high);
    void SetSubPos(int pos);
    void StepSub();
    void SetStep(int step);

    // Empties the log, the counters and the error list; the date becomes the first line.
    void ClearLog();
    // Adds a UTF-8 text as log lines unless its first line repeats the last line shown.
    void AddLine(std::string_view utf8, bool highlight = false);
    // Adds a UTF-16 text as log lines, without the repeat test.
    void AddLineW(std::u16string_view text);
    void AddStatusLine(int code);

    bool IsCancelled() const { return m_state->cancelled.load(); }
    void ClearCancel() { m_state->cancelled.store(false); }

    void EnableStop(bool on);
    // Enabling first adds the error summary (when there are errors) and enables Save Log when
    // lines were added since the last clearing.
    void EnableClose(bool on);

    void CountError();
    int GetErrorCount() const;
    // Adds an error text unless the list already holds it, also as part of a longer one.
    void AddError(std::string_view utf8);
    void AddErrorSummary();

    // While set, a port waiting for a long reply shows the waiting time on the lower bar.
    void SetWaitDisplay(bool on) { m_state->waitDisplay.store(on); }
    bool IsWaitDisplay() const { return m_state->waitDisplay.load(); }

    // Appends every log line since the last clearing as UTF-8 with CR LF.
    bool WriteLog(QIODevice& file) const { return m_state->WriteLog(file); }
    // Saves the log, replacing the file only once the new one is complete.
    bool SaveLog(const QString& path) { return m_state->SaveLog(path); }

    // What the view shows.
    const std::shared_ptr<CProgressLogState>& State() const { return m_state; }

    static QString BuiltInTitle(int code, int language);
    static std::vector<std::string> StatusTexts(int code, int language);

private:
    template <class F>
    void UpdateWindow(F&& change);
    void AddLines(std::u16string_view text, bool highlight);

    std::shared_ptr<CProgressLogState> m_state;
    CTextLines m_errors;  // one distinct error text per line; used by the owning thread
};
