/*
 * Keeps the text of a command terminal and exchanges lines with the device behind a port. Edits
 * and history picks put a line into m_pending, and the poll timer's tick does the talking: it
 * shows the banner first, then sends the pending line, otherwise reads output, and refreshes the
 * title when nothing came. m_inputStart divides m_text into what has been shown and what the user
 * is typing; ShowText moves it to the end. Port waits run the event loop, so handlers can be
 * called during a tick. Attach a port before Open, or the first tick finds none and ends the
 * session.
 */
#include "comm/TerminalSession.h"

#include "comm/ComPort.h"
#include "common/QtText.h"
#include "platform/Clock.h"

#include <QDateTime>
#include <QTimer>

#include <cstring>

namespace {

const QString kTitleWhileIdentifying = QStringLiteral("IDENTIFING THE DEVICE. PLEASE WAIT...");
const QString kPortOpened = QStringLiteral("(port opened)\r\n");
const QString kClearCommand = QStringLiteral("cls");
// Must not be empty: the poll tick takes empty text for a new session and would show the banner
// again after cls.
const QString kClearedText = QStringLiteral("> ");
const QString kLocalRateCommand = QStringLiteral("S LOCALPORTBITRATE=");

// The length of the complete UTF-8 characters at the start of `bytes`.
size_t CompleteUtf8Length(std::string_view bytes)
{
    // Looks back over at most four bytes for the one that begins the last character. For "a"
    // followed by C3 it finds C3, which needs two bytes and has one, so the result is 1 and C3
    // waits. Four trail bytes in a row cannot be valid, so everything is passed on.
    size_t lead = bytes.size();
    for (size_t back = 0; back < 4 && lead > 0; ++back) {
        const auto byte = static_cast<unsigned char>(bytes[lead - 1]);
        if ((byte & 0xC0) != 0x80) {
            --lead;
            const size_t need = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
            return bytes.size() - lead >= need ? bytes.size() : lead;
        }
        --lead;
    }
    return bytes.size();
}

int32_t RateIn(const QString& command)
{
    const QString digits = command.mid(kLocalRateCommand.size()).trimmed();
    qsizetype end = 0;
    while (end < digits.size() && digits[end].isDigit() && end < 9)
        ++end;
    return digits.left(end).toInt();
}

} // namespace

CTerminalSession::CTerminalSession(QObject* parent) : QObject(parent)
{
    m_pollTimer = new QTimer(this);
    m_idleTimer = new QTimer(this);
    connect(m_pollTimer, &QTimer::timeout, this, &CTerminalSession::OnPollTimer);
    connect(m_idleTimer, &QTimer::timeout, this, &CTerminalSession::OnIdleTimer);
}

CTerminalSession::~CTerminalSession()
{
    Close();
}

void CTerminalSession::Attach(CComPort* port, bool identify)
{
    m_port = port;
    m_identify = identify;
    if (identify && port != nullptr)
        port->DetectLegacyCharset(nullptr);
}

void CTerminalSession::Notify(const std::function<void()>& callback) const
{
    if (callback)
        callback();
}

void CTerminalSession::Open()
{
    m_inputStart = 0;
    m_history = {kClearCommand};
    Notify(m_view.historyChanged);
    m_pollTimer->start(kPollMs);
    m_idleTimer->start(kIdleMs);
    SetTitle(kTitleWhileIdentifying);
}

void CTerminalSession::Close()
{
    m_closing = true;
    StopTimers();
}

void CTerminalSession::StopTimers()
{
    m_pollTimer->stop();
    m_idleTimer->stop();
}

void CTerminalSession::SetTitle(const QString& title)
{
    m_title = title;
    Notify(m_view.titleChanged);
}

void CTerminalSession::ShowText()
{
    m_inputStart = m_text.size();
    Notify(m_view.textChanged);
}

// --- Typing -----------------------------------------------------------------------------------

void CTerminalSession::OnEditChange(const QString& text, qsizetype caret)
{
    if (IsClosingOrHidden())
        return;
    m_pollTimer->stop();
    if (text != m_text) {
        m_text = text;
        // Deleting into the shown output pulls the start back with it: with a start of 120 and 100
        // characters left it becomes 100, which keeps the cut below in range.
        m_inputStart = std::min(m_inputStart, m_text.size());
    }
    if (m_text.endsWith(QStringLiteral("\r\n"))) {
        // With "> g IP" and a line end in the text and a start of 2, the line is "g IP". If
        // several lines were pasted, the first alone is sent.
        QString line = m_text.mid(m_inputStart);
        line.truncate(line.indexOf(u'\r') >= 0 ? line.indexOf(u'\r') : line.size());
        m_pending = line.left(kMaxPendingLine);
        m_pollTimer->start(0);
        return;
    }
    if (caret < m_inputStart)
        Notify(m_view.caretToEnd);
    m_pollTimer->start(kTypingPauseMs);
}

