/*
 * Reads a script file into lines and runs them in turn against a device port and some extra ports,
 * reporting to a progress window. RunScript offers a line to the statement handlers in table
 * order: a handler returns nothing when the line is not its own, otherwise whether the run goes on
 * or stops. The Run object carries what the statements of one run share, above all the last reply,
 * which the checks test, and the index of the next line, which loops change. Variables, loop
 * counters, the debug level and the extra ports belong to the runner and outlive a run.
 */
#include "comm/ScriptRunner.h"

#include "comm/AccessState.h"
#include "common/FormatText.h"
#include "common/Host.h"
#include "common/LogText.h"
#include "common/ProgramContext.h"
#include "common/ProgressLogDlg.h"
#include "common/PumpedWait.h"
#include "common/Utf8.h"

#include <QFile>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// The field widths below are kLongestText.
constexpr size_t kTextSize = CScriptRunner::kLongestText + 1;
static_assert(kTextSize == 1024, "the scan patterns carry the width 1023");

constexpr uint32_t kResetLeadMs = 1500;
constexpr uint32_t kResetTailMs = 500;
// In UTF-16 units: a longer reply gets lines of its own in the log instead of the dotted result
// line.
constexpr size_t kLongestShortReply = 16;
constexpr int kAlways = 0;

// Both texts of a pair need the same conversions in the same order, because the callers pass one
// argument list for either language. "%%%d" prints a percent sign and the number, so port 2 shows
// as "%2".
constexpr Twin kEndOfScript{"END OF SCRIPT (%d errors)", "SKRIPTI SUORITETTU LOPPUUN (%d virhettä)"};
constexpr Twin kAliveCheck{"DEVICE ALIVE CHECK", "TARKISTETAAN ETTÄ LAITE ON HENGISSÄ"};
constexpr Twin kRestarting{"RESTARTING THE DEVICE", "KÄYNNISTETÄÄN LAITE UUDELLEEN"};
constexpr Twin kWriting{"WRITING \"%s\" TO PORT %%%d", "KIRJOITETAAN \"%s\" PORTTIIN %%%d"};
constexpr Twin kReading{"READING PORT %%%d", "LUETAAN PORTTIA %%%d"};
constexpr Twin kCalibration{"OPEN CALIBRATION PASSWORD", "AVATAAN KALIBROINTI SALASANA"};
constexpr Twin kBeginLoop{"BEGIN LOOP #%d", "UUSI SILMUKKA #%d"};
constexpr Twin kEndLoop{"END OF LOOP #%d", "SILMUKKA #%d PÄÄTTYY"};
constexpr Twin kOpenPort{"OPEN PORT #%d", "AVATAAN PORTTI #%d"};
constexpr Twin kMismatch{"(Value must be %s, was %s)", "(Hyväksyttävä arvo = %s. %s ei kelpaa.)"};
constexpr Twin kWaiting{"WAITING %d ms", "ODOTETAAN %d ms"};
constexpr Twin kInside{" %.3f <= %s <= %.3f ....> OK", " %.3f <= %s <= %.3f ....> OK"};
constexpr Twin kOutside{"(%s is illegal! Valid range = %.3f...%.3f)", "(%s ei kelpaa! Arvon täytyy olla %.3f...%.3f)"};
constexpr Twin kCancelled{"SCRIPT CANCELLED", "SUORITUS KESKEYTETTY"};
constexpr Twin kReplyOk{"   ..............................................................................>>>> OK",
                        "   ..............................................................................>>>> OK"};
constexpr Twin kReplyLine{"   ..............................................................................>>>> %s",
                          "   ..............................................................................>>>> %s"};
constexpr Twin kReplyError{"   ..............................................................................>>>> ERROR",
                           "   ..............................................................................>>>> VIRHE"};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }

// A field that filled its whole width may have been cut.
bool Fits(const char* field) { return std::strlen(field) < CScriptRunner::kLongestText; }

