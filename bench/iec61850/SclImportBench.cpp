// Reads a large SCD (about 50 MB, made of a public SCD whose IEDs are repeated) with the SCL
// import parser, against libxml2's SAX parser alone walking the same file through the same
// input with callbacks that do nothing. Prints the median of each, in turns, and the ratio
// import / SAX (the goal: at most 1.3): of the medians, and the median of each round's ratio,
// which holds better when a shared machine's speed drifts between rounds.
//
//   bench_iec61850                          generate, both in turns, medians and the ratio
//   bench_iec61850 --mb 50 --rounds 7 --from SCD
//   bench_iec61850 generate OUT [--mb N] [--from SCD]   writes the large SCD to OUT
//   bench_iec61850 measure sax FILE         one walk of FILE by the SAX parser alone
//   bench_iec61850 measure import FILE      one parse of FILE by the import parser
// The last two let a whole-process timer compare the two on the same file.

#include "iec61850/SclConfigurator.h"
#include "iec61850/SclFileInput.h"

#include <libxml/parser.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The source with its IEDs repeated, each copy renamed, until the file holds about `megabytes`.
bool GenerateScd(const std::string& from, const std::string& to, size_t megabytes)
{
    const std::string source = ReadFile(from);
    const size_t first = source.find("<IED ");
    const size_t lastEnd = source.rfind("</IED>");
    if (first == std::string::npos || lastEnd == std::string::npos || lastEnd < first) {
        std::fprintf(stderr, "%s: no IED to repeat\n", from.c_str());
        return false;
    }
    const size_t end = lastEnd + std::strlen("</IED>");
    const std::string ieds = source.substr(first, end - first);
    std::ofstream out(to, std::ios::binary);
    out << source.substr(0, end);
    const size_t target = megabytes << 20;
    size_t written = source.size();
    for (int copy = 1; written < target; ++copy) {
        std::string block = ieds;
        const std::string suffix = "_" + std::to_string(copy);
        for (size_t at = block.find("<IED "); at != std::string::npos; at = block.find("<IED ", at + 1)) {
            const size_t name = block.find(" name=\"", at);
            const size_t close = name == std::string::npos ? name : block.find('"', name + 7);
            if (close != std::string::npos && close < block.find('>', at))
                block.insert(close, suffix);
        }
        out << '\n' << block;
        written += block.size() + 1;
    }
    out << source.substr(end);
    return static_cast<bool>(out);
}

void CountElement(void* user, const xmlChar*, const xmlChar*, const xmlChar*, int, const xmlChar**, int, int,
                  const xmlChar**)
{
    ++*static_cast<size_t*>(user);
}
void IgnoreEnd(void*, const xmlChar*, const xmlChar*, const xmlChar*) {}
void IgnoreCharacters(void*, const xmlChar*, int) {}
void IgnoreReference(void*, const xmlChar*) {}

// libxml2's SAX parser alone, on the input and with the options of the import: the elements seen.
size_t SaxWalk(const std::string& path)
{
    size_t elements = 0;
    GzFilePtr file(gzopen(path.c_str(), "rb"));
    if (!file)
        return 0;
    SclFileInput input{file.get(), CSclConfigurator::kMaxFileBytes};
    xmlSAXHandler handler;
    std::memset(&handler, 0, sizeof handler);
    handler.initialized = XML_SAX2_MAGIC;
    handler.startElementNs = CountElement;
    handler.endElementNs = IgnoreEnd;
    handler.characters = IgnoreCharacters;
    handler.reference = IgnoreReference;
    ParserCtxtPtr ctxt(xmlCreateIOParserCtxt(&handler, &elements, ReadSclFileInput, nullptr, &input, XML_CHAR_ENCODING_NONE));
    if (!ctxt)
        return 0;
    xmlCtxtUseOptions(ctxt.get(), XML_PARSE_NONET);
    xmlParseDocument(ctxt.get());
    return elements;
}

// The import parser: the IEDs it read.
size_t Import(const std::string& path)
{
    CSclConfigurator scl;
    return scl.ParseFile(path) == 0 ? scl.Ieds().size() : 0;
}

double Seconds(const std::function<size_t()>& run, size_t& result)
{
    const auto start = std::chrono::steady_clock::now();
    result = run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 != 0 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string Option(int argc, char** argv, const char* name, const std::string& fallback)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0)
            return argv[i + 1];
    }
    return fallback;
}

int Measure(const std::string& what, const std::string& path)
{
    size_t result = 0;
    const bool sax = what == "sax";
    const double seconds = Seconds([&] { return sax ? SaxWalk(path) : Import(path); }, result);
    std::printf("%s %.3f s, %zu %s\n", what.c_str(), seconds, result, sax ? "elements" : "IEDs");
    return result != 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string from = Option(argc, argv, "--from", ZOLT_SHARED_TESTDATA_DIR "/scl-openscd/valid2007B4.scd");
    const size_t megabytes = static_cast<size_t>(std::max(1, std::atoi(Option(argc, argv, "--mb", "50").c_str())));
    const int rounds = std::max(1, std::atoi(Option(argc, argv, "--rounds", "7").c_str()));
    if (argc >= 3 && std::strcmp(argv[1], "generate") == 0)
        return GenerateScd(from, argv[2], megabytes) ? 0 : 1;
    if (argc >= 4 && std::strcmp(argv[1], "measure") == 0)
        return Measure(argv[2], argv[3]);

    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("zlt-scl-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "large.scd").string();
    int status = 0;
    if (GenerateScd(from, path, megabytes)) {
        const double mb = static_cast<double>(std::filesystem::file_size(path)) / (1 << 20);
        std::vector<double> sax, import, release, ratios;
        size_t elements = 0, ieds = 0;
        for (int round = 0; round < rounds; ++round) {
            sax.push_back(Seconds([&] { return SaxWalk(path); }, elements));
            // The parse, and apart from it the release of what it built (at the end of a command).
            auto scl = std::make_unique<CSclConfigurator>();
            import.push_back(Seconds([&] { return scl->ParseFile(path) == 0 ? scl->Ieds().size() : 0; }, ieds));
            ratios.push_back(import.back() / sax.back());
            size_t none = 0;
            release.push_back(Seconds([&] { scl.reset(); return none; }, none));
        }
        const double s = Median(sax), i = Median(import), r = Median(release);
        std::printf("SCD %.1f MB, %zu elements, %zu IEDs, median of %d rounds\n", mb, elements, ieds, rounds);
        std::printf("  SAX parser alone  %.3f s  %.1f MB/s\n", s, mb / s);
        std::printf("  import parser     %.3f s  %.1f MB/s  (and %.3f s to release its records)\n", i, mb / i, r);
        std::printf("  ratio import / SAX  %.2f, median of the rounds' ratios %.2f (goal at most 1.30)\n", i / s,
                    Median(ratios));
        status = ieds != 0 && elements != 0 ? 0 : 1;
    } else {
        status = 1;
    }
    std::filesystem::remove_all(folder);
    return status;
}