bool CTerminalSession::SelectHistory(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_history.size() || IsClosingOrHidden())
        return false;
    m_pending = m_history[static_cast<size_t>(index)].left(kMaxPendingLine);
    if (!m_inTick)
        m_pollTimer->start(0);
    return true;
}

void CTerminalSession::RecallLastCommand()
{
    if (m_lastCommand.isEmpty() || m_pending == m_lastCommand)
        return;
    m_pending = m_lastCommand;
}

void CTerminalSession::AddToHistory(const QString& line)
{
    // A line that begins an existing entry is left out: after "g SerNo", "g Ser" is not added,
    // though the reverse order keeps both. An empty line would match the first entry.
    for (const QString& entry : m_history)
        if (entry.startsWith(line))
            return;
    m_history.push_back(line);
    Notify(m_view.historyChanged);
}

// --- The timers -------------------------------------------------------------------------------

void CTerminalSession::OnIdleTimer()
{
    m_titleRefresh = true;
}

void CTerminalSession::OnPollTimer()
{
    // The port's waits pump the event loop: a tick never runs inside another.
    if (m_inTick)
        return;
    if (IsClosingOrHidden()) {
        StopTimers();
        return;
    }
    m_pollTimer->stop();
    m_inTick = true;
    if (m_port == nullptr || m_port->IsCancelled() || !m_port->IsOpen()) {
        m_inTick = false;
        StopTimers();
        Notify(m_view.ended);
        return;
    }
    if (m_text.isEmpty()) {
        UpdateTitle();
        m_text = m_identify ? ShowBanner() : kPortOpened;
        ShowText();
        if (m_identify)
            SendLine(QString());
        Notify(m_view.caretToEnd);
    } else if (m_pending.has_value()) {
        const QString line = *m_pending;
        if (line == kClearCommand) {
            m_text = kClearedText;
            ShowText();
        } else {
            // Restarted before the line goes out, so that a restart message in its reply still
            // brings the title refresh forward.
            m_idleTimer->start(kIdleMs);
            SendLine(line);
            const QString upper = line.toUpper();
            if (upper.contains(QStringLiteral("PWD")) || upper.contains(QStringLiteral("LOGOUT")))
                m_titleRefresh = true;
            if (!line.isEmpty())
                AddToHistory(line);
        }
        m_lastCommand = line;
        m_pending.reset();
    } else if (!ReadOutput(false) && m_titleRefresh) {
        // Reached only on a tick that brought no output, so the title's own questions do not cut
        // into a reply still arriving.
        UpdateTitle();
        m_idleTimer->start(kIdleMs);
    }
    m_inTick = false;
    // Typing during the tick has set the timer its own way.
    if (!IsClosingOrHidden() && !m_pollTimer->isActive())
        m_pollTimer->start(kPollMs);
}

// --- Talking to the device --------------------------------------------------------------------

void CTerminalSession::SendCommandLine(const std::string& line)
{
    // In SPA-bus mode the line only goes out in the bus framing; the reply is read as output.
    if (m_port->IsSpaBusMode())
        m_port->Transact(line, nullptr, std::nullopt, false, nullptr);
    else
        m_port->WriteCommand(line);
}

void CTerminalSession::SendLine(const QString& line)
{
    if (m_port == nullptr)
        return;
    ReadOutput(false);
    m_lastSent = QStringToUtf8(line);
    SendCommandLine(m_lastSent);

    const QString upper = line.toUpper();
    if (upper.startsWith(kLocalRateCommand)) {
        // The command has gone out at the old rate; the port follows, and the empty line then
        // draws a prompt at the new one. Switching before the send would garble the command.
        m_port->SetBaudRate(RateIn(line));
        UpdateTitle();
        SendCommandLine(std::string());
    }
    const bool rawRecords = m_port->IsLegacyCharset() &&
                            (upper == QStringLiteral("G RECINFO") || upper == QStringLiteral("G RECSET"));
    if (rawRecords)
        m_port->SetLegacyCharset(false);
    // Equal means the line was not typed but came from the history or the banner, so it is not in
    // the text yet. A typed line already stands there, after m_inputStart.
    if (m_inputStart == m_text.size())
        m_text += line + QStringLiteral("\r\n");
    // ReadOutput gets to ShowText when it adds something. Without a reply it must be called here,
    // or the sent line would still count as input and go out again with the next Enter.
    if (!ReadOutput(true))
        ShowText();
    if (rawRecords)
        m_port->SetLegacyCharset(true);
}

