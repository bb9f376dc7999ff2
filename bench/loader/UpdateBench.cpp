// The whole firmware update of each generation's fixture relay over a pseudo-terminal paced at the
// line rate. The relay starts at its fixture's rates (firmware and boot code at 38400 bit/s); the
// procedure sets the firmware to the file's loader speed, 115200 bit/s, which the relay keeps
// through its loader, and moves the line to the loaders' rates and that speed, at which the code
// crosses; the simulator programs and erases at its datasheet times. The relay's
// transcript and the pump's observer split the run (see LineSplit.h): the program's fixed pauses,
// the wire time of every byte both ways at the rate it crossed the line, the relay's time
// (programming, erasing, restarting, answering) and the program's own time. The ratio leaves the
// pauses and the rate probes' reads to the silence time-out out:
// (total - pauses - probes) / (wire + relay).

#include "FirmwareFileText.h"
#include "LineSplit.h"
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
#include <string>

namespace bench {
namespace {

namespace ph = program_header;

constexpr uint32_t kRate = 115200; // the file's loader speed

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

void Measure(const Image& image, const QString& folder)
{
    const QString zef = folder + "/update.zef";
    if (!WriteFirmware(zef, image)) {
        std::fprintf(stderr, "%s: the firmware file could not be written\n", image.what);
        return;
    }
    // The relay as its fixture has it: the procedure sets its firmware's rate and moves the line to
    // the rates of the boot code, the loaders and the file's loader speed.
    std::unique_ptr<BenchRelay> bench = StartRelay(image.fixture, 0, nullptr);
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
    StartPauseLog();
    const auto start = BenchClock::now();
    const int result = loader.RunFirmwareUpdate(&bench->port, 0, "", "", false, &dlg);
    const auto end = BenchClock::now();
    const LineSplit split = SplitLine(bench->relay->Transcript().Chunks(), TakePauses(), start, end, kRate);
    const double silenceS = bench->port.SilenceTimeout() / 1000.0;
    const double programming = (bench->loader->BusyMs() - busyBefore) / 1000.0;
    bench->port.Close();
    bench->relay->Stop();
    // The procedure's log, to match the stretches below with its steps.
    std::fprintf(stderr, "%s:\n", image.what);
    for (const auto& entry : dlg.State()->LogLines(0))
        std::fprintf(stderr, "%s\n", entry.text.toUtf8().constData());
    // The rate probe reads 31 bytes where the prompt's 4 come: each read ends at the port's silence
    // time-out, a wait of the procedure's order like the pauses, and listed apart with them.
    double probesS = 0;
    for (const LineSplit::Stretch& own : split.longestProgram) {
        if (own.seconds >= silenceS - 0.05 && own.seconds <= silenceS + 0.05)
            probesS += own.seconds;
    }
    std::printf("%-30s %8.1f %8.1f %8.1f %12.1f %8.1f %8.1f %8.2f %7.3f %d\n", image.what, split.totalS,
                split.wireS, split.relayS, programming, split.pausesS, probesS, split.programS - probesS,
                split.Ratio(probesS), result);
    std::string pauses;
    for (const auto& [asked, p] : split.pausesByAskedMs)
        pauses += " " + std::to_string(asked) + " ms x" + std::to_string(p.count) + " = " +
                  std::to_string(static_cast<int>(p.seconds * 1000 + 0.5)) + " ms;";
    std::printf("  pauses by the time asked:%s\n", pauses.c_str());
    for (const LineSplit::Stretch& own : split.longestProgram) {
        if (own.seconds >= 0.02)
            std::printf("  program's own %6.3f s at %7.2f s, then \"%s\"\n", own.seconds, own.atS, own.next.c_str());
    }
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
    std::printf("firmware update over the pty, 8N1, the code at the file's loader speed of %u bit/s (seconds)\n", kRate);
    std::printf("%-30s %8s %8s %8s %12s %8s %8s %8s %7s %s\n", "image", "total", "wire", "relay", "(programming)",
                "pauses", "probes", "program", "ratio", "result");
    for (const Image& image : images)
        Measure(image, folder.path());
    return EXIT_SUCCESS;
}

} // namespace bench
