#pragma once
// A device port on one side of a pseudo-terminal and the test on the other, playing the relay or
// the modem; the program's folders, profile and host all point into the test's temporary folder.

#include "comm/ComPort.h"
#include "common/Host.h"
#include "common/ProgramContext.h"
#include "common/ProgressLogDlg.h"
#include "platform/Clock.h"
#include "platform/PortNameMap.h"
#include "platform/ProgramFiles.h"
#include "platform/Profile.h"
#include "platform/PseudoTerminal.h"

#include "FakeHost.h"
#include "TempFolder.h"

#include <QDirIterator>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The far end of the line, run by a thread of its own: each step waits until the port has sent
// its text (an empty text: at once), waits its delay and then answers.
class ScriptedPeer {
public:
    struct Step {
        std::string expect;
        std::string reply;
        uint32_t delayMs = 0;
    };

    explicit ScriptedPeer(platform::CPseudoTerminal& pty) : m_pty(pty) {}
    ~ScriptedPeer() { Stop(); }
    ScriptedPeer(const ScriptedPeer&) = delete;
    ScriptedPeer& operator=(const ScriptedPeer&) = delete;

    void Run(std::vector<Step> steps)
    {
        m_thread = std::thread([this, steps = std::move(steps)] { Play(steps); });
    }
    void Stop()
    {
        m_stop.store(true);
        if (m_thread.joinable())
            m_thread.join();
    }
    // Everything the port sent so far.
    std::string Received() const
    {
        std::lock_guard lock(m_mutex);
        return m_received;
    }
    // Waits up to `timeoutMs` until the port has sent `text`.
    bool WaitFor(const std::string& text, uint32_t timeoutMs = 2000) const
    {
        return WaitUntil([&] { return Received().find(text) != std::string::npos; }, timeoutMs);
    }
    // Waits up to `timeoutMs` until the whole script has been played.
    bool WaitUntilFinished(uint32_t timeoutMs = 2000) const
    {
        return WaitUntil([&] { return Finished(); }, timeoutMs);
    }
    // The tick count at which each step's text had arrived.
    std::vector<uint32_t> MatchTicks() const
    {
        std::lock_guard lock(m_mutex);
        return m_matchTicks;
    }
    bool Finished() const { return m_finished.load(); }

private:
    template <class Condition>
    static bool WaitUntil(Condition done, uint32_t timeoutMs)
    {
        const uint32_t start = platform::TickCount();
        while (!done()) {
            if (platform::TicksElapsed(start, timeoutMs))
                return false;
            platform::SleepMs(5);
        }
        return true;
    }
    void Play(const std::vector<Step>& steps)
    {
        size_t from = 0;
        for (const Step& step : steps) {
            while (!Matched(step.expect, from)) {
                if (m_stop.load())
                    return;
                ReadInput(5);
            }
            const uint32_t start = platform::TickCount();
            while (!platform::TicksElapsed(start, step.delayMs) && !m_stop.load())
                ReadInput(std::min<uint32_t>(5, step.delayMs - platform::TicksSince(start)));
            if (!step.reply.empty())
                m_pty.Write(step.reply);
        }
        m_finished.store(true);
        while (!m_stop.load())
            ReadInput(5);
    }
    bool Matched(const std::string& expect, size_t& from)
    {
        std::lock_guard lock(m_mutex);
        const size_t at = m_received.find(expect, from);
        if (at == std::string::npos)
            return false;
        from = at + expect.size();
        m_matchTicks.push_back(platform::TickCount());
        return true;
    }
    void ReadInput(uint32_t waitMs)
    {
        char buffer[512];
        const int n = m_pty.Read(buffer, sizeof buffer, waitMs);
        if (n > 0) {
            std::lock_guard lock(m_mutex);
            m_received.append(buffer, static_cast<size_t>(n));
        }
    }

    platform::CPseudoTerminal& m_pty;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_finished{false};
    mutable std::mutex m_mutex;
    std::string m_received;
    std::vector<uint32_t> m_matchTicks;
};

class PortTest : public ::testing::Test {
protected:
    static constexpr int kComNumber = 5;
    // The silence time-out against the simulator: its thread may stall on a loaded machine, and
    // with the clock ten times fast the default second would be a tenth of a real one.
    static constexpr uint32_t kRelaySilenceMs = 3000;
    static constexpr const char16_t* kComName = u"COM5";

    void SetUp() override
    {
        ASSERT_TRUE(pty.Open());
        platform::CPortNameMap::Current().SetOverride(kComNumber, pty.SlavePath());
        platform::CProgramFiles::SetUserDataFolder(temp.File("user"));
        profile = platform::CProfile::FromFile(temp.File("profile.ini"));
        profile->WriteString("Settings", "TempPath", temp.File("tmp"));
        platform::CProfile::SetCurrent(profile.get());
        IHost::SetCurrent(&host);
        ProgramContext context;
        context.programName = "Zoltcfg";
        ProgramContext::SetCurrent(context);
        SetTimeouts(8000, 1000, 5000);
    }

    void TearDown() override
    {
        port.Close();
        IHost::SetCurrent(nullptr);
        platform::CProfile::SetCurrent(nullptr);
        platform::CPortNameMap::Current().ClearOverrides();
        platform::CProgramFiles::SetUserDataFolder({});
        ProgramContext::SetCurrent({});
    }

    void SetTimeouts(uint32_t response, uint32_t silence, uint32_t message)
    {
        CComPort::PortSettings& s = port.Settings();
        s.responseTimeoutMs = response;
        s.silenceTimeoutMs = silence;
        s.messageTimeoutMs = message;
    }

    bool OpenPort(int32_t rate = 38400, CProgressLogDlg* progress = nullptr)
    {
        return port.Open(kComName, rate, progress);
    }

    // What the port sent, waiting up to `timeoutMs` for `count` bytes.
    std::string ReadFromPort(size_t count, uint32_t timeoutMs = 1000)
    {
        std::string got;
        const uint32_t start = platform::TickCount();
        while (got.size() < count && !platform::TicksElapsed(start, timeoutMs)) {
            char buffer[512];
            const int n = pty.Read(buffer, sizeof buffer, 20);
            if (n > 0)
                got.append(buffer, static_cast<size_t>(n));
        }
        return got;
    }

    // The texts of a progress window's log behind their "nnn. hh:mm:ss - " heads.
    static std::vector<std::string> LogTexts(const CProgressLogDlg& dlg)
    {
        std::vector<std::string> texts;
        for (const auto& entry : dlg.State()->LogLines(0)) {
            const qsizetype dash = entry.text.indexOf(" - ");
            texts.push_back((dash < 0 ? entry.text : entry.text.mid(dash + 3)).toStdString());
        }
        return texts;
    }

    static bool Contains(const std::vector<std::string>& lines, const std::string& line)
    {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    // Every file below the test's folder, by path.
    std::vector<QString> FilesLeft() const
    {
        std::vector<QString> files;
        QDirIterator it(temp.Path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.push_back(it.next());
        return files;
    }

    TempFolder temp;
    platform::CPseudoTerminal pty;
    FakeHost host;
    std::unique_ptr<platform::CProfile> profile;
    CComPort port;
};