QString CTerminalSession::TakeChunk(std::string_view bytes)
{
    // A character can be split between two reads: if one ends with C2 and the next begins with B0,
    // C2 is kept in m_partialChar and both are decoded together as one degree sign.
    m_partialChar.append(bytes);
    const size_t complete = CompleteUtf8Length(m_partialChar);
    const QString text = Utf8ToQString(std::string_view(m_partialChar).substr(0, complete));
    m_partialChar.erase(0, complete);
    return text;
}

// Works in two stages. After a command, lines are read until its echo turns up, and then raw
// chunks, which also bring a prompt that has no line end. In SPA-bus mode only the line stage
// runs. Returns whether any text was added.
bool CTerminalSession::ReadOutput(bool afterCommand)
{
    if (m_port == nullptr)
        return false;
    const bool spaBus = m_port->IsSpaBusMode();
    QString collected;
    bool anything = false;
    qsizetype taken = 0;   // of the output buffer in this read
    // Counts the whole read, not just what is still unflushed, so a device that sends without
    // pause cannot hold the tick; the rest waits for the next one.
    const auto roomLeft = [&] { return taken + static_cast<qsizetype>(kReadChunk) < kOutputLimit; };
    const auto collect = [&](const QString& text) {
        collected += text;
        taken += text.size();
    };
    const auto flush = [&] {
        if (collected.isEmpty())
            return;
        anything = true;
        AppendText(collected);
        collected.clear();
    };

    if (spaBus || (afterCommand && !m_lastSent.empty())) {
        char line[kReadChunk];
        while (!IsClosingOrHidden() && roomLeft()) {
            const int length = m_port->ReadLine(line, sizeof line, nullptr);
            if (length <= 0)
                break;
            const std::string_view text(line, static_cast<size_t>(length));
            // The echo is dropped because m_text already holds the line. Clearing m_lastSent lets
            // a later identical line through as output.
            if (!m_lastSent.empty() && text == m_lastSent) {
                m_lastSent.clear();
                if (spaBus)
                    continue;
                m_port->WaitForData();
                break;
            }
            collect(Utf8ToQString(text) + QStringLiteral("\r\n"));
        }
    } else if (afterCommand && m_text.endsWith(QStringLiteral("\r\n"))) {
        // The prompt of an empty line brings its own line end.
        m_port->WaitForData();
        m_text.chop(2);
    }

    if (!spaBus) {
        bool promptSeen = false;
        QChar previous;
        uint32_t lastShown = platform::TickCount();
        char chunk[kReadChunk + 1];
        while (!IsClosingOrHidden() && roomLeft()) {
            // After a command, silence does not end the read until a prompt has been seen or
            // WaitForData gives up. A plain poll leaves as soon as nothing waits.
            if (m_port->BytesWaiting() <= 0) {
                if (afterCommand && !promptSeen && m_port->WaitForData())
                    continue;
                break;
            }
            if (!m_port->ReadUntilQuiet(chunk, sizeof chunk, kChunkFirstByteMs, kChunkGapMs))
                break;
            const std::string_view bytes(chunk, std::strlen(chunk));
            if (bytes.find("WARM START") != std::string_view::npos || bytes.find("COLD START") != std::string_view::npos)
                m_idleTimer->start(kRestartRefreshMs);
            const QString text = TakeChunk(bytes);
            // The last character of the previous chunk is put in front, so a prompt split into ">"
            // and " " is still found.
            promptSeen = promptSeen || (QString(previous) + text).contains(QStringLiteral("> "));
            if (!text.isEmpty())
                previous = text.back();
            collect(text);
            if (platform::TicksElapsed(lastShown, kShowEveryMs) && m_port->BytesWaiting() > 0) {
                flush();
                lastShown = platform::TickCount();
            }
        }
    }
    flush();
    return anything;
}

