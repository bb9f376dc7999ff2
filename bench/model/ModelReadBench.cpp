// How long reading a whole device model takes against how long its bytes need on the line. The
// relay simulator serves a large fixture relay with its line paced at a bit rate (8N1) and a reply
// delay before every answer; the model is read as connecting reads a new relay (language, menu,
// every group, the linking pass). For each rate the program prints the total time, the bytes each
// way, the wire time those bytes need, the relay's reply delays, and total / (wire + delays); then
// where the rest went: the program's turnarounds (from an answer's last byte on the line to the
// next command's first) and what is left, the simulated relay's own time.
//
//   bench_model [--rates 9600,38400,115200] [--line tcp|pty] [--delay MS] [--fixture FILE]
//   bench_model read RATE [--line tcp|pty] [--delay MS] [--fixture FILE]   one read, one line

#include "ModelReadBench.h"

#include "BenchLine.h"

#include "model/Device.h"
#include "model/ParamGroup.h"

// The read as the model's tests make it.
#include "../../tests/model/WholeModelRead.h"

#include <chrono>
#include <string>

namespace {

constexpr const char* kUsage =
    "usage: bench_model [read RATE] [--rates R,R,...] [--line tcp|pty] [--delay MS] [--fixture FILE]\n"
    "       bench_model write [RATE] [--rates R,R,...] [--line tcp|pty] [--delay MS] [--fixture FILE]";

bool ReadAtRate(const bench::LineOptions& options, uint32_t rate)
{
    std::unique_ptr<bench::CBenchLine> line = bench::CBenchLine::Open(options, rate, true);
    if (!line)
        return false;
    CDevice model;
    const auto start = std::chrono::steady_clock::now();
    const bool ok = ReadWholeModel(model, line->Port(), nullptr);
    const double totalS = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const bench::LineFigures figures = line->Finish();
    int items = 0;
    for (const auto& group : model.Groups())
        items += group->GetItemCount();
    bench::PrintLineRow(rate, totalS, figures, options.delayMs,
                        std::to_string(model.GetGroupCount()) + " groups, " + std::to_string(items) + " items" +
                            (ok ? "" : " (READ FAILED)"));
    return ok;
}

} // namespace

int RunModelReadBench(int argc, char** argv)
{
    bench::LineOptions options;
    const int first = argc > 1 && std::string(argv[1]) == "read" ? 2 : 1;
    if (!bench::ParseLineOptions(argc, argv, first, options, kUsage))
        return 2;
    bench::PrintLineHeader("model read", options);
    bool ok = true;
    for (const uint32_t rate : options.rates)
        ok = ReadAtRate(options, rate) && ok;
    return ok ? 0 : 1;
}
