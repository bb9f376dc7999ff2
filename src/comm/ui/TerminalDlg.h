#pragma once
// An interactive command terminal on the device's text command protocol: the user types get, set
// and any other device command, sees the device's replies (without their echo) and its own output
// in one scrolling text, recalls earlier commands from a history list and may switch the local
// bit rate. The caller holds the port lock while the window is open; the window polls the port
// with timers, so the event loop stays free.
//
// The terminal text is kept with CR LF line ends, as the device sends it; the edit shows it with
// plain line feeds, and positions (the input start) count in the terminal text.

#include <QDialog>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class CComPort;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTimer;

class CTerminalDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 247;
    static constexpr int kEditId = 1000;
    static constexpr int kHistoryId = 1105;
    static constexpr int kCloseId = 1;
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

    explicit CTerminalDlg(QWidget* parent = nullptr);
    ~CTerminalDlg() override;

    void Attach(CComPort* port, bool identify);

    // Runs the terminal modally, placed over the parent window.
    int DoModal();

    // The dialog's steps, reachable for the program's tests.
    void OnInitDialog();
    void OnPollTimer();
    void OnIdleTimer();
    void OnEditChange();
    void OnSelectHistory();
    void OnCtrlR();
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
    QWidget* Control(int id) const;
    QTimer* PollTimer() const { return m_pollTimer; }
    QTimer* IdleTimer() const { return m_idleTimer; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool IsClosingOrHidden() const;
    void StopTimers();
    void PlaceOverParent();
    void Layout();
    // The terminal text into the edit, the caret to its end, which becomes the input start.
    void ShowText();
    // What the user did to the edit, into the terminal text.
    void TakeEditText();
    // The caret's place counted in the terminal text.
    qsizetype CaretPosition() const;
    void MoveCaretToEnd();
    void SendCommandLine(const std::string& line);
    void AddToHistory(const QString& line);
    // A chunk of device output as UTF-16, a character cut at its end kept for the next chunk.
    QString TakeChunk(std::string_view bytes);
    std::string ReadItem(const char* name);
    std::string CommandValue(const char* command);
    QString PortDescription() const;

    CComPort* m_port = nullptr;
    bool m_identify = false;
    QString m_text;
    QString m_shown;                    // the edit's text as last set from the terminal text
    qsizetype m_inputStart = 0;
    std::optional<QString> m_pending;
    QString m_lastCommand;
    std::string m_lastSent;             // for recognising its echo
    std::string m_partialChar;          // the start of a character the last chunk cut
    bool m_closing = false;
    bool m_titleRefresh = false;
    bool m_inTick = false;
    bool m_settingText = false;

    QPlainTextEdit* m_edit = nullptr;
    QListWidget* m_history = nullptr;
    QPushButton* m_close = nullptr;
    QTimer* m_pollTimer = nullptr;
    QTimer* m_idleTimer = nullptr;
};
