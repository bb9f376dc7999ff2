/*
 * Makes repeatable code-like bytes and brings up a simulated relay from a device fixture, with a
 * port open to it. The same JSON text is parsed twice, into the device and into its maintenance
 * configuration, from which the loader's configuration is derived. One loader object serves the
 * maintenance commands, the loader front end and the caller. The relay must be on its
 * pseudo-terminal before the port opens, because the port finds it by a COM number mapped to that
 * path.
 */
#include "LoaderBench.h"

#include "platform/PortNameMap.h"

#include "device/DeviceFixture.h"
#include "stages/LoaderStage.h"

#include <QFile>

#include <cstdio>
#include <optional>

namespace bench {
namespace {

// The serial port the pseudo-terminal stands in for.
constexpr int kRelayCom = 7;

} // namespace

// The same size and seed give the same bytes. The fourth of every five 4096-byte blocks (first at
// offset 12288) is a table counting 0, 3, 6 up to 189. Elsewhere four bytes from 0x4E to 0x5D
// alternate with four from 0 to 0xFD.
std::string CodeLike(size_t size, uint32_t seed)
{
    std::string bytes(size, '\0');
    uint32_t x = seed;
    for (size_t i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        const bool table = i / 4096 % 5 == 3;
        bytes[i] = static_cast<char>(table ? (i % 64) * 3 : (i % 8 < 4 ? 0x4E + (x >> 28) : (x >> 16) % 0xFE));
    }
    return bytes;
}

std::unique_ptr<BenchRelay> StartRelay(const char* fixture, uint32_t portRate,
                                       const std::function<void(sim::MaintenanceConfig&, sim::LoaderConfig&)>& adjust)
{
    QFile file(QStringLiteral(ZOLT_SIM_DEVICES_DIR "/") + fixture);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s does not open\n", fixture);
        return nullptr;
    }
    const QByteArray json = file.readAll();
    std::string error;
    std::optional<sim::CSimDevice> device = sim::ParseDeviceFixture(json, fixture, error);
    std::optional<sim::MaintenanceConfig> maintenance = sim::ParseMaintenance(json, error);
    if (!device || !maintenance) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return nullptr;
    }
    device->pace = true;
    auto bench = std::make_unique<BenchRelay>();
    bench->maintenance = *maintenance;
    sim::LoaderConfig config = sim::LoaderConfigFor(bench->maintenance);
    config.programMsPerKB = kProgramMsPerKB;
    config.eraseMsPerSector = kEraseMsPerSector;
    // Runs before the rate is read below, so a changed firmwareBitRate reaches both the line and a
    // port opened with portRate 0.
    if (adjust)
        adjust(bench->maintenance, config);
    device->line.bitRate = bench->maintenance.firmwareBitRate;
    bench->loader = std::make_shared<sim::CSimLoader>(config);
    bench->relay = std::make_unique<sim::CSimulator>(std::move(*device));
    sim::RegisterMaintenanceCommands(bench->relay->Commands(), bench->loader, bench->maintenance);
    bench->relay->AddFrontEnd(sim::MakeLoaderFrontEnd(bench->loader));
    if (!bench->relay->StartPty()) {
        std::fprintf(stderr, "the pseudo-terminal does not open\n");
        return nullptr;
    }
    platform::CPortNameMap::Current().SetOverride(kRelayCom, bench->relay->PtyPath());
    CComPort::PortSettings& settings = bench->port.Settings();
    settings.responseTimeoutMs = 8000;
    settings.silenceTimeoutMs = 10000;
    settings.messageTimeoutMs = 100000;
    const uint32_t rate = portRate != 0 ? portRate : bench->maintenance.firmwareBitRate;
    if (!bench->port.Open(u"COM7", static_cast<int32_t>(rate))) {
        std::fprintf(stderr, "the port does not open\n");
        bench->relay->Stop();
        return nullptr;
    }
    return bench;
}

} // namespace bench
