// Loading speed and peak memory of the COMTRADE loader against a plain C loop that reads the
// same files into the same per-channel arrays. Every measurement runs in a child process of its
// own (this program again, with "measure"), so the peaks of two loads never mix.
//
//   bench_records [--binary-mb N] [--ascii-mb N] [--rounds N]   generate, measure, print, clean up
//   bench_records generate FOLDER [--binary-mb N] [--ascii-mb N] only write the four files
//   bench_records measure model|plain CFG DAT                    one load; prints its figures
//   bench_records device-read [--samples N] ...                  a record read from the simulator
//                                                                (DeviceReadBench.cpp)
//   bench_records player-send [--samples N] [--rate R]           a record played into the
//                                                                simulator (PlayerSendBench.cpp)

#include "DeviceReadBench.h"
#include "PlayerSendBench.h"
#include "BenchFiles.h"
#include "PlainLoop.h"

#include "records/Recorder.h"

#include <QFile>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The result of one load; the child prints these fields as one line of text and the parent parses
// them back.
struct Figures {
    double seconds = 0;
    long peakKiB = 0;   // VmHWM after the load
    long startKiB = 0;  // VmRSS before it
    long long samples = 0;
    double means = 0;
};

// Finds a line such as "VmRSS:   1234 kB" and returns its number; -1 when the status file cannot
// be opened or has no such key.
long StatusKiB(const char* key)
{
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    long value = -1;
    const std::size_t length = std::strlen(key);
    while (std::fgets(line, sizeof line, f)) {
        // Testing for the colon keeps a key from matching a longer name that merely begins with
        // it.
        if (std::strncmp(line, key, length) == 0 && line[length] == ':')
            value = std::strtol(line + length + 1, nullptr, 10);
    }
    std::fclose(f);
    return value;
}

bool LoadWithModel(const char* cfgPath, const char* datPath, Figures& figures)
{
    CRecorder recorder;
    QFile cfg(QString::fromLocal8Bit(cfgPath));
    if (!cfg.open(QIODevice::ReadOnly) || !recorder.LoadComtrade(cfg, QString::fromLocal8Bit(datPath), nullptr))
        return false;
    const CRecordConfig& config = recorder.Record()->config;
    figures.samples = config.sampling.SampleCount();
    // The sum over all channel means serves as a checksum that Compare holds against the plain
    // loop's.
    for (int i = 0; i < config.channels.Total(); ++i)
        figures.means += config.channels.Channel(i)->mean;
    return true;
}

int Measure(const std::string& kind, const char* cfg, const char* dat)
{
    Figures figures;
    // Taken before the clock starts, so reading the status file does not count as loading time.
    figures.startKiB = StatusKiB("VmRSS");
    const auto start = std::chrono::steady_clock::now();
    bool ok = false;
    if (kind == "model") {
        // The recorder is local to LoadWithModel, so its destruction is inside the measured time,
        // just as PlainLoad frees its arrays before it returns.
        ok = LoadWithModel(cfg, dat, figures);
    } else if (kind == "plain") {
        PlainResult result;
        ok = PlainLoad(cfg, dat, result);
        figures.samples = result.samples;
        figures.means = result.means;
    }
    figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The high-water mark outlasts the freeing of memory, so it still shows the peak although the
    // loaded data is gone by now.
    figures.peakKiB = StatusKiB("VmHWM");
    if (!ok) {
        std::fprintf(stderr, "%s load of %s failed\n", kind.c_str(), cfg);
        return 1;
    }
    // The order and number of these fields must match the sscanf in MeasureInChild, and nothing
    // else may go to standard output before them.
    std::printf("%.6f %ld %ld %lld %.9g\n", figures.seconds, figures.peakKiB, figures.startKiB, figures.samples,
                figures.means);
    return 0;
}

