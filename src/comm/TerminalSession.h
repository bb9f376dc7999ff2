#pragma once
// An interactive command terminal on the device's text command protocol: the user types get, set
// and any other device command, sees the device's replies (without their echo) and its own output
// in one scrolling text, recalls earlier commands from a history list and may switch the local
// bit rate. The caller holds the port lock while the terminal is open; the session polls the port
// with timers, so the event loop stays free.
//
// The terminal text is kept with CR LF line ends, as the device sends it, and every position (the
// input start, the caret) counts in it. A window shows the text, the title and the history and
// hands the user's typing in; the session tells it through the view callbacks what changed.

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CComPort;
class QTimer;

class CTerminalSession : public QObject {
    Q_OBJECT
public:
    static constexpr int kPollMs = 100;
    static constexpr int kTypingPauseMs = 5000;
    static constexpr int kIdleMs = 1500000;
    static constexpr int kRestartRefreshMs = 10000;
    static constexpr qsizetype kMaxTextLength = 20000;
    static constexpr qsizetype kMaxLines = 1024;
    static constexpr qsizetype kMaxPendingLine = 399;
    // UTF-16 units one read collects: 61536 bytes.
    static constexpr qsizetype kOutputLimit = 61536 / 2;
    static constexpr size_t kReadChunk = 500;
    static constexpr uint32_t kChunkFirstByteMs = 100;
    static constexpr uint32_t kChunkGapMs = 50;
    static constexpr uint32_t kShowEveryMs = 200;
    static constexpr size_t kTitleItemSize = 219;

    // What the window does when the session changes.
    struct View {
        std::function<void()> textChanged;     // show the terminal text, the caret at its end
        std::function<void()> caretToEnd;
        std::function<void()> titleChanged;
        std::function<void()> historyChanged;
        std::function<void()> ended;           // the port is gone: end the window as with OK
    };

    explicit CTerminalSession(QObject* parent = nullptr);
    ~CTerminalSession() override;

    void Attach(CComPort* port, bool identify);
    void SetView(View view) { m_view = std::move(view); }

    // The window opens: the history gets "cls", the timers start, the title asks to wait.
    void Open();
    // Whether the window is visible; hidden, the session neither polls nor takes typing.
    void SetShown(bool shown) { m_shown = shown; }
    // The window is being destroyed.
    void Close();

    // The user changed the text: all of it as it stands now, with the caret's place in it.
    void OnEditChange(const QString& text, qsizetype caret);
    // The user picked history entry `index`: it is sent at the next tick, which comes at once.
    // False when the session takes no input now.
    bool SelectHistory(int index);
    // Ctrl+R: the last command is sent again.
    void RecallLastCommand();

    void OnPollTimer();
    void OnIdleTimer();
    void SendLine(const QString& line);
    // Device output into the terminal text; true when anything came.
    bool ReadOutput(bool afterCommand);
    void AppendText(const QString& text);
    void UpdateTitle();
    QString ShowBanner();

    const QString& TerminalText() const { return m_text; }
    qsizetype InputStart() const { return m_inputStart; }
    const std::optional<QString>& PendingLine() const { return m_pending; }
    bool TitleRefreshWanted() const { return m_titleRefresh; }
    const QString& Title() const { return m_title; }
    const std::vector<QString>& History() const { return m_history; }
    QTimer* PollTimer() const { return m_pollTimer; }
    QTimer* IdleTimer() const { return m_idleTimer; }

private:
    bool IsClosingOrHidden() const { return m_closing || !m_shown; }
    void StopTimers();
    // The terminal text to the window; its end becomes the input start.
    void ShowText();
    void Notify(const std::function<void()>& callback) const;
    void SetTitle(const QString& title);
    void SendCommandLine(const std::string& line);
    void AddToHistory(const QString& line);
    // A chunk of device output as UTF-16, a character cut at its end kept for the next chunk.
    QString TakeChunk(std::string_view bytes);
    std::string ReadItem(const char* name);
    std::string CommandValue(const char* command);
    QString PortDescription() const;

    CComPort* m_port = nullptr;
    bool m_identify = false;
    View m_view;
    QString m_text;
    qsizetype m_inputStart = 0;
    std::optional<QString> m_pending;
    QString m_lastCommand;
    std::string m_lastSent;             // for recognising its echo
    std::string m_partialChar;          // the start of a character the last chunk cut
    QString m_title;
    std::vector<QString> m_history;
    bool m_shown = false;
    bool m_closing = false;
    bool m_titleRefresh = false;
    bool m_inTick = false;

    QTimer* m_pollTimer = nullptr;
    QTimer* m_idleTimer = nullptr;
};
