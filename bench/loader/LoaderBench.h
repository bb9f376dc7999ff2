#pragma once
// What the loader benchmarks share: code-like bytes, the simulated relay's flash times, and the
// relay of a maintenance fixture on a paced pseudo-terminal with the program's port open to it.

#include "comm/ComPort.h"

#include "Simulator.h"
#include "device/SimLoader.h"
#include "device/SimMaintenance.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace bench {

inline constexpr int kBitsPerByte = 10;             // 8N1
inline constexpr double kProgramMsPerKB = 5.0;      // a word-programmed NOR flash, some 10 us a word
inline constexpr uint32_t kEraseMsPerSector = 700;

// Bytes like code: instructions that repeat with variations, tables, and some random data.
std::string CodeLike(size_t size, uint32_t seed);

struct BenchRelay {
    sim::MaintenanceConfig maintenance;
    std::shared_ptr<sim::CSimLoader> loader;
    std::unique_ptr<sim::CSimulator> relay;
    CComPort port;
};

// The relay of `fixture` (in the simulator's devices) on a paced pseudo-terminal, its loader
// programming and erasing at the times above; `adjust` may change both configurations before it
// starts. The port is open at `portRate`, 0 for the relay's firmware rate. None, with the reason on stderr, when that fails.
std::unique_ptr<BenchRelay> StartRelay(const char* fixture, uint32_t portRate,
                                       const std::function<void(sim::MaintenanceConfig&, sim::LoaderConfig&)>& adjust);

int RunFlashWriteBench(const std::vector<uint32_t>& rates);
int RunUpdateBench(const std::vector<uint32_t>& rates);

} // namespace bench
