#pragma once
// What the plugin host's tests share: a document with a handful of items, a launcher that starts
// nothing, descriptor texts, and a plugin's end of the connection driven from the test itself.

#include "app/plugins/PluginFrame.h"
#include "app/plugins/PluginFrameReader.h"
#include "app/plugins/PluginLauncher.h"
#include "app/plugins/PluginServices.h"
#include "common/Utf8.h"
#include "model/Parameter.h"
#include "platform/Clock.h"
#include "platform/ListenSocket.h"
#include "platform/PeerProcess.h"
#include "platform/TcpSocket.h"

#include <QFile>
#include <QString>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class FakePluginServices : public IPluginServices {
public:
    struct Commit {
        std::string name;
        int element;
        std::u16string text;
    };

    bool HasDeviceModel() const override { return model; }
    int CurrentGroup() const override { return group; }
    std::optional<std::string> CurrentGroupName() const override { return groupName; }
    CParameter* FindParamByName(std::u16string_view name) override
    {
        ++lookups;
        for (const auto& item : items) {
            if (Utf8ToUtf16(item->GetName()) == name)
                return item.get();
        }
        return nullptr;
    }
    // Stores the way the parameter view does for an item written with the other changes.
    bool CommitValue(CParameter& item, int element, std::u16string_view text) override
    {
        commits.push_back({item.GetName(), element, std::u16string(text)});
        if (duringCommit)
            duringCommit();
        if (!acceptCommits)
            return false;
        item.SetValue(element, text);
        item.SetWriteFlags(kWriteChanged);
        item.ClearReadFlags(kReadSynchronised);
        item.PropagateToLinked(element);
        return true;
    }

    // An item as a description at the operator level leaves it.
    CParameter& AddItem(const std::string& name, const std::u16string& values, int32_t length,
                        int32_t requiredLevel = kAccessOperator, bool writable = true)
    {
        auto item = std::make_unique<CParameter>();
        item->ResetFlags();
        item->SetName(name);
        item->GetValueList().SetText(values);
        item->SetLength(length);
        item->SetElementCount(length);
        item->SetRequiredLevel(requiredLevel);
        if (writable)
            item->SetWriteFlags(kWriteWritable);
        else
            item->ClearWriteFlags(kWriteWritable);
        items.push_back(std::move(item));
        return *items.back();
    }

    bool model = true;
    int group = -1;
    std::optional<std::string> groupName;
    bool acceptCommits = true;
    std::function<void()> duringCommit;
    std::vector<std::unique_ptr<CParameter>> items;
    std::vector<Commit> commits;
    int lookups = 0;
};

// Starts nothing; reports the process it is told to, the test's own by default, so that the
// test's connection counts as the launched plugin's.
class FakeLauncher : public IPluginLauncher {
public:
    struct Launch {
        QString program;
        QStringList arguments;
        QString token;
    };
    std::optional<int64_t> Start(const QString& program, const QStringList& arguments, const QString& token) override
    {
        launches.push_back({program, arguments, token});
        return process;
    }
    std::optional<int64_t> process = platform::CurrentProcessId();
    std::vector<Launch> launches;
};

// A port that nothing listens on just now.
inline int FreePort()
{
    platform::CListenSocket probe;
    EXPECT_TRUE(probe.Listen(0));
    return probe.Port();
}

inline std::string DescriptorText(const std::string& location, int port, const std::string& menu = {},
                                  const std::string& autoStart = "True", const std::string& mode = "Window",
                                  const std::string& extra = {})
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Settings>\r\n <Morvex3>\r\n  <Location>" + location +
           "</Location>\r\n  <Port>" + std::to_string(port) + "</Port>\r\n  <AutoStart>" + autoStart +
           "</AutoStart>\r\n  <Menu>" + menu + "</Menu>\r\n </Morvex3>\r\n <Plugin>\r\n  <Mode>" + mode +
           "</Mode>\r\n  <Position>10, 20</Position>\r\n  <Size>300, 200</Size>\r\n </Plugin>\r\n" + extra +
           "</Settings>\r\n";
}

inline bool WriteFile(const QString& path, const std::string& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) &&
           file.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size());
}

// The plugin's end of the connection, in the test's own thread: every wait polls the host.
class PluginPeer {
public:
    explicit PluginPeer(std::function<void()> poll) : m_poll(std::move(poll)) {}

    bool Connect(int port)
    {
        if (m_socket.StartConnect("127.0.0.1", static_cast<uint16_t>(port)) == platform::ConnectState::Failed)
            return false;
        for (int i = 0; i < 200; ++i) {
            const auto state = m_socket.PollConnect(5);
            if (state == platform::ConnectState::Connected)
                return true;
            if (state == platform::ConnectState::Failed)
                return false;
            m_poll();
        }
        return false;
    }
    void SendRaw(const std::string& bytes) { ASSERT_EQ(m_socket.Send(bytes), static_cast<int>(bytes.size())); }
    void Send(uint8_t type, const std::string& payload = {}) { SendRaw(*EncodePluginFrame(type, payload)); }

    // Polls the host for up to `ms` and gives the next frame from it, if any came.
    std::optional<PluginFrame> Next(uint32_t ms = 1000)
    {
        const uint32_t start = platform::TickCount();
        for (;;) {
            if (auto frame = m_reader.Next())
                return frame;
            if (m_closed || platform::TicksElapsed(start, ms))
                return std::nullopt;
            m_poll();
            char buffer[4096];
            const int n = m_socket.Receive(buffer, sizeof buffer, 2);
            if (n < 0)
                m_closed = true;
            else if (n > 0)
                m_reader.Append(std::string_view(buffer, static_cast<std::size_t>(n)));
        }
    }
    // The next frame that is not a keep-alive (those are answered).
    std::optional<PluginFrame> Reply(uint32_t ms = 1000)
    {
        for (;;) {
            auto frame = Next(ms);
            if (!frame || frame->type != PluginMessage::kKeepAlive)
                return frame;
            Send(PluginMessage::kKeepAlive, std::string(1, static_cast<char>(frame->payload.at(0) + 1)));
        }
    }
    // Polls for `ms` and tells whether the host closed the connection meanwhile.
    bool ClosedWithin(uint32_t ms)
    {
        while (auto frame = Next(ms)) {
        }
        return m_closed;
    }
    bool Closed() const { return m_closed; }

private:
    std::function<void()> m_poll;
    platform::CTcpSocket m_socket;
    CPluginFrameReader m_reader;
    bool m_closed = false;
};
