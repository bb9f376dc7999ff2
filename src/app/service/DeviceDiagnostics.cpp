/*
 * Carries out one diagnosis pass: start-up lines go into m_findings, the reply to "errors" is
 * logged and cleared, and the flags gathered then choose which repair commands are sent. Run
 * drives the stages in a fixed order; they report by bool or Step, while the reason for an early
 * end is left in m_outcome. Repair commands pass through Begin, which asks, logs and sends the
 * calibration password before Destroy or Format sends the command. m_calibrationsLost and
 * m_waitForDevice carry facts from the block fixes to the later stages. Nothing resets these
 * members, so one object serves one run.
 */
#include "app/service/DeviceDiagnostics.h"

#include "comm/AccessState.h"
#include "comm/ComPort.h"
#include "common/Host.h"
#include "common/MessageCatalog.h"
#include "common/ProgressLogDlg.h"
#include "common/Utf8.h"
#include "model/Device.h"
#include "platform/Clock.h"
#include "platform/Pump.h"

#include <array>
#include <vector>

namespace {

constexpr size_t kLineSize = 512;
// Only the tail of the success text is matched, so a line ending in "successfully" counts whatever
// stands before it.
constexpr std::string_view kFormatDone = "sfully";
constexpr const char* kBooting = "BOOTING THE DEVICE. PLEASE WAIT...";
constexpr const char* kContinue = "Do you want to continue?";

// Splits at '\n', trims trailing '\r' and blanks and drops lines left empty: "A \r\n\r\nB" gives
// "A" and "B". An empty reply gives an empty list, which ReadSystemErrors takes as no errors.
std::vector<std::string> ReplyLines(const std::u16string& reply)
{
    std::vector<std::string> lines;
    const std::string text = Utf16ToUtf8(reply);
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        // The last line may lack a '\n'. Its end is then the text's size, so start becomes size +
        // 1 and the loop stops; npos + 1 would wrap to 0 and start over.
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (!line.empty())
            lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

MessageBoxContent YesNoWarning(std::u16string first, std::u16string second)
{
    MessageBoxContent question;
    question.caption = CDeviceDiagnostics::kCaption;
    question.lines = {std::move(first), std::move(second), u""};
    question.icon = kIconExclamation;
    question.cancel = false;
    // No is preselected, so pressing Enter at once does not confirm a step that destroys data.
    question.defaultButton = kButtonNo;
    return question;
}

} // namespace

bool CDeviceDiagnostics::ConfirmReboot()
{
    return IHost::Current().AskQuestion(YesNoWarning(u"Device will be rebooted! Do you want to continue?", u"")) ==
           kResultYes;
}

// The timing is copied, but the port, window and device are kept as references and must outlive
// this object.
CDeviceDiagnostics::CDeviceDiagnostics(CComPort& port, CProgressLogDlg& progress, CDevice& device,
                                       const Timing& timing)
    : m_port(port), m_progress(progress), m_device(device), m_timing(timing)
{
}

CDeviceDiagnostics::Outcome CDeviceDiagnostics::Run()
{
    OpenWindow();
    m_port.SendCalibrationPassword(&m_progress);
    Log(kBooting);
    m_port.ResetDevice(&m_progress);
    platform::PumpFor(m_timing.afterBoot);
    ReadStartupLines();

    bool errorsListed = false;
    // On false, EndReading has already set the outcome and closed the window.
    if (!ReadSystemErrors(errorsListed))
        return m_outcome;
    // Faults come from two sources, the relay's error list and its start-up lines, and both must
    // be empty. An error list that was read and then cleared still counts through errorsListed.
    if (!errorsListed && !m_findings.AnyMarked()) {
        Log("NO ERRORS FOUND");
        platform::PumpFor(m_timing.noErrorsPause);
        m_progress.DestroyWindow();
        return Outcome::NoErrors;
    }
    // With system errors listed but no finding marked, Repair sends nothing and returns true, so
    // the run still ends through Finish.
    if (!Repair()) {
        // For Stopped, Begin or WaitForDevice has already sent the default password and closed the
        // window, so only Failed needs work here.
        if (m_outcome == Outcome::Failed) {
            // The window keeps the log of what went wrong; the relay goes back to the usual level.
            m_port.SendDefaultPassword();
            m_progress.EnableStop(false);
            m_progress.EnableClose(true);
        }
        return m_outcome;
    }
    Finish();
    return Outcome::Finished;
}

void CDeviceDiagnostics::OpenWindow()
{
    if (!m_progress.IsCreated())
        m_progress.Create();
    m_progress.SetLanguage(m_device.ReadLanguage(&m_port, &m_progress));
    std::string name;
    m_port.GetPortName(name);
    m_progress.SetOperation(kOperation, name);
    m_progress.ClearLog();
    m_progress.EnableStop(true);
}

void CDeviceDiagnostics::ReadStartupLines()
{
    std::array<char, kLineSize> line{};
    while (!m_progress.IsCancelled()) {
        // A length of zero or less ends the start-up text. The buffer is reused for the next line,
        // so TakeLine sees just the characters of this read and returns a string of its own.
        const int length = m_port.ReadLine(line.data(), line.size(), &m_progress);
        if (length <= 0)
            break;
        if (const std::optional<std::string> found = m_findings.TakeLine(std::string_view(line.data(), length)))
            Log(*found);
    }
}

bool CDeviceDiagnostics::ReadSystemErrors(bool& errorsListed)
{
    m_port.SendCalibrationPassword(nullptr);
    std::u16string reply;
    const int result = m_port.Command("errors", &reply, kStandardPrompt, true, &m_progress);
    if (!TransactionSucceeded(result)) {
        return EndReading(result);
    }
    const std::vector<std::string> lines = ReplyLines(reply);
    // Set before the errors are cleared, since Run needs to know of them afterwards.
    errorsListed = !lines.empty();
    if (!errorsListed)
        return true;
    Status(ProgressStatus::kSeparator);
    for (const std::string& line : lines)
        Log("SYSTEM ERROR " + line);
    return ClearSystemErrors();
}

bool CDeviceDiagnostics::ClearSystemErrors()
{
    // The order counts: "cse" is sent only after the assignment succeeded, as the first failure
    // ends the run. The temporary strings live in the list's array until the loop is over.
    for (const std::string& command : {"s " + std::string(CAccessState::kDefaultPasswordItem) + "=" +
                                           CAccessState::CalibrationPassword(),
                                       std::string("cse")}) {
        const int result = m_port.Transact(command, nullptr, kStandardPrompt, true, &m_progress);
        if (!TransactionSucceeded(result)) {
            return EndReading(result);
        }
    }
    return true;
}

bool CDeviceDiagnostics::EndReading(int result)
{
    TellFailure(result);
    // The pause comes before DestroyWindow because the status line disappears with the window.
    platform::PumpFor(m_timing.commErrorPause);
    m_progress.DestroyWindow();
    m_outcome = Outcome::Failed;
    return false;
}

// The stages are chained so that the first false skips the later ones; a repair the user declined
// counts as passed. The long wait runs only when FixBlocks set m_waitForDevice, as formats and
// defaults have their own shorter waits.
bool CDeviceDiagnostics::Repair()
{
    if (!FormatCards() || !FixBlocks() || !SetDefaults())
        return false;
    if (m_findings.DatabaseError())
        LeaveOutDatabaseInit();
    return !m_waitForDevice || WaitForDevice();
}

bool CDeviceDiagnostics::FormatCards()
{
    // Only Failed stops here: Done and Skipped both go on to the transformer card. A card without
    // a finding is not asked about, since && and || leave out the call.
    if (m_findings.CpuCard() && Format("The CPU card's E2PROM will be initialized!", "INITIALIZING CPU CARD'S E2PROM",
                                       "s FormatDeviceB=8", m_timing.cpuFormat) == Step::Failed)
        return false;
    return !m_findings.TrafoCard() ||
           Format("The transformer card's E2PROM will be initialized!", "INITIALIZING TRAFO CARD'S E2PROM",
                  "s FormatDeviceB=9", m_timing.trafoFormat) != Step::Failed;
}

bool CDeviceDiagnostics::FixBlocks()
{
    // A read failure with a block number outside 0 to 4 sets both flags but marks no block. The
    // loop then asks nothing, written stays false and no wait follows.
    if (!m_findings.LowBlocks() && !m_findings.HighBlocks())
        return true;
    bool written = false;
    for (int block = 0; block < CDiagnosticFindings::kBlocks; ++block) {
        if (!m_findings.Block(block))
            continue;
        const std::string number = std::to_string(block);
        const Step step = Destroy("E2PROM database block " + number + " will be fixed!",
                                  "FIXING E2PROM DATABASE BLOCK " + number, "s ForcedE2promInit=" + number);
        if (step == Step::Failed)
            return false;
        if (step == Step::Done) {
            platform::PumpFor(m_timing.blockFix);
            written = true;
        }
    }
    // Blocks 1 and 4 share this one question, which comes whether the fix of the block itself was
    // made or declined.
    if (m_findings.Block(1) || m_findings.Block(4)) {
        const Step step = Destroy("All settings will be set to defaults!", "ALL SETTINGS WILL BE SET TO DEFAULTS!!!",
                                  "s CalibDefault=all");
        if (step == Step::Failed)
            return false;
        if (step == Step::Done) {
            platform::PumpFor(m_timing.blockFix);
            // Finish needs this for its notice: a read failure on block 1 alone sets neither
            // TrafoCard nor HighBlocks.
            m_calibrationsLost = true;
            written = true;
        }
    }
    // Only what was sent keeps the relay busy writing its E2PROMs.
    if (written) {
        LogWriting();
        m_waitForDevice = true;
    }
    return true;
}

bool CDeviceDiagnostics::SetDefaults()
{
    // The card flags decide here, not the block flags, so the question comes even when the user
    // declined that card's format.
    if (m_findings.CpuCard()) {
        const Step step =
            Destroy("Settings will be set to defaults!", "SETTINGS WILL BE SET TO DEFAULTS!!!", "s Default=Config");
        if (step == Step::Failed)
            return false;
        if (step == Step::Done)
            platform::PumpFor(m_timing.defaults);
    }
    if (m_findings.TrafoCard()) {
        const Step step = Destroy("Calibrations will be set to defaults!", "CALIBRATIONS WILL BE SET TO DEFAULTS!!!",
                                  "s CalibDefault=Calib");
        if (step == Step::Failed)
            return false;
        if (step == Step::Done)
            platform::PumpFor(m_timing.defaults);
    }
    return true;
}

// Only tells the user: no command is sent and the repairs go on.
void CDeviceDiagnostics::LeaveOutDatabaseInit()
{
    Status(ProgressStatus::kSeparator);
    Log("DATABASE REINITIALIZATION LEFT OUT: ITS GUARD VALUE IS NOT KNOWN");
}

bool CDeviceDiagnostics::WaitForDevice()
{
    const uint32_t start = platform::TickCount();
    // With the default timing this polls every 2 s for at most 600 s, so about 300 times. An
    // answer of 1 ends it early.
    while (!platform::TicksElapsed(start, m_timing.deviceBusy)) {
        // A cancel can come from the window or from the port. The cleanup is done here because Run
        // adds none for Stopped.
        if (m_progress.IsCancelled() || m_port.IsCancelled()) {
            m_port.SendDefaultPassword();
            m_progress.DestroyWindow();
            m_outcome = Outcome::Stopped;
            return false;
        }
        if (m_port.IsResetAllowed(&m_progress) == 1)
            break;
        platform::PumpFor(m_timing.deviceBusyPoll);
    }
    // The same limit is tested again to tell how the loop ended: ready after 40 s shows OK, while
    // 600 s used up shows an error. A timeout is not a failure of the run, and the restart follows
    // either way.
    Status(platform::TicksElapsed(start, m_timing.deviceBusy) ? ProgressStatus::kError : ProgressStatus::kOk);
    platform::PumpFor(m_timing.afterDeviceBusy);
    Status(ProgressStatus::kSeparator);
    Log(kBooting);
    m_port.SendCalibrationPassword(&m_progress);
    m_port.ResetDevice(&m_progress);
    platform::PumpFor(m_timing.afterReboot);
    m_port.WaitForRestart(&m_progress, true);
    // Sent again after the restart; Finish may still set the clock before it sends the default
    // password.
    m_port.SendCalibrationPassword(&m_progress);
    return true;
}

void CDeviceDiagnostics::Finish()
{
    // The clock is set after any restart made by WaitForDevice and before the default password
    // goes out.
    if (m_findings.Clock()) {
        Status(ProgressStatus::kSeparator);
        Log("SETTING REALTIME CLOCK");
        m_device.SyncDeviceClock(m_port);
    }
    platform::PumpFor(m_timing.shortPause);
    // Three separate causes call for the notice: all settings put to defaults, a finding on the
    // transformer card, or a failure on block 3, 4 or an out-of-range number.
    if (m_calibrationsLost || m_findings.TrafoCard() || m_findings.HighBlocks()) {
        Status(ProgressStatus::kSeparator);
        // One text, so that its empty lines stay.
        m_progress.AddLineW(u"\r\n  NOTICE: CALIBRATIONS MUST BE RESTORED !!!\r\n\r\n  Select \"Run Zolt-script\" in\r\n"
                            u"  the \"Communication\" menu for\r\n  transferring calibration files.\r\n\r\n");
        platform::PumpFor(m_timing.notice);
    }
    m_port.SendDefaultPassword();
    platform::PumpFor(m_timing.shortPause);
    Status(ProgressStatus::kReady);
    platform::PumpFor(m_timing.readyPause);
    m_progress.DestroyWindow();
}

// An empty result means go on and send the command; a value is the step's final answer.
std::optional<CDeviceDiagnostics::Step> CDeviceDiagnostics::Begin(const std::string& question,
                                                                  std::string_view logLine)
{
    // Tested before the question, so a stop during an earlier step brings up no further box.
    // Failed breaks the chain in Repair, while Stopped in m_outcome keeps Run from treating it as
    // an error.
    if (m_progress.IsCancelled()) {
        m_port.SendDefaultPassword();
        m_progress.DestroyWindow();
        m_outcome = Outcome::Stopped;
        return Step::Failed;
    }
    if (IHost::Current().AskQuestion(YesNoWarning(Utf8ToUtf16(question), Utf8ToUtf16(kContinue))) != kResultYes) {
        Log("LEFT OUT: " + std::string(logLine));
        return Step::Skipped;
    }
    Status(ProgressStatus::kSeparator);
    Log(logLine);
    // Sent only after the Yes, so a repair left out sends nothing to the relay.
    m_port.SendCalibrationPassword(&m_progress);
    return std::nullopt;
}

// For commands whose success shows in the transaction's result. On failure the window stays open,
// since Run lets the user read the log.
CDeviceDiagnostics::Step CDeviceDiagnostics::Destroy(const std::string& question, std::string_view logLine,
                                                     const std::string& command)
{
    if (const std::optional<Step> answered = Begin(question, logLine))
        return *answered;
    const int result = m_port.Transact(command, nullptr, kStandardPrompt, false, &m_progress);
    if (TransactionSucceeded(result))
        return Step::Done;
    TellFailure(result);
    m_outcome = Outcome::Failed;
    return Step::Failed;
}

// Success is a line of text that may come seconds later, so this writes the command and reads the
// lines itself instead of using Transact. A failed write leaves done false and ends as Failed
// without any wait.
CDeviceDiagnostics::Step CDeviceDiagnostics::Format(const std::string& question, std::string_view logLine,
                                                    std::string_view command, uint32_t waitMs)
{
    if (const std::optional<Step> answered = Begin(question, logLine))
        return *answered;
    bool done = false;
    if (m_port.WriteCommand(command)) {
        std::array<char, kLineSize> line{};
        const uint32_t start = platform::TickCount();
        while (!done && !platform::TicksElapsed(start, waitMs) && !m_progress.IsCancelled()) {
            const int length = m_port.ReadLine(line.data(), line.size(), &m_progress);
            // The length may be negative; cast unchecked to size_t it would become a huge view
            // past the buffer.
            std::string_view text(line.data(), length > 0 ? static_cast<size_t>(length) : 0);
            while (!text.empty() && (text.back() == '\r' || text.back() == ' '))
                text.remove_suffix(1);
            // The trim above matters: "successfully \r" would not match with its tail left on.
            done = text.ends_with(kFormatDone);
            if (!done)
                platform::PumpFor(m_timing.formatPoll);
        }
        // The prompt after the answer is not wanted by the next command.
        m_port.Purge();
    }
    Status(done ? ProgressStatus::kOk : ProgressStatus::kError);
    if (done)
        return Step::Done;
    m_outcome = Outcome::Failed;
    return Step::Failed;
}

void CDeviceDiagnostics::TellFailure(int result)
{
    Status(result == kTransactNoResponse ? ProgressStatus::kCommError : ProgressStatus::kError);
}

void CDeviceDiagnostics::LogWriting()
{
    Log("WRITING DATA TO E2PROM'S.");
    Log("THIS TAKES ABOUT 0...10 MINUTES.");
    Log("PLEASE WAIT...");
}

void CDeviceDiagnostics::Log(std::string_view line) const
{
    m_progress.AddLine(line);
}

void CDeviceDiagnostics::Status(int code) const
{
    m_progress.AddStatusLine(code);
}
