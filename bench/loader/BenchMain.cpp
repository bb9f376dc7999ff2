// bench_loader [write|update] [rate]: writing flash (the default) or the whole firmware update;
// bench_loader flash-files: a file sent into the relay's flash file system and fetched back.

#include "FlashFilesBench.h"
#include "LoaderBench.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "flash-files") == 0)
        return RunFlashFilesBench();
    int first = 1;
    bool update = false;
    if (first < argc && (std::strcmp(argv[first], "update") == 0 || std::strcmp(argv[first], "write") == 0))
        update = std::strcmp(argv[first++], "update") == 0;
    std::vector<uint32_t> rates;
    for (; first < argc; ++first) {
        const unsigned long rate = std::strtoul(argv[first], nullptr, 10);
        if (rate == 0) {
            std::fprintf(stderr, "usage: bench_loader [write|update] [bit rate] | flash-files\n");
            return EXIT_FAILURE;
        }
        rates.push_back(static_cast<uint32_t>(rate));
    }
    return update ? bench::RunUpdateBench(rates) : bench::RunFlashWriteBench(rates);
}
