#pragma once
// Groups against the relay simulator: a relay from a fixture text or file, served on a
// pseudo-terminal (the serial port COM7) and on a loopback TCP port, the access state reset, and
// small helpers to compare what a group holds.

#include "../comm/PortTestSupport.h"

#include "comm/AccessState.h"
#include "comm/TcpPort.h"
#include "common/Utf8.h"
#include "model/Device.h"
#include "model/DeviceModelState.h"
#include "model/ParamGroup.h"
#include "shell/ModelOptions.h"

#include "FreshModelState.h"
#include "RelayOnLine.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

inline std::vector<std::string> Names(const CParamGroup& group)
{
    std::vector<std::string> names;
    for (const auto& item : group.Items())
        names.push_back(item->GetName());
    return names;
}

// Element texts as one value list holds them.
inline std::u16string Joined(const std::vector<std::string>& values)
{
    std::string text;
    for (size_t i = 0; i < values.size(); ++i)
        text += (i == 0 ? "" : "\r\n") + values[i];
    return Utf8ToUtf16(text);
}

// Reads every menu group the way the device will: an item table for type 34, else the group's
// info (the subclass pass for the types whose class reads another group's info) and the
// descriptions of its items.
inline void ReadMenuGroups(CComPort& port, CProgressLogDlg& dlg, const sim::CSimDevice& relay, CDevice& device)
{
    for (const sim::CSimGroup& g : relay.groups) {
        if (!g.inMenu)
            continue;
        SCOPED_TRACE(g.name);
        auto group = std::make_unique<CParamGroup>();
        group->SetName(g.name);
        CParamGroup* read = device.AddGroup(std::move(group));
        if (g.type == 34) {
            EXPECT_EQ(read->ReadItemTable(&port, &dlg, true), 1);
        } else {
            EXPECT_EQ(read->ReadInfo(&port, &dlg, g.type == 4 || g.type == 19), 1);
            EXPECT_TRUE(read->ReadParamInfos(&port, &dlg));
        }
    }
}

// What an editor does with a value the user committed: the element takes it and the item is
// marked changed.
inline void Edit(CParameter& item, int element, std::u16string_view value)
{
    item.SetValue(element, value);
    item.SetWriteFlags(kWriteChanged);
    item.ClearReadFlags(kReadSynchronised);
}

// The texts of a progress window's log, for tests without a port.
struct PortLog : PortTest {
    using PortTest::Contains;
    using PortTest::LogTexts;
};

class GroupTest : public PortTest {
protected:
    FreshModelState freshState;

    static constexpr int kRelayCom = kRelayComNumber;

    void SetUp() override
    {
        PortTest::SetUp();
        CAccessState::Current().SetLevel(kAccessOperator);
        dlg.Create();
    }
    void TearDown() override
    {
        tcp.Close();
        PortTest::TearDown();
        relay.reset();
    }

    // The relay of a fixture text, serving on the pty with `port` open on it; `commands` may
    // change its commands before it serves.
    void StartRelay(const std::string& json, const std::function<void(sim::CCommandTable&)>& commands = {})
    {
        std::optional<sim::CSimDevice> device = RelayDevice(QByteArray::fromStdString(json));
        ASSERT_TRUE(device.has_value());
        Serve(std::move(*device), commands);
    }
    void StartRelayFile(const std::string& file)
    {
        std::optional<sim::CSimDevice> device = ShippedRelayDevice(file);
        ASSERT_TRUE(device.has_value());
        Serve(std::move(*device));
    }
    void Serve(sim::CSimDevice device, const std::function<void(sim::CCommandTable&)>& commands = {})
    {
        relay = StartRelayOnTcp(std::move(device), WithCommands(commands));
        ASSERT_NE(relay, nullptr);
        ASSERT_TRUE(ServeOnCom(*relay, kRelayCom));
        ASSERT_TRUE(port.Open(u"COM7", 38400));
        tcp.Settings().networkAddress = u"127.0.0.1";
        tcp.Settings().networkPort = std::to_string(relay->TcpPort());
        CComPort::PortSettings& s = tcp.Settings();
        s.responseTimeoutMs = 8000;
        s.silenceTimeoutMs = kRelaySilenceMs;
        s.messageTimeoutMs = 5000;
        port.Settings().silenceTimeoutMs = kRelaySilenceMs;
    }
    bool OpenTcp() { return tcp.Open(u"Network", 0, &dlg); }
    // Short waits for a relay that is meant to stay silent (the port takes them when it opens).
    void QuickTimeouts()
    {
        port.Close();
        SetTimeouts(1000, 300, 1000);
        ASSERT_TRUE(port.Open(u"COM7", 38400));
    }

    // A group of that name, as the device would make it from its menu line.
    static std::unique_ptr<CParamGroup> Group(const std::string& name, int32_t type = 0)
    {
        auto group = std::make_unique<CParamGroup>();
        group->SetName(name);
        group->SetGroupType(type);
        return group;
    }

    std::vector<std::string> Commands() const { return relay->Transcript().Commands(); }
    std::vector<std::string> Log() const { return LogTexts(dlg); }

    platform::ScopedClockSpeed fast{10};
    std::unique_ptr<sim::CSimulator> relay;
    CTcpPort tcp;
    CProgressLogDlg dlg;
};
