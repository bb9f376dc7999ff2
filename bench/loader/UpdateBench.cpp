// The whole firmware update of each generation's fixture relay over a pseudo-terminal paced at
// 115200 bit/s, every part of the relay (firmware, boot code, loaders) at that rate, with the
// simulator's programming and erase times. The relay's transcript splits the run: the wire time
// of every byte both ways; the relay's time (from the end of what it heard to its answer:
// programming, erasing, restarting, building answers); the program's pauses (from the end of an
// answer to its next byte, 50 ms or more: the waits the procedure prescribes, polls included);
// and the program's turnarounds (the same gaps below 50 ms). The ratio leaves the pauses out:
// (total - pauses) / (wire + relay).

#include "FirmwareFileText.h"
#include "LoaderBench.h"

#include "common/ProgressLogDlg.h"
#include "common/ProgressLogState.h"
#include "loader/FirmwareLoader.h"

#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace bench {
namespace {

namespace ph = program_header;

constexpr uint32_t kRate = 115200;
constexpr double kPauseFromS = 0.050;

struct Image {
    const char* what;
    const char* fixture;
    const char* keys;  // key lines before the code
    std::map<uint32_t, std::string> code;
};

// The shipped test update's description and RAM loader, then `image`'s key lines and code.
bool WriteFirmware(const QString& path, const Image& image)
{
    QFile update(QStringLiteral(ZOLT_TEST_DATA_DIR "/loader/gen1-update.zef"));
    if (!update.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = FirmwareText(update.readAll(), image.keys, image.code);
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

struct Split {
    double wireS = 0;
    double relayS = 0;
    double pausesS = 0;
    double turnaroundS = 0;
};

Split SplitTranscript(const std::vector<sim::CTranscript::Chunk>& chunks)
{
    using Direction = sim::CTranscript::Direction;
    Split split;
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        const double wire = static_cast<double>(chunks[i].bytes.size()) * kBitsPerByte / kRate;
        split.wireS += wire;
        if (i + 1 == chunks.size() || chunks[i + 1].direction == chunks[i].direction)
            continue;
        const double gap =
            std::max(0.0, std::chrono::duration<double>(chunks[i + 1].at - chunks[i].at).count() - wire);
        if (chunks[i].direction == Direction::Received)
            split.relayS += gap;  // the relay heard the program and answers
        else if (gap >= kPauseFromS)
            split.pausesS += gap;
        else
            split.turnaroundS += gap;
    }
    return split;
}

void Measure(const Image& image, const QString& folder)
{
    const QString zef = folder + "/update.zef";
    if (!WriteFirmware(zef, image)) {
        std::fprintf(stderr, "%s: the firmware file could not be written\n", image.what);
        return;
    }
    std::unique_ptr<BenchRelay> bench =
        StartRelay(image.fixture, kRate, [](sim::MaintenanceConfig& m, sim::LoaderConfig& l) {
            m.firmwareBitRate = m.bootBitRate = m.ramLoaderBitRate = m.reportedBitRate = kRate;
            l.firmwareBitRate = l.ramLoaderBitRate = l.restartBitRate = kRate;
        });
    if (!bench)
        return;
    CProgressLogDlg dlg;
    dlg.Create();
    CFirmwareLoader loader;
    loader.SetWorkFolder(folder + "/work");
    if (loader.LoadFirmwareFile(zef) == 0) {
        std::fprintf(stderr, "%s: %s\n", image.what, loader.LoadError().c_str());
        return;
    }
    bench->relay->Transcript().Clear();
    const double busyBefore = bench->loader->BusyMs();
    const auto start = std::chrono::steady_clock::now();
    const int result = loader.RunFirmwareUpdate(&bench->port, 0, "", "", false, &dlg);
    const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const Split split = SplitTranscript(bench->relay->Transcript().Chunks());
    const double programming = (bench->loader->BusyMs() - busyBefore) / 1000.0;
    bench->port.Close();
    bench->relay->Stop();
    if (result == 0) {
        for (const auto& entry : dlg.State()->LogLines(0))
            std::fprintf(stderr, "%s\n", entry.text.toUtf8().constData());
    }
    const double ratio = split.wireS + split.relayS > 0 ? (total - split.pausesS) / (split.wireS + split.relayS) : 0;
    std::printf("%-30s %8.1f %8.1f %8.1f %12.1f %8.1f %12.2f %7.3f %d\n", image.what, total, split.wireS, split.relayS,
                programming, split.pausesS, split.turnaroundS, ratio, result);
    std::fflush(stdout);
}

} // namespace

int RunUpdateBench(const std::vector<uint32_t>& rates)
{
    if (!rates.empty() && (rates.size() != 1 || rates[0] != kRate)) {
        std::fprintf(stderr, "the update runs at 115200 bit/s only\n");
        return EXIT_FAILURE;
    }
    QTemporaryDir folder;
    if (!folder.isValid())
        return EXIT_FAILURE;
    const std::vector<Image> images = {
        {"first generation, 256 KB", "loader-gen1.json", "",
         {{0x10000, ProgramHeader({"ZOLT 210", "Line protection relay", {2, 2, 0}}) + CodeLike(0x40000 - ph::kSize, 1)}}},
        {"Q47, 64 KB CPU + 512 KB", "loader-q47.json", "-FIRMWARE PrgHeader \"0x400100\"\r\n",
         {{0x000000, CodeLike(0x10000, 2)},
          {0x400100, ProgramHeader({"ZOLT 812", "Feeder protection relay", {6, 3, 0}}) + CodeLike(0x80000 - 0x100 - ph::kSize, 3)}}},
    };
    std::printf("firmware update over the pty at %u bit/s, 8N1 (seconds)\n", kRate);
    std::printf("%-30s %8s %8s %8s %12s %8s %12s %7s %s\n", "image", "total", "wire", "relay", "(programming)",
                "pauses", "turnarounds", "ratio", "result");
    for (const Image& image : images)
        Measure(image, folder.path());
    return EXIT_SUCCESS;
}

} // namespace bench
