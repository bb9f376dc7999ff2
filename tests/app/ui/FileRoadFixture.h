#pragma once
// The main window of the file roads (IEC 61850, XRio): connected by its menu, with what the user
// was shown of a failure and the values shown as the relay's that it does not hold.

#include "MenuWindowFixture.h"
#include "PageLockWait.h"
#include "ProgressWindowErrors.h"
#include "SanitizerSlowdown.h"

#include <QFile>

#include <cstdio>
#include <map>
#include <string>
#include <typeinfo>
#include <vector>

// How a run of a road ended: every step done, or the step it stopped at and what the user was shown.
struct FileRoadOutcome {
    bool completed = false;
    std::string step;
    std::string shown;
};

// The endings of a test's fault runs, by road: each checked against its bound and printed as it
// comes, and their counts at the end.
class FaultTally {
public:
    void Count(const std::string& road, uint32_t seed, const FileRoadOutcome& outcome, qint64 elapsedMs,
               uint32_t boundMs)
    {
        EXPECT_LT(elapsedMs, boundMs) << "the run took longer than its bound";
        if (!outcome.completed) {
            EXPECT_FALSE(outcome.shown.empty()) << "stopped at " << outcome.step << " without telling the user";
        }
        const std::string ending = outcome.completed       ? "correct"
                                   : !outcome.shown.empty() ? "clear error at " + outcome.step
                                                            : "silent stop at " + outcome.step;
        ++m_counts[road + " " + ending];
        std::printf("[ faults   ] %s seed %u: %s in %lld ms%s%s\n", road.c_str(), seed, ending.c_str(),
                    static_cast<long long>(elapsedMs), outcome.completed ? "" : ": ", outcome.shown.c_str());
        std::fflush(stdout);
    }
    void Print(uint32_t first, uint32_t last) const
    {
        std::string summary;
        for (const auto& [ending, count] : m_counts)
            summary += std::to_string(count) + " " + ending + "; ";
        std::printf("[ faults   ] seeds %u to %u: %s\n", first, last, summary.c_str());
    }

private:
    std::map<std::string, int> m_counts;
};

class FileRoadTest : public MenuWindowTest {
protected:
    void SetUp() override
    {
        MenuWindowTest::SetUp();
        // A progress window that reports errors stays open for the user: what it said is kept
        // and it is closed as the user would.
        onPump = [this] { TakeProgressErrors(frame.Progress(), progressErrors); };
    }

    // The session's own level, which the relay forgets when the session ends.
    static constexpr const char* kSessionItem = "AccessLevel";

    // Values the model shows as the relay's (read, or written and no longer marked changed) that
    // the relay does not hold.
    std::vector<std::string> WrongValues()
    {
        std::vector<std::string> wrong;
        for (const auto& group : document.Device().Groups()) {
            if (typeid(*group) != typeid(CParamGroup) || group->IsNotYetRead())
                continue;
            const CParamGroup::PageLock page = WaitForPage(*group);
            for (const auto& item : group->Items()) {
                if (item->IsMarker() || item->IsPasswordItem() || item->GetName() == kSessionItem ||
                    (item->GetWriteAccess() & kWriteChanged) != 0 || (item->GetReadAccess() & kReadReadable) == 0)
                    continue;
                for (int e = 0; e < item->GetElementCount(); ++e) {
                    const std::optional<std::string> held = relay->Value(item->GetName(), static_cast<size_t>(e));
                    const std::string shown = QString::fromStdU16String(item->GetValue(e)).toStdString();
                    if (held.has_value() && *held != shown)
                        wrong.push_back(item->GetName() + "[" + std::to_string(e) + "] \"" + shown + "\" against \"" +
                                        *held + "\"");
                }
            }
        }
        return wrong;
    }
    static std::string ReadFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string("(none)");
    }

    // What the user was shown since the run began: message boxes and the progress window's errors.
    std::string ShownErrors() const
    {
        std::string text;
        const std::vector<FakeHost::Message> messages = host.Messages();
        for (size_t i = messagesBefore; i < messages.size(); ++i) {
            if (messages[i].text != "Export successful!" && messages[i].text != "Import successful!")
                text += "message \"" + messages[i].text + "\"; ";
        }
        const std::vector<FakeHost::Question> questions = host.Questions();
        for (size_t i = questionsBefore; i < questions.size(); ++i)
            text += "question " + std::to_string(questions[i].code) + "; ";
        for (const std::string& line : progressErrors)
            text += "progress \"" + line + "\"; ";
        if (const int reason = shell::Mailbox().AbortReason.load(); reason != 0)
            text += "worker gave up (" + std::to_string(reason) + "); ";
        return text;
    }

    void ShowWindow()
    {
        window = std::make_unique<CMainFrameWindow>(frame, nullptr, nullptr);
        frame.SetFileChooser(&chooser);
        shell::IFrameServices::SetCurrent(&frame);
        window->show();
    }
    // The window shown when it is not yet and the Connect command clicked; false when the program
    // did not connect.
    bool ConnectByMenu()
    {
        if (window == nullptr)
            ShowWindow();
        dialogs.Expect<CAccessLevelDlg>([](CAccessLevelDlg& dlg) {
            dlg.UserClick(CAccessLevelDlg::kIdConfigurator);
            dlg.UserType(CAccessLevelDlg::kIdPassword, u"2222");
            dlg.UserClick(CAccessLevelDlg::kIdApply);
        });
        const bool triggered = Trigger(FrameCmd::kConnect);
        dialogs.ClearScripts();
        return triggered && frame.IsConnected();
    }

    // The line's seeded faults on the relay: a garbled and a dropped byte in 1 % of the answers
    // each, 1 % of them late, and the connection cut at the command `cutAt`.
    void SeedLineFaults(uint32_t seed, int cutAt)
    {
        sim::CFaultPlan& faults = relay->Faults();
        faults.ByChance(0.01, seed, {.kind = sim::FaultKind::GarbleByte});
        faults.ByChance(0.01, seed * 7 + 1, {.kind = sim::FaultKind::DropByte});
        faults.ByChance(0.01, seed * 7 + 2, {.kind = sim::FaultKind::DelayFirstByte, .ms = 1500});
        faults.OnCommand(cutAt, {.kind = sim::FaultKind::CutConnection});
    }

    // A run stopped at `step`, with what the user was shown.
    FileRoadOutcome Stopped(const std::string& step) const { return {false, step, ShownErrors()}; }

    // Every group of the model read, as the user sees the connect's reading end; false when the
    // connection was lost first.
    bool WaitForModelRead()
    {
        return WaitFor(20000 * kSlowdown, [this] {
                   for (const auto& group : document.Device().Groups()) {
                       if (group->IsNotYetRead())
                           return !frame.IsConnected();
                   }
                   return true;
               }) &&
               frame.IsConnected();
    }

    // A program without a window, a document or a connection, as at start.
    void StartNextRun()
    {
        window.reset();
        if (frame.IsConnected())
            frame.DisconnectDevice();
        ASSERT_NO_FATAL_FAILURE(ResetToEmptyProgram());
        messagesBefore = host.Messages().size();
        questionsBefore = host.Questions().size();
        progressErrors.clear();
    }

    // The errors the progress windows of this run showed.
    std::vector<std::string> progressErrors;
    // What the host showed before this run.
    size_t messagesBefore = 0;
    size_t questionsBefore = 0;
};
