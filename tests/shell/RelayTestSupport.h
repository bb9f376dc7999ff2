#pragma once
// The connection dialogs against the relay simulator: a relay on a pseudo-terminal that the test's
// port reaches as COM7, the program's access state reset around each test, dialogs answered by
// scripts and message boxes recorded by the fake host.

#include "../comm/PortTestSupport.h"

#include "comm/AccessState.h"

#include "FreshAccessState.h"
#include "FakeDialogHost.h"

#include "RelayOnLine.h"

#include <functional>

// Commands of a relay that answers the password `refused` with an error line.
inline std::function<void(sim::CCommandTable&)> RefusePassword(std::string refused)
{
    return [refused](sim::CCommandTable& table) {
        const sim::CommandHandler setItem = *table.Find("s");
        table.Add("s", [setItem, refused](sim::CCommandContext& command) {
            if (command.Arguments() == "pwd=" + refused)
                command.AddError("Password refused");
            else
                setItem(command);
        });
    };
}

class RelayTest : public PortTest {
protected:
    FreshAccessState freshState;

    static constexpr int kRelayCom = kRelayComNumber;

    void SetUp() override
    {
        PortTest::SetUp();
        IDialogHost::SetCurrent(&dialogs);
    }
    void TearDown() override
    {
        port.Close();
        relay.reset();
        IDialogHost::SetCurrent(nullptr);
        PortTest::TearDown();
    }

    // Starts the relay of `json` (`change` edits it first, `commands` its commands) and opens the
    // port to it.
    void StartRelay(const QByteArray& json, const std::function<void(sim::CSimDevice&)>& change = {},
                    const std::function<void(sim::CCommandTable&)>& commands = {})
    {
        std::optional<sim::CSimDevice> device = RelayDevice(json);
        ASSERT_TRUE(device.has_value());
        if (change)
            change(*device);
        relay = StartRelayOnCom(std::move(*device), kRelayCom, WithCommands(commands));
        ASSERT_NE(relay, nullptr);
        SetTimeouts(8000, kRelaySilenceMs, 5000);
        ASSERT_TRUE(port.Open(u"COM7", 38400));
    }

    std::vector<std::string> Commands() const { return relay->Transcript().Commands(); }
    // The commands from the `first` one on.
    std::vector<std::string> CommandsFrom(size_t first) const
    {
        const std::vector<std::string> all = Commands();
        return first < all.size() ? std::vector<std::string>(all.begin() + static_cast<long>(first), all.end())
                                  : std::vector<std::string>();
    }
    size_t CommandCount() const { return static_cast<size_t>(relay->Transcript().CommandCount()); }

    // The texts of the plain message boxes shown so far.
    std::vector<std::string> Warnings() const
    {
        std::vector<std::string> texts;
        for (const FakeHost::Message& message : host.Messages())
            texts.push_back(message.text);
        return texts;
    }

    platform::ScopedClockSpeed fast{10};
    std::unique_ptr<sim::CSimulator> relay;
    FakeDialogHost dialogs;
};