void CTerminalSession::AppendText(const QString& text)
{
    m_text += text;
    if (m_text.size() > kMaxTextLength) {
        m_text = m_text.right(kMaxTextLength);
        const qsizetype lineFeed = m_text.indexOf(u'\n');
        if (lineFeed >= 0)
            m_text.remove(0, lineFeed + 1);
    }
    qsizetype lines = 1 + m_text.count(u'\r');
    qsizetype cut = 0;
    // Lines are counted by carriage returns and cut after line feeds. If kMaxLines were 2, the
    // lines "a", "b" and "c" would count 3, the cut would land at 3, behind "a" and its line end,
    // and two lines would stay.
    while (lines > kMaxLines) {
        const qsizetype lineFeed = m_text.indexOf(u'\n', cut);
        if (lineFeed < 0)
            break;
        lines -= QStringView(m_text).mid(cut, lineFeed + 1 - cut).count(u'\r');
        cut = lineFeed + 1;
    }
    m_text.remove(0, cut);
    ShowText();
}

// --- Title and banner -------------------------------------------------------------------------

std::string CTerminalSession::ReadItem(const char* name)
{
    std::string value;
    m_port->GetItem(name, value, kTitleItemSize, nullptr);
    return value;
}

std::string CTerminalSession::CommandValue(const char* command)
{
    std::u16string reply;
    const int result = m_port->Command(command, &reply, kStandardPrompt, false, nullptr);
    return result == kTransactDone || result == kTransactRetried ? Utf16ToUtf8(reply) : std::string();
}

QString CTerminalSession::PortDescription() const
{
    std::string name;
    m_port->GetPortName(name);
    QString description = Utf8ToQString(name);
    if (m_port->GetPortType() == kPortTypeNetwork) {
        description += u':' + Utf8ToQString(m_port->Settings().networkPort);
    } else if (const int32_t rate = m_port->GetBaudRate(); rate > 0) {
        description += QStringLiteral("/%1 bps").arg(rate);
    }
    if (m_port->IsSpaBusMode())
        description += QStringLiteral("/SPABUS:%1").arg(m_port->SpaAddress());
    return description;
}

void CTerminalSession::UpdateTitle()
{
    // Cleared before the reads below, because they can run the event loop: a request raised
    // meanwhile stays for a later tick.
    m_titleRefresh = false;
    if (m_port == nullptr)
        return;
    QString title;
    if (m_identify) {
        const QString type = Utf8ToQString(ReadItem("DeviceType"));
        const QString name = Utf8ToQString(ReadItem("DeviceName"));
        const QString level = Utf8ToQString(ReadItem("AccessLevel"));
        title = QStringLiteral("%1 Terminal - %2 %3 (%4)").arg(PortDescription(), type, name, level);
    } else {
        title = PortDescription() + QStringLiteral(" Terminal");
    }
    title += m_port->IsLegacyCharset() ? QStringLiteral(" UTF8 conversion") : QStringLiteral(" UTF8");
    SetTitle(title);
}

QString CTerminalSession::ShowBanner()
{
    if (m_port == nullptr)
        return {};
    // The order is tied to the banner text: value 0 fills %2 and value 6 fills %8, as %1 is the
    // time stamp.
    const char* const commands[] = {"g DeviceType", "g MainLocation", "g SubLocation", "g SerNo",
                                    "g PrgVersion", "g Protocol",     "g IP"};
    QString values[7];
    for (size_t i = 0; i < std::size(commands); ++i)
        values[i] = Utf8ToQString(CommandValue(commands[i]));
    const QDateTime now = QDateTime::currentDateTime();
    const QString stamp = QString::asprintf("%d.%d.%d %02d:%02d:%02d", now.date().day(), now.date().month(),
                                            now.date().year(), now.time().hour(), now.time().minute(),
                                            now.time().second());
    // All values go in with one call of arg, so a % sequence inside a device's answer is not taken
    // for a placeholder.
    return QStringLiteral("%1  Get/Set terminal opened to %2\r\n\r\nMainLocation = %3\r\nSubLocation = %4\r\n"
                          "Serial = %5\r\nFirmware = %6\r\nCommunication protocol = %7\r\nEthernet IP = %8\r\n\r\n"
                          "Type \"h <enter>\" for command summary\r\n\r\n")
        .arg(stamp, values[0], values[1], values[2], values[3], values[4], values[5], values[6]);
}
