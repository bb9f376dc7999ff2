#pragma once
// The relay with a signal player (sim/devices/player-feeder.json) on a pseudo-terminal reached as
// COM7, and what its player holds: the command log and the words of a channel's buffer.

#include "../comm/PortTestSupport.h"

#include "RelayOnLine.h"
#include "Simulator.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class PlayerRelayBase : public PortTest {
protected:
    static constexpr int kRelayCom = 7;

    void TearDown() override
    {
        PortTest::TearDown();
        relay.reset();
    }

    void StartRelay(const std::function<void(sim::CSimDevice&)>& change)
    {
        std::optional<sim::CSimDevice> device = ShippedRelayDevice("player-feeder.json");
        ASSERT_TRUE(device.has_value());
        if (change)
            change(*device);
        relay = StartRelayOnCom(std::move(*device), kRelayCom);
        ASSERT_NE(relay, nullptr);
        SetTimeouts(8000, kRelaySilenceMs, 5000);
        ASSERT_TRUE(port.Open(u"COM7", 38400));
    }

    std::vector<std::string> PlayerLog()
    {
        return relay->WithDevice([](sim::CSimDevice& d) { return d.player.log; });
    }

    // The words of `name`'s buffer in `slot`, high byte first as the relay stores them.
    std::vector<uint16_t> Words(const std::string& name, int slot, int count)
    {
        return relay->WithDevice([&](sim::CSimDevice& d) {
            std::vector<uint16_t> words;
            for (const sim::SimPlayerChannel& c : d.player.channels) {
                if (c.name != name)
                    continue;
                const uint32_t base = d.player.BufferAddress(c, slot);
                for (int i = 0; i < count; ++i) {
                    const uint32_t at = base + 2 * static_cast<uint32_t>(i);
                    words.push_back(static_cast<uint16_t>(d.memory.Read(c.prefix, at) << 8 | d.memory.Read(c.prefix, at + 1)));
                }
            }
            return words;
        });
    }

    platform::ScopedClockSpeed fast{10};
    std::unique_ptr<sim::CSimulator> relay;
};