std::string_view Trimmed(std::string_view text)
{
    // Once a first non-blank is found, the search from the end finds one too, so the length below
    // cannot wrap.
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The whole text as a number (blanks around it allowed).
std::optional<double> NumberOf(std::string_view text)
{
    text = Trimmed(text);
    // from_chars takes a minus sign but no plus sign.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Anything left over makes the text no number: " 12.5 " gives 12.5, "12.5 V" gives nothing.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The decimal digits at `at`, moving `at` past them; none when there are none or too many.
std::optional<int32_t> DigitsAt(std::string_view text, size_t& at)
{
    // With "12+3" and `at` 0 the result is 12 and `at` becomes 2. On failure `at` stays where it
    // was.
    size_t end = at;
    while (end < text.size() && IsDigit(text[end]))
        ++end;
    int32_t value = 0;
    const auto [stop, error] = std::from_chars(text.data() + at, text.data() + end, value);
    if (end == at || error != std::errc() || stop != text.data() + end)
        return std::nullopt;
    at = end;
    return value;
}

// A wait's token read as the C library's atoi would, without its overflow: 0 for no number.
int32_t LeadingInteger(std::string_view text)
{
    text = Trimmed(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    // from_chars leaves the value alone when it finds no number or one out of range, so 0 remains.
    // It stops at the first other character: "500)" gives 500 and "250.000)" gives 250.
    int32_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

} // namespace

// Lives on the stack of RunScript and is handed to each statement, so a new run starts with no
// last reply, no errors and no started loops.
struct CScriptRunner::Run {
    static constexpr size_t kNotStarted = static_cast<size_t>(-1);

    Run(CComPort& devicePort, CProgressLogDlg* progress) : port(devicePort), window(progress) { loopStart.fill(kNotStarted); }

    CComPort& port;
    CProgressLogDlg* window;
    // The password tracker of the line last written to: the port that sent a password knows what
    // of it may come back.
    const CPasswordMask* mask = &port.PasswordMask();
    bool finnish = false;
    std::u16string lastReply;
    // Counts refused commands; a failed check does not add to it.
    int errors = 0;
    // Holds the result of the latest check alone: a passed check after a failed one sets it true
    // again.
    bool check = true;  // no check has failed yet
    std::array<size_t, kLoops> loopStart{};
    // Set before the statement runs; EndLoop overwrites it to jump back.
    size_t next = 0;    // the line to run after this one

    const char* Text(const Twin& twin) const { return finnish ? twin.finnish : twin.english; }
};

// The first handler that knows a line takes it, so the order of the wait statements matters.
// WaitMs would read "(wait boot)" as a wait of 0 ms, and Expect would take "(wait '> ' 500)" for a
// check against "> ". The exact forms therefore stand before Expect, and Expect before WaitMs.
const std::array<CScriptRunner::Statement, 17> CScriptRunner::kStatements = {
    &CScriptRunner::Echo,       &CScriptRunner::Send,       &CScriptRunner::SendToPort,
    &CScriptRunner::WriteToPort, &CScriptRunner::ReadPort,  &CScriptRunner::CalibrationPassword,
    &CScriptRunner::BeginLoop,  &CScriptRunner::EndLoop,    &CScriptRunner::OpenPort,
    &CScriptRunner::WaitBoot,   &CScriptRunner::WaitPrompt, &CScriptRunner::Expect,
    &CScriptRunner::WaitMs,     &CScriptRunner::CheckLimits, &CScriptRunner::ErrorExit,
    &CScriptRunner::Set,        &CScriptRunner::Debug,
};

CScriptRunner::~CScriptRunner()
{
    // The end of a run leaves the extra ports as they are, so they are closed here.
    for (CComPort& port : m_ports)
        port.Close();
    FreeScript();
}

// --- Loading ---------------------------------------------------------------------------------

bool CScriptRunner::LoadScript(const QString& file)
{
    // The old script goes first: after a failed load there are no lines left to run.
    FreeScript();
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    std::string text;
    try {
        text.reserve(static_cast<size_t>(in.size()) + 5);
    } catch (const std::bad_alloc&) {
        IHost::Current().ShowSystemMessage("Could not allocate memory", ProgramContext::Current().programName, SystemIcon::Error);
        return false;
    }
    const QByteArray bytes = in.readAll();
    if (bytes.isEmpty())
        return false;
    text.assign(bytes.constData(), static_cast<size_t>(bytes.size()));
    // A NUL ends the script.
    text.resize(std::strlen(text.c_str()));

    // Each run of line ends is one break: empty lines vanish, except one before a leading break.
    size_t at = 0;
    // "a", two CR LF pairs and "b" give the lines "a" and "b" and one counted break. A break at
    // the very start gives an empty first line, which no statement matches.
    while (at < text.size()) {
        // The last line may have no line end; then npos is cut down to the text size.
        const size_t end = std::min(text.find_first_of("\r\n", at), text.size());
        if (end > at || m_lines.empty())
            m_lines.push_back(text.substr(at, end - at));
        if (end == text.size())
            break;
        ++m_lineBreaks;
        at = text.find_first_not_of("\r\n", end);
        if (at == std::string::npos)
            break;
    }
    return true;
}

void CScriptRunner::FreeScript()
{
    m_lines.clear();
    m_lineBreaks = 0;
}

// --- Running ---------------------------------------------------------------------------------

bool CScriptRunner::RunScript(CComPort& port, CProgressLogDlg* window)
{
    Run run{port, window};
    // Language 1 of the window selects the Finnish texts; without a window the English ones are
    // used.
    run.finnish = window != nullptr && window->GetLanguage() == 1;
    const std::string passwordItem = CAccessState::Current().PasswordItem();
    // Each port has its own password tracker, and log lines go through the tracker of the port
    // last written to, so the extra ports must know the password item as well.
    port.PasswordMask().AddPasswordItem(passwordItem);
    for (CComPort& extra : m_ports)
        extra.PasswordMask().AddPasswordItem(passwordItem);
    if (window != nullptr) {
        // The range comes from the line breaks in the file, not from the lines that will be run: a
        // loop's body steps the bar again on each pass.
        window->SetRange(0, static_cast<int>(m_lineBreaks));
        window->SetStep(1);
    }
    for (size_t line = 0; line < m_lines.size(); line = run.next) {
        // Must be set before the statement runs, because BeginLoop stores it and EndLoop may
        // replace it. A for statement at index 2 stores 3, and its end statement at index 5 sets
        // the next line back to 3.
        run.next = line + 1;
        if (window != nullptr)
            window->StepIt();
        const char* text = m_lines[line].c_str();
        // A line that starts with "#" is a remark; the cancel test below still applies to it.
        if (text[0] != '#') {
            // Nothing returned means that the line is not this statement's, and the next one
            // tries. A line that no statement knows is passed by without a message.
            for (const Statement statement : kStatements) {
                const std::optional<Outcome> outcome = (this->*statement)(run, text);
                if (!outcome)
                    continue;
                // The statement or HandleResult has logged whatever there is to say about the
                // stop.
                if (*outcome == Outcome::Stop)
                    return false;
                break;
            }
        }
        // Statements whose wait was cut short by a cancel may still answer GoOn; the run ends
        // here.
        if (window != nullptr && window->IsCancelled()) {
            window->AddStatusLine(ProgressStatus::kCancelled);
            return false;
        }
    }
    // Reached only after the last line: a stopped or cancelled run has returned before this.
    // Refused commands and failed checks alone do not stop a run, so true does not mean that there
    // were no errors.
    port.SendPassword();
    Log(run, kAlways, FormatText(run.Text(kEndOfScript), run.errors));
    return true;
}

std::optional<CScriptRunner::Outcome> CScriptRunner::Echo(Run& run, const char* line)
{
    std::string echo;
    // The scan ends at the closing quote, so the rest of the line is not looked at. An empty text
    // between the quotes does not match.
    if (const Field field = ScanText(line, "(echo '%1023[^']s')", echo); field != Field::Ok)
        return Refusal(field);
    Log(run, kAlways, "\"" + echo + "\"");
    return Outcome::GoOn;
}

std::optional<CScriptRunner::Outcome> CScriptRunner::Send(Run& run, const char* line)
{
    std::string command;
    if (const Field field = ScanText(line, "(send '%1023[^']s')", command); field != Field::Ok)
        return Refusal(field);
    // These are the two characters backslash and r as written in the script, not a carriage
    // return.
    if (command.starts_with("\\r"))
        return AliveCheck(run);
    // Just these three spellings restart the device; any other mix of cases is sent as an ordinary
    // command.
    if (command == "Reset" || command == "reset" || command == "RESET")
        return ResetDevice(run);
    return DeviceCommand(run, command);
}

CScriptRunner::Outcome CScriptRunner::AliveCheck(Run& run)
{
    // The reply of this check is logged but becomes neither the last reply nor rx, so a following
    // check statement still sees the reply of the command before.
    Log(run, 1, run.Text(kAliveCheck));
    std::u16string reply;
    const int result = run.port.Command("", &reply, kStandardPrompt, false, run.window);
    return HandleResult(run, result, "", reply);
}

CScriptRunner::Outcome CScriptRunner::ResetDevice(Run& run)
{
    Log(run, 1, run.Text(kRestarting));
    // A check after the restart must not pass on a reply from before it.
    run.lastReply.clear();
    // A cancel in the first wait leaves the device alone; the run then stops after this line.
    if (!Wait(run, kResetLeadMs))
        return Outcome::GoOn;
    const int result = run.port.ResetDevice(run.window);
    // A cancel in this wait needs no answer here, since RunScript tests for it after the line.
    Wait(run, kResetTailMs);
    return HandleResult(run, result, "reset", {});
}

CScriptRunner::Outcome CScriptRunner::DeviceCommand(Run& run, const std::string& text)
{
    char password[kTextSize] = {};
    // A password command with another than the default password makes the port log in first; the
    // command itself is then sent as written. The password ends at the first blank.
    if (std::sscanf(text.c_str(), "s pwd=%1023s", password) == 1 && password != CAccessState::DefaultDevicePassword())
        run.port.Login(std::string_view(password), run.window);
    return CommandOn(run, run.port, text);
}

// A command transaction with retries; the reply becomes the last reply and rx.
CScriptRunner::Outcome CScriptRunner::CommandOn(Run& run, CComPort& port, const std::string& text)
{
    // Must come before the log line: it makes this port's tracker the one that masks the command,
    // and the reply after it.
    NoteSent(run, port, text);
    Log(run, 2, text);
    std::u16string reply;
    const int result = port.Command(text, &reply, kStandardPrompt, true, run.window);
    // Stored before HandleResult, which empties the last reply again when the command was refused;
    // rx then still holds what was received.
    run.lastReply = reply;
    SetVariableW("rx", reply);
    return HandleResult(run, result, text, reply);
}

std::optional<CScriptRunner::Outcome> CScriptRunner::SendToPort(Run& run, const char* line)
{
    int number = 0;
    std::string command;
    // The number comes from the scan and not from variable substitution: in "(send %1 'x')" the
    // "%1" is port 1, while a "%1" between the quotes is the value of loop 1.
    if (const Field field = ScanText(line, "(send %%%d '%1023[^']s')", command, &number); field != Field::Ok)
        return Refusal(field);
    CComPort* port = ExtraPort(number);
    if (port == nullptr)
        return Outcome::Stop;
    return CommandOn(run, *port, command);
}

std::optional<CScriptRunner::Outcome> CScriptRunner::WriteToPort(Run& run, const char* line)
{
    int number = 0;
    std::string command;
    if (const Field field = ScanText(line, "(write %%%d '%1023[^']s')", command, &number); field != Field::Ok)
        return Refusal(field);
    CComPort* port = ExtraPort(number);
    if (port == nullptr)
        return Outcome::Stop;
    NoteSent(run, *port, command);
    // Masked before it is quoted: a set command's value runs to the end of its line.
    std::string shown = command;
    run.mask->Apply(shown);
    LogMasked(run, 2, FormatText(run.Text(kWriting), shown.c_str(), number));
    port->Purge();
    if (!port->WriteCommand(command))
        return Outcome::Stop;
    // A write waits for no reply; a read statement has to fetch it. Until then the checks see an
    // empty reply instead of that of an earlier command.
    run.lastReply.clear();
    return Outcome::GoOn;
}

std::optional<CScriptRunner::Outcome> CScriptRunner::ReadPort(Run& run, const char* line)
{
    int number = 0;
    if (std::sscanf(line, "(read %%%d)", &number) != 1)
        return std::nullopt;
    CComPort* port = ExtraPort(number);
    if (port == nullptr)
        return Outcome::Stop;
    Log(run, 2, FormatText(run.Text(kReading), number));
    char text[kLongestReadLine + 1] = {};
    // No line, like a failed read, stops the script.
    if (port->ReadLine(text, sizeof text, run.window) <= 0)
        return Outcome::Stop;
    run.lastReply = Utf8ToUtf16(text);
    SetVariableW("rx", run.lastReply);
    // The line has already been read, so the fixed result only leads to its being logged.
    return HandleResult(run, kTransactDone, "", run.lastReply);
}

std::optional<CScriptRunner::Outcome> CScriptRunner::CalibrationPassword(Run& run, const char* line)
{
    // The whole line must be equal, so even a blank at its end makes it an unknown line.
    if (std::strcmp(line, "(password calib)") != 0)
        return std::nullopt;
    Log(run, 1, run.Text(kCalibration));
    const std::string command = "s " + std::string(CAccessState::kDefaultPasswordItem) + "=" +
                                CAccessState::CalibrationPassword();
    // Noted before sending, so that the logged reply is masked with this password known. The
    // command itself is not logged, and its reply does not become the last reply.
    NoteSent(run, run.port, command);
    std::u16string reply;
    const int result = run.port.Command(command, &reply, kStandardPrompt, true, run.window);
    return HandleResult(run, result, command, reply);
}

std::optional<CScriptRunner::Outcome> CScriptRunner::BeginLoop(Run& run, const char* line)
{
    int number = 0;
    int first = 0;
    int step = 0;
    int last = 0;
    // The numbers are read as they stand, without variables, and the step is in the middle: "(for
    // %1=0:5:20)" counts 0, 5, 10, 15, 20.
    if (std::sscanf(line, "(for %%%d=%d:%d:%d)", &number, &first, &step, &last) != 4)
        return std::nullopt;
    CScriptLoop* loop = Loop(number);
    if (loop == nullptr)
        return Outcome::Stop;
    // The order changes here: the script gives first, step, last, and Start takes first, last,
    // step.
    loop->Start(1, first, last, step);
    // The line after the for statement. The end is tested in EndLoop, so the body runs at least
    // once.
    run.loopStart[static_cast<size_t>(number)] = run.next;
    Log(run, 2, FormatText(run.Text(kBeginLoop), number));
    return Outcome::GoOn;
}

std::optional<CScriptRunner::Outcome> CScriptRunner::EndLoop(Run& run, const char* line)
{
    int number = 0;
    if (std::sscanf(line, "(end %%%d", &number) != 1)
        return std::nullopt;
    CScriptLoop* loop = Loop(number);
    if (loop == nullptr)
        return Outcome::Stop;
    // The end of a loop that no for statement started is passed by.
    const size_t start = run.loopStart[static_cast<size_t>(number)];
    if (start == Run::kNotStarted)
        return Outcome::GoOn;
    // After the last pass the counter keeps the value that went past the end: 1:1:3 leaves 4. An
    // inner loop starts afresh on each outer pass, because its for statement is run again.
    if (loop->Next())
        run.next = start;
    else
        Log(run, 2, FormatText(run.Text(kEndLoop), number));
    return Outcome::GoOn;
}

std::optional<CScriptRunner::Outcome> CScriptRunner::OpenPort(Run& run, const char* line)
{
    int number = 0;
    char name[kTextSize] = {};
    int rate = 0;
    if (std::sscanf(line, "(open %%%d \"%1023s %d)", &number, name, &rate) != 3)
        return std::nullopt;
    CComPort* port = ExtraPort(number);
    // A name that may have been cut has perhaps lost its closing quote, and the pop_back below
    // would then take a character of the name.
    if (port == nullptr || !Fits(name))
        return Outcome::Stop;
    Log(run, 2, FormatText(run.Text(kOpenPort), number));
    // The token ends with the closing quote.
    std::string portName = name;
    portName.pop_back();
    // A new port has no time-outs of its own: it takes those of the communication settings.
    const CComPort::PortSettings& device = run.port.Settings();
    CComPort::PortSettings& settings = port->Settings();
    settings.responseTimeoutMs = device.responseTimeoutMs;
    settings.silenceTimeoutMs = device.silenceTimeoutMs;
    settings.messageTimeoutMs = device.messageTimeoutMs;
    settings.transmitDelayMs = device.transmitDelayMs;
    if (!port->Open(Utf8ToUtf16(portName), rate))
        return Outcome::Stop;
    if (rate == 2400)
        port->DisableLineTerminator();
    return Outcome::GoOn;
}

std::optional<CScriptRunner::Outcome> CScriptRunner::WaitBoot(Run& run, const char* line)
{
    if (std::strcmp(line, "(wait boot)") != 0)
        return std::nullopt;
    WaitForRestart(run);
    return Outcome::GoOn;
}

std::optional<CScriptRunner::Outcome> CScriptRunner::WaitPrompt(Run&, const char* line)
{
    int unused = 0;
    // The statement is recognised and does nothing. Without this handler Expect would compare the
    // last reply with "> ".
    if (std::sscanf(line, "(wait '> ' %d)", &unused) != 1)
        return std::nullopt;
    return Outcome::GoOn;
}

std::optional<CScriptRunner::Outcome> CScriptRunner::Expect(Run& run, const char* line)
{
    std::string expected;
    if (const Field field = ScanText(line, "(wait '%1023[^']s' %*d)", expected); field != Field::Ok)
        return Refusal(field);
    // Compares with the reply already received and waits for nothing; the number after the text
    // has no effect. The texts must be equal to the letter, blanks included. A mismatch is logged,
    // but only a following iferror-exit stops the script.
    run.check = run.lastReply == Utf8ToUtf16(expected);
    if (!run.check)
        Log(run, kAlways, FormatText(run.Text(kMismatch), expected.c_str(), Utf16ToUtf8(run.lastReply).c_str()));
    return Outcome::GoOn;
}

std::optional<CScriptRunner::Outcome> CScriptRunner::WaitMs(Run& run, const char* line)
{
    std::string text;
    if (const Field field = ScanText(line, "(wait %1023s)", text); field != Field::Ok)
        return Refusal(field);
    // The token still ends with the parenthesis, and a variable in it has become a number with
    // decimals; the conversion stops before either.
    const int32_t ms = LeadingInteger(text);
    Log(run, 1, FormatText(run.Text(kWaiting), ms));
    // A negative time waits nothing rather than for ever.
    Wait(run, ms > 0 ? static_cast<uint32_t>(ms) : 0);
    return Outcome::GoOn;
}

std::optional<CScriptRunner::Outcome> CScriptRunner::CheckLimits(Run& run, const char* line)
{
    char lowToken[kTextSize] = {};
    char highToken[kTextSize] = {};
    // Both tokens keep their closing quote: "(check limits '1.5' '2.5')" gives "1.5'" and "2.5'".
    // The first one ends at a blank, the second before the parenthesis.
    if (std::sscanf(line, "(check limits '%1023s '%1023[^)]s", lowToken, highToken) != 2)
        return std::nullopt;
    std::string low = lowToken;
    std::string high = highToken;
    // The closing quote shows that a limit was read to its end; it is taken off below.
    if (!Fits(lowToken) || !Fits(highToken) || !low.ends_with('\'') || !high.ends_with('\''))
        return Outcome::Stop;
    low.pop_back();
    high.pop_back();
    // Variables enter the limits with three decimals: a variable of 0.12345 makes a limit of
    // 0.123.
    if (!SubstituteVariables(low) || !SubstituteVariables(high))
        return Outcome::Stop;
    const std::optional<double> lowest = NumberOf(low);
    const std::optional<double> highest = NumberOf(high);
    if (!lowest || !highest)
        return Outcome::Stop;
    // A reply that is not a number is outside every range.
    const std::string reply = Utf16ToUtf8(run.lastReply);
    const std::optional<double> value = NumberOf(reply);
    // Both limits belong to the range.
    run.check = value && *value >= *lowest && *value <= *highest;
    if (run.check)
        Log(run, kAlways, FormatText(run.Text(kInside), *lowest, reply.c_str(), *highest));
    else
        Log(run, kAlways, FormatText(run.Text(kOutside), reply.c_str(), *lowest, *highest));
    return Outcome::GoOn;
}

std::optional<CScriptRunner::Outcome> CScriptRunner::ErrorExit(Run& run, const char* line)
{
    std::string message;
    // The message is scanned and its variables are replaced before the check is looked at, so a
    // bad "%" in it stops the script even when the check has passed.
    if (const Field field = ScanText(line, "(iferror-exit '%1023[^']s')", message); field != Field::Ok)
        return Refusal(field);
    if (run.check)
        return Outcome::GoOn;
    Log(run, kAlways, message);
    Log(run, kAlways, run.Text(kCancelled));
    return Outcome::Stop;
}

std::optional<CScriptRunner::Outcome> CScriptRunner::Set(Run&, const char* line)
{
    char name[kTextSize] = {};
    char text[kTextSize] = {};
    // The expression ends at the first closing parenthesis, so it cannot contain one.
    if (std::sscanf(line, "(set %%%1023[^=')]=%1023[^)])", name, text) != 2)
        return std::nullopt;
    std::string expression = text;
    // Variables are replaced before the assignment: with x at 3, "(set %x=%x+1)" evaluates
    // "4.000". A full variable table also stops the script.
    if (!Fits(name) || !Fits(text) || !SubstituteVariables(expression) || !SetVariable(name, expression))
        return Outcome::Stop;
    return Outcome::GoOn;
}

std::optional<CScriptRunner::Outcome> CScriptRunner::Debug(Run&, const char* line)
{
    int level = 0;
    if (std::sscanf(line, "(debug %d)", &level) != 1)
        return std::nullopt;
    // Level 1 shows steps and replies, level 2 also commands and port traffic. The level stays for
    // later runs until another debug statement changes it.
    m_debugLevel = level;
    return Outcome::GoOn;
}

CScriptRunner::Field CScriptRunner::ScanText(const char* line, const char* pattern, std::string& text, int* number) const
{
    char field[kTextSize] = {};
    // A pattern used with `number` must have the number before the text, as the arguments are
    // passed in that order.
    const int matched = number != nullptr ? std::sscanf(line, pattern, number, field) : std::sscanf(line, pattern, field);
    if (matched != (number != nullptr ? 2 : 1))
        return Field::NoMatch;
    text = field;
    // A matching line whose text is too long or has a bad variable is Bad, not NoMatch, so no
    // later statement gets to try it.
    return Fits(field) && SubstituteVariables(text) ? Field::Ok : Field::Bad;
}

std::optional<CScriptRunner::Outcome> CScriptRunner::Refusal(Field field)
{
    // Called for a scan that was not Ok: NoMatch passes the line to the next statement, Bad ends
    // the run.
    return field == Field::NoMatch ? std::nullopt : std::optional<Outcome>(Outcome::Stop);
}

// --- Results and the log ---------------------------------------------------------------------

CScriptRunner::Outcome CScriptRunner::HandleResult(Run& run, int result, std::string_view sent,
                                                   const std::u16string& reply)
{
    switch (result) {
    case kTransactDone:
    case kTransactRetried:
        LogReply(run, sent, reply);
        return Outcome::GoOn;
    case kTransactRefused:
        // A refusal by the device is counted and the script goes on. The emptied last reply keeps
        // its error text out of later checks.
        ++run.errors;
        Log(run, kAlways, run.Text(kReplyError));
        run.lastReply.clear();
        return Outcome::GoOn;
    case kTransactCancelled:
        if (run.window != nullptr)
            run.window->AddStatusLine(ProgressStatus::kCancelled);
        return Outcome::Stop;
    case kTransactNotOpen:
        // The command never reached a device: that is no success.
        if (run.window != nullptr)
            run.window->AddStatusLine(ProgressStatus::kCommError);
        return Outcome::Stop;
    default:
        // Any other result ends the run without a message from here.
        return Outcome::Stop;
    }
}

void CScriptRunner::LogReply(Run& run, std::string_view sent, const std::u16string& reply)
{
    if (m_debugLevel < 1)
        return;
    if (reply.empty()) {
        Log(run, 1, run.Text(kReplyOk));
        return;
    }
    std::string text = Utf16ToUtf8(reply);
    // Replies with line ends, replies of more than 16 units and replies to commands that start
    // with "g" are shown as they are; other short ones go on the dotted line.
    const bool ownLines = reply.find_first_of(u"\r\n") != std::u16string::npos || reply.size() > kLongestShortReply ||
                          (!sent.empty() && (sent.front() == 'g' || sent.front() == 'G'));
    if (!ownLines) {
        Log(run, 1, FormatText(run.Text(kReplyLine), text.c_str()));
        return;
    }
    // This way out does not pass through Log, so it has to mask the text itself.
    run.mask->Apply(text);
    if (run.window != nullptr)
        run.window->AddLineW(Utf8ToUtf16(text));
}

void CScriptRunner::NoteSent(Run& run, CComPort& port, std::string_view text)
{
    port.PasswordMask().NoteSent(text);
    // The tracker belongs to the port, so the pointer stays good for the whole run.
    run.mask = &port.PasswordMask();
}

void CScriptRunner::Log(Run& run, int level, std::string text) const
{
    // Masks its own copy; the caller's text stays as it was.
    run.mask->Apply(text);
    LogMasked(run, level, text);
}

void CScriptRunner::LogMasked(Run& run, int level, const std::string& text) const
{
    // Lines without a level (errors, checks, the end of the run) show whatever the debug level.
    if (run.window != nullptr && (level == kAlways || m_debugLevel >= level))
        run.window->AddLine(text);
}

bool CScriptRunner::Wait(Run& run, uint32_t ms) const
{
    return PumpedWait(ms, run.window);
}

// Its result is not used: the script's next command finds out.
void CScriptRunner::WaitForRestart(Run& run)
{
    run.port.WaitForRestart(run.window, true);
}

// --- Variables -------------------------------------------------------------------------------

bool CScriptRunner::SubstituteVariables(std::string& text) const
{
    // Each pass replaces the first "%" left; the number put in holds none, so the next pass finds
    // a later one. With loop 1 at 5, "g %1+10 x" becomes "g 15 x". On failure the text may be
    // partly replaced, and the callers stop the script instead of using it.
    for (size_t at = text.find('%'); at != std::string::npos; at = text.find('%')) {
        size_t p = at + 1;
        if (p >= text.size())
            return false;
        double value = 0;
        bool integral = false;
        if (IsLower(text[p])) {
            const size_t nameStart = p;
            // A name is made of lower-case letters alone: "%rx2" is the variable rx followed by
            // the character 2.
            while (p < text.size() && IsLower(text[p]))
                ++p;
            // The value is narrowed to a float, which holds about seven digits: 123456789 becomes
            // 123456792. An unknown name gives 0.
            value = static_cast<float>(GetVariable(std::string_view(text).substr(nameStart, p - nameStart)));
        } else if (IsDigit(text[p])) {
            const std::optional<int32_t> number = DigitsAt(text, p);
            // All digits in a row belong to the number: "%12" is refused, not read as loop 1 and a
            // 2.
            if (!number || *number > 9)
                return false;
            value = m_loops[static_cast<size_t>(*number)].GetValue();
            integral = true;
        } else {
            // A "%" before anything else fails, so a text cannot contain a percent sign of its
            // own.
            return false;
        }
        // A modifier: "+n", "-n" or "/n".
        if (p + 1 < text.size() && (text[p] == '+' || text[p] == '-' || text[p] == '/') && IsDigit(text[p + 1])) {
            const char op = text[p];
            ++p;
            // One modifier is worked out; a second stays as text: with loop 1 at 5, "%1+2+3"
            // becomes "7+3".
            const std::optional<int32_t> n = DigitsAt(text, p);
            if (!n || (op == '/' && *n == 0))
                return false;
            if (op == '+')
                value += *n;
            else if (op == '-')
                value -= *n;
            else
                value /= *n;
            // A loop value stays whole through "+", "-" and "/1". Any other division gives
            // decimals even when it comes out even: 6 with "/2" prints as "3.000".
            integral = integral && (op != '/' || *n == 1);
        }
        // What follows up to the next quote; anything behind a closing parenthesis goes.
        const size_t quote = text.find('\'', p);
        // The quote itself and everything behind it are dropped as well.
        std::string tail = text.substr(p, quote == std::string::npos ? std::string::npos : quote - p);
        const size_t parenthesis = tail.find(')');
        if (parenthesis != std::string::npos)
            tail.resize(parenthesis + 1);
        // Sums and differences of two 32-bit numbers are exact in a double, so the conversion
        // loses nothing.
        const std::string number =
            integral ? FormatText("%lld", static_cast<long long>(value)) : FormatText("%.3f", value);
        text = text.substr(0, at) + number + tail;
        if (text.size() > kLongestText)
            return false;
    }
    return true;
}

double CScriptRunner::GetVariable(std::string_view name) const
{
    for (const CScriptVariable& variable : m_variables) {
        if (variable.HasName(name))
            return variable.Value();
    }
    // A variable that was never set reads as 0 and is no error.
    return 0.0;
}

bool CScriptRunner::SetVariable(std::string_view name, std::string_view expression)
{
    CScriptVariable* slot = nullptr;
    // The whole table is searched for the name before a free slot is used; taking the first free
    // one at once could give the same name two slots.
    for (CScriptVariable& variable : m_variables) {
        if (variable.HasName(name)) {
            slot = &variable;
            break;
        }
        if (slot == nullptr && !variable.IsUsed())
            slot = &variable;
    }
    // No slot has the name and none is free.
    if (slot == nullptr)
        return false;
    if (!slot->IsUsed())
        slot->SetName(name);
    slot->EvaluateExpression(expression);
    return true;
}

bool CScriptRunner::SetVariableW(std::string_view name, std::u16string_view text)
{
    // A longer text is refused whole, and the variable keeps its former value.
    if (text.size() > kLongestVariableText)
        return false;
    return SetVariable(name, Utf16ToUtf8(text));
}

CComPort* CScriptRunner::ExtraPort(int number)
{
    // The number comes straight from the script and may be negative or too large; the callers stop
    // the run on a null pointer.
    return number >= 0 && static_cast<size_t>(number) < kExtraPorts ? &m_ports[static_cast<size_t>(number)] : nullptr;
}

CScriptLoop* CScriptRunner::Loop(int number)
{
    return number >= 0 && static_cast<size_t>(number) < kLoops ? &m_loops[static_cast<size_t>(number)] : nullptr;
}
