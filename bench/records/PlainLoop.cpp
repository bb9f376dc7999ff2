/*
 * Loads a COMTRADE pair with as little machinery as possible, as the yardstick for the record
 * loader. PlainLoad takes the counts and scaling from ReadLayout, reads the whole data file into
 * memory and lets DecodeBinary or DecodeAscii spread it into one raw array per channel. A second
 * pass scales the values and gathers the statistics. The raw arrays hold the analog channels first
 * and the status channels after them, an order that both decoders and the scaling pass rely on.
 */
#include "PlainLoop.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Bounds the scale tables in Layout and the pointer arrays in PlainLoad; ReadLayout refuses a
// configuration with more channels.
constexpr int kMaxChannels = 600;

struct Layout {
    int analog = 0;
    int digital = 0;
    long samples = 0;
    int binary = 0;
    double a[kMaxChannels];
    double b[kMaxChannels];
};

// Returns the whole file in a malloc'ed buffer that the caller frees, or null on failure. The
// extra zero byte is not counted in size; it stops the text scan in DecodeAscii.
char* ReadFile(const char* path, long* size)
{
    std::FILE* f = std::fopen(path, "rb");
    if (!f)
        return nullptr;
    std::fseek(f, 0, SEEK_END);
    *size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    char* data = static_cast<char*>(std::malloc(static_cast<std::size_t>(*size) + 1));
    if (data && std::fread(data, 1, static_cast<std::size_t>(*size), f) != static_cast<std::size_t>(*size)) {
        std::free(data);
        data = nullptr;
    }
    std::fclose(f);
    if (data)
        data[*size] = '\0';
    return data;
}

// Only what the loop needs of the configuration: counts, scaling, sample count and file type.
int ReadLayout(const char* path, Layout* layout)
{
    std::FILE* f = std::fopen(path, "rb");
    if (!f)
        return 0;
    char line[1024];
    int total = 0;
    // The first line is read and overwritten; the counts, such as "64,32A,32D", are on the second.
    int ok = std::fgets(line, sizeof line, f) && std::fgets(line, sizeof line, f)
        && std::sscanf(line, "%d,%dA,%dD", &total, &layout->analog, &layout->digital) == 3
        && layout->analog + layout->digital <= kMaxChannels;
    for (int c = 0; ok && c < layout->analog + layout->digital; ++c) {
        ok = std::fgets(line, sizeof line, f) != nullptr;
        const char* p = line;
        // Steps over five commas to the scale factor: "2,U02,,,V,0.01,1,0" leaves p at "0.01,1,0",
        // so a is 0.01 and b is 1. Status lines have no scaling and are read only to get past
        // them.
        for (int field = 0; ok && field < 5; ++field)
            p = std::strchr(p, ',') ? std::strchr(p, ',') + 1 : p;
        if (c < layout->analog)
            ok = ok && std::sscanf(p, "%lf,%lf", &layout->a[c], &layout->b[c]) == 2;
    }
    double rate = 0;
    // Passes the line frequency and the number of rates to reach the rate line, then two time
    // stamps to reach the file type. This fits a configuration with exactly one rate line.
    ok = ok && std::fgets(line, sizeof line, f) && std::fgets(line, sizeof line, f) && std::fgets(line, sizeof line, f)
        && std::sscanf(line, "%lf,%ld", &rate, &layout->samples) == 2 && std::fgets(line, sizeof line, f)
        && std::fgets(line, sizeof line, f) && std::fgets(line, sizeof line, f);
    layout->binary = ok && std::strncmp(line, "BINARY", 6) == 0;
    std::fclose(f);
    return ok;
}

// Reads an optional minus and digits, and leaves the text pointer on the first character after
// them. Without digits the result is 0.
long ParseNumber(const char** text)
{
    const char* p = *text;
    int negative = 0;
    if (*p == '-') {
        negative = 1;
        ++p;
    }
    long v = 0;
    while (*p >= '0' && *p <= '9')
        v = v * 10 + (*p++ - '0');
    *text = p;
    return negative ? -v : v;
}

