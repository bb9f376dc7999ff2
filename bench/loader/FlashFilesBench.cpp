// Sending a 256 KB file into the Q47 relay's flash file system and fetching it back, over a
// pseudo-terminal paced at 115200 bit/s, with the simulator's programming and erase times. The
// wire time counts both directions (the line is half duplex in use: one frame or reply at a time),
// so total / (wire + device) shows what the turnarounds and the free-space search add.

#include "FlashFilesBench.h"
#include "LoaderBench.h"

#include "loader/FirmwareLoader.h"

#include "comm/ComPort.h"
#include "common/ProgressLogDlg.h"
#include "platform/ProgramFiles.h"

#include "Simulator.h"
#include "device/SimFlashObjects.h"
#include "device/SimLoader.h"
#include "stages/LoaderStage.h"

#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace {

using namespace bench;

constexpr uint32_t kRate = 115200;
constexpr uint32_t kFileSize = 256 * 1024;
constexpr const char* kFixture = "loader-q47-objects.json";

// The bytes of the replies to the frames sent: a read's data frame, else a status.
size_t ReplyBytes(const std::string& frame)
{
    if (frame.size() >= 7 && static_cast<uint8_t>(frame[1]) == kLoaderReadMemory)
        return static_cast<uint8_t>(frame[6]) + 7u;
    if (frame.size() >= 2 && static_cast<uint8_t>(frame[1]) == kLoaderAllocBuffer)
        return 7;
    return 2;
}

struct Figures {
    int result = 0;
    size_t bytes = 0;
    double wireS = 0, deviceS = 0, totalS = 0;
};

Figures Time(sim::CSimLoader& relay, const std::function<int()>& step)
{
    Figures f;
    relay.ClearFrames();
    const double busy = relay.BusyMs();
    const auto start = std::chrono::steady_clock::now();
    f.result = step();
    f.totalS = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (const std::string& frame : relay.Frames())
        f.bytes += frame.size() + ReplyBytes(frame);
    f.wireS = static_cast<double>(f.bytes) * kBitsPerByte / kRate;
    f.deviceS = (relay.BusyMs() - busy) / 1000.0;
    return f;
}

void Print(const char* what, const Figures& f)
{
    const double ratio = f.wireS + f.deviceS > 0 ? f.totalS / (f.wireS + f.deviceS) : 0;
    std::printf("%-28s %8u %9zu %9.1f %9.1f %9.1f %7.3f %d\n", what, kRate, f.bytes / 1024, f.wireS, f.deviceS,
                f.totalS, ratio, f.result);
    std::fflush(stdout);
}

} // namespace

int RunFlashFilesBench()
{
    QTemporaryDir folder;
    if (!folder.isValid())
        return EXIT_FAILURE;
    std::unique_ptr<BenchRelay> bench = StartRelay(kFixture, 38400, [](sim::MaintenanceConfig&, sim::LoaderConfig& config) {
        config.mode = kModeLoaderQ47Validate;
    });
    if (!bench)
        return EXIT_FAILURE;
    platform::CProgramFiles::SetUserDataFolder(folder.filePath("data"));
    CComPort& port = bench->port;
    sim::CSimulator& relay = *bench->relay;
    std::shared_ptr<sim::CSimLoader> simLoader = bench->loader;
    CProgressLogDlg dlg;
    dlg.Create();
    CFirmwareLoader loader;
    loader.SetWorkFolder(folder.filePath("work"));
    bool empty = false;
    if (loader.ReadBootHeader(port, &dlg, false) == 0 ||
        loader.ReadProgramHeader(port, &dlg, empty, false) == 0 || loader.ChangeBitRate(port, &dlg, kRate) == 0) {
        std::fprintf(stderr, "could not prepare the relay at %u bit/s\n", kRate);
        for (const auto& entry : dlg.State()->LogLines(0))
            std::fprintf(stderr, "  %s\n", entry.text.toStdString().c_str());
        relay.Stop();
        return EXIT_FAILURE;
    }
    const QString path = folder.filePath("bench.bin");
    QFile out(path);
    // Text-like bytes in the first half, which travel compressed, and random ones in the second.
    std::string bytes(kFileSize, '\0');
    uint32_t x = 1;
    for (size_t i = 0; i < bytes.size(); ++i) {
        x = x * 1103515245u + 12345u;
        bytes[i] = static_cast<char>(i < kFileSize / 2 ? "relay settings file\r\n"[i % 21] + (i / 2048) % 3
                                                       : static_cast<int>(x >> 16));
    }
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes.data(), kFileSize) != kFileSize)
        return EXIT_FAILURE;
    out.close();

    std::printf("%-28s %8s %9s %9s %9s %9s %7s %s\n", "step", "bit/s", "line KB", "wire s", "device s", "total s",
                "ratio", "result");
    const Figures sent = Time(*simLoader, [&] { return loader.WriteFlashFile(port, &dlg, path, 0, true); });
    Print("send 256 KB file", sent);
    uint32_t address = 0;
    for (const sim::SimFlashObject& o : sim::ListFlashObjects(*simLoader, 0x400000, 0x800000)) {
        if (o.name == "bench.bin")
            address = o.address;
    }
    const Figures fetched = Time(*simLoader, [&] { return loader.SaveFetchedFile(port, &dlg, address); });
    Print("fetch it back", fetched);
    QFile back(loader.FetchedFilesFolder() + "/bench.bin");
    const bool same = back.open(QIODevice::ReadOnly) && back.readAll().toStdString() == bytes;
    std::printf("fetched copy %s\n", same ? "matches" : "DIFFERS");
    port.Close();
    relay.Stop();
    return same && sent.result == 1 && fetched.result == 1 ? EXIT_SUCCESS : EXIT_FAILURE;
}
