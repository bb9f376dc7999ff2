#pragma once
// The virtual measurement view's state against the simulated relay's signal player
// (sim/devices/player-feeder.json on a pseudo-terminal), served by a worker thread that waits for
// the view's event as the program's worker does.

#include "../comm/PortTestSupport.h"

#include "platform/Event.h"
#include "records/VirtualMeas.h"

#include "Simulator.h"
#include "device/DeviceFixture.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class VirtualMeasRelayTest : public PortTest {
protected:
    static constexpr int kRelayCom = 7;

    void TearDown() override
    {
        StopWorker();
        PortTest::TearDown();
        relay.reset();
    }

    void Start(const std::function<void(sim::CSimDevice&)>& change = {})
    {
        std::string error;
        auto device = sim::LoadDeviceFixture(QStringLiteral(ZOLT_SIM_DEVICES_DIR "/player-feeder.json"), error);
        ASSERT_TRUE(device.has_value()) << error;
        if (change)
            change(*device);
        relay = std::make_unique<sim::CSimulator>(std::move(*device));
        ASSERT_TRUE(relay->StartPty());
        platform::CPortNameMap::Current().SetOverride(kRelayCom, relay->PtyPath());
        SetTimeouts(8000, kRelaySilenceMs, 5000);
        ASSERT_TRUE(port.Open(u"COM7", 38400));
        vm.SetForm({[this] { ++notified; }, {}});
        worker = std::thread([this] {
            while (!stopWorker.load()) {
                if (!event.Lock(10))
                    continue;
                busy.store(true);
                vm.ServiceDevice(port, nullptr);
                busy.store(false);
            }
        });
    }

    void StopWorker()
    {
        stopWorker.store(true);
        if (worker.joinable())
            worker.join();
    }

    // Until the worker has served every signal and stayed idle for a while.
    void WaitIdle()
    {
        int quiet = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (quiet < 5 && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            quiet = event.IsSignalled() || busy.load() ? 0 : quiet + 1;
        }
        ASSERT_EQ(quiet, 5) << "the worker did not come to rest";
    }

    void EnableAndRead()
    {
        vm.OnEnableClicked(true);
        vm.Enable(event, nullptr);
        WaitIdle();
    }

    int Row(const std::string& name)
    {
        const CVirtualMeas::Snapshot s = vm.Take();
        for (size_t i = 0; i < s.rows.size(); ++i) {
            if (s.rows[i].name == name)
                return static_cast<int>(i);
        }
        ADD_FAILURE() << "no row " << name;
        return 0;
    }
    VirtualChannel Shown(const std::string& name) { return vm.Take().rows.at(static_cast<size_t>(Row(name))); }

    std::vector<std::string> PlayerLog()
    {
        return relay->WithDevice([](sim::CSimDevice& d) { return d.player.log; });
    }
    // The player log since `from` entries.
    std::vector<std::string> LogSince(size_t from)
    {
        const std::vector<std::string> log = PlayerLog();
        return {log.begin() + static_cast<std::ptrdiff_t>(std::min(from, log.size())), log.end()};
    }

    std::vector<int16_t> Words(const std::string& name, int slot, int count)
    {
        return relay->WithDevice([&](sim::CSimDevice& d) {
            std::vector<int16_t> words;
            for (const sim::SimPlayerChannel& c : d.player.channels) {
                if (c.name != name)
                    continue;
                for (int i = 0; i < count; ++i) {
                    const uint32_t at = d.player.BufferAddress(c, slot) + 2 * static_cast<uint32_t>(i);
                    words.push_back(static_cast<int16_t>(d.memory.Read(c.prefix, at) << 8 | d.memory.Read(c.prefix, at + 1)));
                }
            }
            return words;
        });
    }

    platform::ScopedClockSpeed fast{10};
    std::unique_ptr<sim::CSimulator> relay;
    CVirtualMeas vm;
    platform::CEvent event;
    std::thread worker;
    std::atomic<bool> stopWorker{false};
    std::atomic<bool> busy{false};
    std::atomic<int> notified{0};
};

