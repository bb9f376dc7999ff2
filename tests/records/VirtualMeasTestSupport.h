/*
 * Runs the view's state against a simulated relay with the threads split as in the program. A test
 * acts on the view from its own thread, the view signals the event, and the worker answers by
 * letting the view talk to the relay through the port. Start has to come first, and EnableAndRead
 * hands the event to the view. After each action WaitIdle lets the worker finish before the test
 * looks at the rows, the player log or the relay's memory.
 */
#pragma once
// The virtual measurement view's state against the simulated relay's signal player
// (sim/devices/player-feeder.json on a pseudo-terminal), served by a worker thread that waits for
// the view's event as the program's worker does.

#include "PlayerRelayTestSupport.h"

#include "platform/Event.h"
#include "records/VirtualMeas.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class VirtualMeasRelayTest : public PlayerRelayBase {
protected:
    void TearDown() override
    {
        // The worker uses the port, so it has to be joined before the base class tears the relay
        // down.
        StopWorker();
        PlayerRelayBase::TearDown();
    }

    void Start(const std::function<void(sim::CSimDevice&)>& change = {})
    {
        StartRelay(change);
        vm.SetForm({[this] { ++notified; }, {}});
        worker = std::thread([this] {
            while (!stopWorker.load()) {
                // The short timeout makes the loop look at stopWorker again even when no event
                // comes.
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
        // A test may stop the worker itself; the call from TearDown then finds nothing to join.
        if (worker.joinable())
            worker.join();
    }

    // Until the worker has served every signal and stayed idle for a while.
    void WaitIdle()
    {
        // Five quiet looks in a row are asked for, since the worker can seem idle between taking
        // the event and setting busy.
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
        // This failure does not end the test, which goes on with row 0.
        ADD_FAILURE() << "no row " << name;
        return 0;
    }
    VirtualChannel Shown(const std::string& name) { return vm.Take().rows.at(static_cast<size_t>(Row(name))); }

    // The player log since `from` entries.
    std::vector<std::string> LogSince(size_t from)
    {
        const std::vector<std::string> log = PlayerLog();
        // A start beyond the end of the log gives an empty list.
        return {log.begin() + static_cast<std::ptrdiff_t>(std::min(from, log.size())), log.end()};
    }

    std::vector<int16_t> SignedWords(const std::string& name, int slot, int count)
    {
        // The conversion keeps the 16 bits, so 0xFFFF reads as -1.
        const std::vector<uint16_t> words = Words(name, slot, count);
        return {words.begin(), words.end()};
    }

    CVirtualMeas vm;
    platform::CEvent event;
    std::thread worker;
    std::atomic<bool> stopWorker{false};
    std::atomic<bool> busy{false};
    // Atomic because the view may call back from the worker while the test reads the count.
    std::atomic<int> notified{0};
};