void DecodeBinary(const char* data, long size, const Layout* l, int32_t** raw, uint32_t* times)
{
    const long words = (l->digital + 15) / 16;
    const long record = 8 + 2L * l->analog + 2 * words;
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    // Stops at the last complete record; samples the file does not hold keep the zeros from
    // calloc. With 32 analog and 32 status channels a record is 76 bytes.
    for (long i = 0; i < l->samples && (i + 1) * record <= size; ++i, p += record) {
        // Bytes 0 to 3 hold the sample number, which is not needed. The top byte is widened to
        // unsigned first, as shifting it by 24 as an int could overflow.
        times[i] = static_cast<uint32_t>(p[4] | p[5] << 8 | p[6] << 16 | static_cast<uint32_t>(p[7]) << 24);
        const unsigned char* v = p + 8;
        for (int c = 0; c < l->analog; ++c, v += 2)
            raw[c][i] = static_cast<int16_t>(v[0] | v[1] << 8);
        for (int d = 0; d < l->digital; ++d) {
            const unsigned word = v[2 * (d / 16)] | v[2 * (d / 16) + 1] << 8;
            raw[l->analog + d][i] = (word >> (d % 16)) & 1;
        }
    }
}

void DecodeAscii(const char* data, const Layout* l, int32_t** raw, uint32_t* times)
{
    const char* p = data;
    const int channels = l->analog + l->digital;
    for (long i = 0; i < l->samples && *p; ++i) {
        ParseNumber(&p);
        // Each single step skips the comma after the number just read, so a row must hold every
        // field and no blanks.
        ++p;
        times[i] = static_cast<uint32_t>(ParseNumber(&p));
        for (int c = 0; c < channels; ++c) {
            ++p;
            raw[c][i] = static_cast<int32_t>(ParseNumber(&p));
        }
        while (*p == '\r' || *p == '\n')
            ++p;
    }
}

} // namespace

bool PlainLoad(const char* cfgPath, const char* datPath, PlainResult& result)
{
    // Being static, the layout is shared by all calls, so PlainLoad must not run on two threads at
    // once.
    static Layout layout;
    if (!ReadLayout(cfgPath, &layout))
        return false;
    long size = 0;
    char* data = ReadFile(datPath, &size);
    if (!data)
        return false;
    const int channels = layout.analog + layout.digital;
    const auto n = static_cast<std::size_t>(layout.samples);
    int32_t* raw[kMaxChannels];
    double* scaled[kMaxChannels];
    for (int c = 0; c < channels; ++c) {
        raw[c] = static_cast<int32_t*>(std::calloc(n, sizeof(int32_t)));
        scaled[c] = static_cast<double*>(std::calloc(n, sizeof(double)));
    }
    auto* times = static_cast<uint32_t*>(std::calloc(n, sizeof(uint32_t)));
    if (layout.binary)
        DecodeBinary(data, size, &layout, raw, times);
    else
        DecodeAscii(data, &layout, raw, times);
    // The file's bytes are no longer needed once decoded, and go before the scaled arrays are
    // filled.
    std::free(data);

    result.samples = layout.samples;
    result.means = result.rms = result.spans = 0;
    for (int c = 0; c < channels; ++c) {
        // Status channels have no scaling of their own, so their 0 and 1 pass through unchanged.
        const double a = c < layout.analog ? layout.a[c] : 1.0;
        const double b = c < layout.analog ? layout.b[c] : 0.0;
        int32_t lo = raw[c][0], hi = raw[c][0];
        double sum = 0, squares = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const int32_t x = raw[c][i];
            const double v = a * x + b;
            // Storing the value makes filling the scaled arrays part of the measured time and
            // memory.
            scaled[c][i] = v;
            lo = x < lo ? x : lo;
            hi = x > hi ? x : hi;
            sum += v;
            squares += v * v;
        }
        // Adds up the means of all channels, status channels included, to match the sum that
        // LoadWithModel forms.
        result.means += sum / static_cast<double>(n);
        result.rms += std::sqrt(squares / static_cast<double>(n));
        // The span is in raw counts, not scaled units.
        result.spans += hi - lo;
    }
    for (int c = 0; c < channels; ++c) {
        std::free(raw[c]);
        std::free(scaled[c]);
    }
    std::free(times);
    return true;
}