// Runs "measure" in a child process and reads back its figures.
bool MeasureInChild(const std::string& kind, const BenchPair& pair, Figures& figures)
{
    int out[2];
    if (pipe(out) != 0)
        return false;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        // Executing the program afresh gives the child a new address space; a bare fork would
        // start out with the parent's memory in its figures.
        execl("/proc/self/exe", "bench_records", "measure", kind.c_str(), pair.cfg.c_str(), pair.dat.c_str(),
              static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit leaves without flushing the stdio buffers copied
        // from the parent, which would otherwise be printed twice.
        _exit(127);
    }
    // The parent must drop its own write end, or the read loop below would never see the end of
    // the pipe.
    close(out[1]);
    std::string text;
    char buffer[256];
    ssize_t n = 0;
    // Reading to the end before waitpid means the child cannot block on a full pipe while the
    // parent waits for it.
    while ((n = read(out[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0
        && std::sscanf(text.c_str(), "%lf %ld %ld %lld %lf", &figures.seconds, &figures.peakKiB, &figures.startKiB,
                       &figures.samples, &figures.means)
        == 5;
}

// Takes a copy, so sorting leaves the caller's list as it was. Needs at least one value; 1, 2, 3,
// 4 gives 2.5.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Sizes are in megabytes of 1,000,000 bytes and apply to the data files only.
struct Options {
    double binaryMb = 105;
    double asciiMb = 152;
    int rounds = 3;
};

bool ReadOptions(int argc, char** argv, int first, Options& options)
{
    for (int i = first; i < argc; ++i) {
        const std::string arg = argv[i];
        // Every option takes a value, so a last argument standing alone is refused.
        if (i + 1 >= argc)
            return false;
        if (arg == "--binary-mb")
            options.binaryMb = std::atof(argv[++i]);
        else if (arg == "--ascii-mb")
            options.asciiMb = std::atof(argv[++i]);
        else if (arg == "--rounds")
            options.rounds = std::max(1, std::atoi(argv[++i]));
        else
            return false;
    }
    return true;
}

bool Generate(const std::string& folder, const Options& options, BenchPair& binary, BenchPair& ascii)
{
    return WriteBenchPair(folder, "binary", true, static_cast<int64_t>(options.binaryMb * 1e6), binary)
        && WriteBenchPair(folder, "ascii", false, static_cast<int64_t>(options.asciiMb * 1e6), ascii);
}

// Plain loop and model in turn, `rounds` times; medians side by side.
bool Compare(const char* title, const BenchPair& pair, int rounds)
{
    std::vector<double> plainSeconds, modelSeconds;
    // Overwritten in each round: the speeds printed below are medians, but the memory figures and
    // means come from the last round.
    Figures plain, model;
    for (int r = 0; r < rounds; ++r) {
        // Alternating the two loads spreads a slow change in the machine's speed over both instead
        // of favouring one.
        if (!MeasureInChild("plain", pair, plain) || !MeasureInChild("model", pair, model))
            return false;
        plainSeconds.push_back(plain.seconds);
        modelSeconds.push_back(model.seconds);
    }
    const double mb = static_cast<double>(pair.datBytes) / 1e6;
    const double plainRate = mb / Median(plainSeconds);
    const double modelRate = mb / Median(modelSeconds);
    const double channels = kBenchAnalog + kBenchDigital;
    // Per sample, each channel takes 12 bytes (a 4-byte raw value and an 8-byte scaled one) and
    // the time stamp 4: 64 * 12 + 4 = 772 bytes, or 772 MB for a million samples.
    const double arraysMb = static_cast<double>(pair.samples) * (channels * 12 + 4) / 1e6;
    std::printf("%s: %.1f MB, %lld samples x %d analog + %d status channels\n", title, mb,
                static_cast<long long>(pair.samples), kBenchAnalog, kBenchDigital);
    // Converts KiB to MB of 1e6 bytes: 100000 KiB is 102.4 MB.
    std::printf("  plain C loop  %8.1f MB/s   peak %7.1f MB\n", plainRate, plain.peakKiB * 1.024e-3);
    std::printf("  record loader %8.1f MB/s   peak %7.1f MB (%.1f MB before loading)\n", modelRate,
                model.peakKiB * 1.024e-3, model.startKiB * 1.024e-3);
    std::printf("  loader / plain %.2f; model arrays %.1f MB + file %.1f MB = %.1f MB\n", modelRate / plainRate,
                arraysMb, mb, arraysMb + mb);
    // The tolerance is relative, but never below 1e-6, so sums near zero are not held to an
    // impossible match. A difference only adds a note; the comparison still counts as done.
    if (std::fabs(plain.means - model.means) > 1e-6 * std::max(1.0, std::fabs(plain.means)) || plain.samples != model.samples)
        std::printf("  note: the two loads differ (means %.9g and %.9g)\n", plain.means, model.means);
    return true;
}

int RunAll(const Options& options)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "zolt-bench-XXXXXX").string();
    // mkdtemp replaces the X's in place, so from here on pattern is the name of the new folder.
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    BenchPair binary, ascii;
    const bool ok = Generate(pattern, options, binary, ascii) && Compare("BINARY", binary, options.rounds)
        && Compare("ASCII", ascii, options.rounds);
    std::error_code error;
    // Runs after a failed step too, so the large files do not stay behind; the error_code form
    // reports trouble without throwing.
    std::filesystem::remove_all(pattern, error);
    if (!ok)
        std::fprintf(stderr, "benchmark failed\n");
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    Options options;
    if (mode == "measure" && argc == 5)
        return Measure(argv[2], argv[3], argv[4]);
    if (mode == "device-read")
        return RunDeviceReadBench(argc, argv, 2);
    if (mode == "player-send")
        return RunPlayerSendBench(argc, argv, 2);
    // When the options are bad, control falls through to ReadOptions below, which rejects the word
    // "generate" and so leads to the usage text and exit code 2.
    if (mode == "generate" && argc >= 3 && ReadOptions(argc, argv, 3, options)) {
        BenchPair binary, ascii;
        if (!Generate(argv[2], options, binary, ascii))
            return 1;
        std::printf("%s %s\n%s %s\n", binary.cfg.c_str(), binary.dat.c_str(), ascii.cfg.c_str(), ascii.dat.c_str());
        return 0;
    }
    // With no arguments at all ReadOptions succeeds, and the full benchmark runs with the default
    // sizes.
    if (ReadOptions(argc, argv, 1, options))
        return RunAll(options);
    std::fprintf(stderr, "usage: bench_records [--binary-mb N] [--ascii-mb N] [--rounds N]\n"
                         "       bench_records generate FOLDER [--binary-mb N] [--ascii-mb N]\n"
                         "       bench_records measure model|plain CFG DAT\n"
                         "       bench_records device-read [--samples N] [--rates R1,R2] [--tcp-rates R1,R2]\n"
                         "       bench_records player-send [--samples N] [--rate R]\n");
    return 2;
}
