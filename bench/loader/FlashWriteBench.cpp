// Writing firmware into the simulated relay's flash over a paced pseudo-terminal: a 1 MB image into
// the first generation's external flash, and a Q47 image of 512 KB CPU flash and 2 MB external
// flash, with the simulator's programming and erase times. Prints the wire time of the bytes the
// program sent, the device's programming and erase time, the total, and total / (wire + device):
// with one write frame in flight the line stays busy while the relay programs, so the ratio is to
// stay near 1. The relay's transcript splits the rest: the replies' wire time, the relay's time
// beyond its programming (its answers and the pacing's lateness), the program's own time (from a
// reply on the line to its next frame) and its fixed pauses.

#include "LineSplit.h"
#include "LoaderBench.h"

#include "loader/FirmwareLoader.h"

#include "comm/ComPort.h"
#include "common/ProgressLogDlg.h"

#include "Simulator.h"
#include "device/SimLoader.h"
#include "stages/LoaderStage.h"

#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace {

using namespace bench;

// A firmware file of a small RAM loader and the code segments.
bool WriteFirmware(const QString& path, const std::map<uint32_t, std::string>& code)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const auto records = [&](uint32_t address, const std::string& bytes) {
        return CFirmwareLoader::WriteSRecords(
                   &file, address, {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}) != 0 &&
               file.write("S9030000FC\r\n") > 0;
    };
    if (file.write("# LOADER\r\n-OKA-CODE \"bench.mot\"\r\n") <= 0 || !records(0x408000, CodeLike(0x800, 7)) ||
        file.write("-CODE \"BENCH\"\r\n") <= 0)
        return false;
    for (const auto& [address, bytes] : code) {
        if (CFirmwareLoader::WriteSRecords(&file, address,
                                           {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}) == 0)
            return false;
    }
    return file.write("S9030000FC\r\n") > 0;
}

struct Run {
    const char* what;
    const char* fixture;
    bool q47;
    std::map<uint32_t, std::string> code;
};

struct Figures {
    int result = 0;
    double wireS = 0;
    double deviceS = 0;
    double totalS = 0;
    size_t sent = 0;
    size_t frames = 0;
    LineSplit split;
};

Figures Measure(const Run& run, uint32_t rate, const QString& folder)
{
    Figures f;
    const QString zef = folder + "/bench.zef";
    if (!WriteFirmware(zef, run.code))
        return f;
    std::unique_ptr<BenchRelay> bench = StartRelay(run.fixture, 38400, [&](sim::MaintenanceConfig&, sim::LoaderConfig& config) {
        config.mode = run.q47 ? kModeLoaderQ47Validate : kModeLoaderGen1;
        // The Q47 loader restarted by its CPU flash burn comes back at the rate it ran at.
        config.restartBitRate = rate;
    });
    if (!bench)
        return f;
    CComPort& port = bench->port;
    sim::CSimLoader& simLoader = *bench->loader;
    CProgressLogDlg dlg;
    dlg.Create();
    CFirmwareLoader loader;
    loader.SetWorkFolder(folder + "/work");
    bool empty = false;
    if (loader.LoadFirmwareFile(zef) == 0 || loader.ReadBootHeader(port, &dlg, false) == 0 ||
        loader.ReadProgramHeader(port, &dlg, empty, false) == 0 || loader.ChangeBitRate(port, &dlg, static_cast<int32_t>(rate)) == 0) {
        std::fprintf(stderr, "%s: could not prepare the relay at %u bit/s\n", run.what, rate);
        port.Close();
        bench->relay->Stop();
        return f;
    }
    const double busyBefore = simLoader.BusyMs();
    simLoader.ClearFrames();
    bench->relay->Transcript().Clear();
    StartPauseLog();
    const auto start = BenchClock::now();
    const ImageSection code = *loader.File().CodeSection();
    f.result = run.q47 ? loader.WriteFirmwareCode(port, &dlg, code) : loader.WriteImage(port, &dlg, code, 0, kImageClassFlash);
    const auto end = BenchClock::now();
    f.totalS = std::chrono::duration<double>(end - start).count();
    f.split = SplitLine(bench->relay->Transcript().Chunks(), TakePauses(), start, end, rate);
    for (const std::string& frame : simLoader.Frames())
        f.sent += frame.size();
    f.frames = simLoader.Frames().size();
    f.wireS = static_cast<double>(f.sent) * kBitsPerByte / rate;
    f.deviceS = (simLoader.BusyMs() - busyBefore) / 1000.0;
    port.Close();
    bench->relay->Stop();
    return f;
}

} // namespace

namespace bench {

int RunFlashWriteBench(const std::vector<uint32_t>& chosen)
{
    QTemporaryDir folder;
    if (!folder.isValid())
        return EXIT_FAILURE;
    const std::vector<uint32_t> rates = chosen.empty() ? std::vector<uint32_t>{115200, 921600} : chosen;
    const std::vector<Run> runs = {
        {"first generation, 1 MB", "loader-gen1.json", false, {{0x10000, CodeLike(0x100000, 1)}}},
        {"Q47, 512 KB CPU + 2 MB external", "loader-q47.json", true,
         {{0x000000, CodeLike(0x80000, 2)}, {0x400200, CodeLike(0x200000 - 0x200, 3)}}},
    };
    std::printf("%-34s %8s %9s %9s %9s %9s %7s %6s | %9s %9s %9s %9s %s\n", "image", "bit/s", "sent KB", "wire s",
                "device s", "total s", "ratio", "result", "replies s", "relay+ s", "program s", "pauses s", "frames");
    for (const Run& run : runs) {
        for (uint32_t rate : rates) {
            const Figures f = Measure(run, rate, folder.path());
            const double ratio = f.wireS + f.deviceS > 0 ? f.totalS / (f.wireS + f.deviceS) : 0;
            // The replies' wire time, the relay's time beyond its programming and erasing, and the
            // program's time between a reply on the line and its next frame.
            const LineSplit& s = f.split;
            std::printf("%-34s %8u %9zu %9.1f %9.1f %9.1f %7.3f %6d | %9.2f %9.2f %9.2f %9.2f %zu\n", run.what, rate,
                        f.sent / 1024, f.wireS, f.deviceS, f.totalS, ratio, f.result, s.wireS - s.sentWireS,
                        s.relayS - f.deviceS, s.programS, s.pausesS, f.frames);
            std::fflush(stdout);
        }
    }
    return EXIT_SUCCESS;
}

} // namespace bench
