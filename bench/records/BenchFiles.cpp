/*
 * Writes a synthetic COMTRADE record pair, sample by sample, until the data file reaches the
 * requested size. WriteBenchPair draws each sample's values from SampleSource and packs them
 * either as little-endian binary or, through PutNumber, as a comma-separated text row. The
 * configuration comes last, because WriteConfig needs the sample count that only the finished data
 * loop knows. Each pair starts with a fresh noise state, so a BINARY and an ASCII pair hold equal
 * values for equal samples.
 */
#include "BenchFiles.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr double kRate = 4000;
constexpr int kCycle = 80;  // samples per 50 Hz cycle at 4000 Hz

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Raw values of one sample: analog sines with noise, status bits that change now and then.
class SampleSource {
public:
    SampleSource()
    {
        for (int i = 0; i < kCycle; ++i)
            m_sine[static_cast<std::size_t>(i)] = 30000.0 * std::sin(2 * M_PI * i / kCycle);
    }
    int16_t Analog(int64_t sample, int channel)
    {
        // The noise state moves on with each call, so the values depend on the order of calls;
        // both formats ask sample by sample and channel by channel.
        m_noise = m_noise * 1103515245u + 12345u;
        // Neighbouring channels are 7 table steps apart, which is 7/80 of a cycle or 31.5 degrees.
        const double base = m_sine[static_cast<std::size_t>((sample + channel * 7) % kCycle)];
        // The top four bits give 0..15, so the noise is -8..7; with a peak of 30000 the sum stays
        // within -30008..30007 and fits 16 bits.
        return static_cast<int16_t>(std::lround(base) + static_cast<int>(m_noise >> 28) - 8);
    }
    // Channel 0 flips every 64 samples and channel 7 every 8192; channel 8 repeats channel 0.
    static int Digital(int64_t sample, int channel) { return static_cast<int>((sample >> (channel % 8 + 6)) & 1); }

private:
    double m_sine[kCycle];
    uint32_t m_noise = 1;
};

// Appends the decimal text of v with at least `width` digits after the sign, as "%0*ld" does.
char* PutNumber(char* out, long v, int width)
{
    char digits[24];
    int n = 0;
    // Negating in unsigned arithmetic also works for the smallest long, whose positive value does
    // not fit a long.
    unsigned long u = v < 0 ? 0ul - static_cast<unsigned long>(v) : static_cast<unsigned long>(v);
    do {
        digits[n++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u);
    if (v < 0) {
        *out++ = '-';
        // The sign uses up one place of the width: -42 with width 6 becomes "-00042", 42 becomes
        // "000042".
        --width;
    }
    for (int i = n; i < width; ++i)
        *out++ = '0';
    while (n)
        *out++ = digits[--n];
    return out;
}

bool WriteConfig(const std::string& path, bool binary, int64_t samples)
{
    File f(std::fopen(path.c_str(), "wb"));
    if (!f)
        return false;
    std::fprintf(f.get(), "BENCH,GENERATOR,1999\r\n%d,%dA,%dD\r\n", kBenchAnalog + kBenchDigital, kBenchAnalog,
                 kBenchDigital);
    for (int c = 0; c < kBenchAnalog; ++c)
        std::fprintf(f.get(), "%d,U%02d,,,V,0.01,%d,0,-32768,32767,1,1,P\r\n", c + 1, c + 1, c % 3);
    for (int c = 0; c < kBenchDigital; ++c)
        std::fprintf(f.get(), "%d,S%02d,,,0\r\n", c + 1, c + 1);
    std::fprintf(f.get(), "50\r\n1\r\n%g,%lld\r\n01/01/2024,00:00:00.000000\r\n01/01/2024,00:00:00.100000\r\n%s\r\n1\r\n",
                 kRate, static_cast<long long>(samples), binary ? "BINARY" : "ASCII");
    return std::ferror(f.get()) == 0;
}

} // namespace

bool WriteBenchPair(const std::string& folder, const std::string& name, bool binary, int64_t targetBytes,
                    BenchPair& pair)
{
    pair.cfg = folder + "/" + name + ".cfg";
    pair.dat = folder + "/" + name + ".dat";
    File dat(std::fopen(pair.dat.c_str(), "wb"));
    if (!dat)
        return false;
    SampleSource source;
    // Sized for either format: 76 bytes for a binary sample, plus 16 characters per channel for a
    // text row.
    std::vector<char> line(8 + 2 * kBenchAnalog + 2 * ((kBenchDigital + 15) / 16) + 16 * (kBenchAnalog + kBenchDigital));
    int64_t bytes = 0;
    int64_t sample = 0;
    const double interval = 1e6 / kRate;
    // Only whole samples are written, so the file can pass the target by less than one sample.
    while (bytes < targetBytes) {
        // At 4000 Hz the interval is 250 microseconds, so sample 3 is stamped 750.
        const auto stamp = static_cast<uint32_t>(std::llround(static_cast<double>(sample) * interval));
        char* p = line.data();
        if (binary) {
            const auto put = [&](uint32_t v, int n) {
                for (int i = 0; i < n; ++i)
                    *p++ = static_cast<char>(v >> (8 * i));
            };
            put(static_cast<uint32_t>(sample + 1), 4);
            put(stamp, 4);
            for (int c = 0; c < kBenchAnalog; ++c)
                put(static_cast<uint16_t>(source.Analog(sample, c)), 2);
            for (int w = 0; w < (kBenchDigital + 15) / 16; ++w) {
                uint32_t word = 0;
                // Status channel 17 lands in word 1, bit 1.
                for (int bit = 0; bit < 16 && w * 16 + bit < kBenchDigital; ++bit)
                    word |= static_cast<uint32_t>(SampleSource::Digital(sample, w * 16 + bit)) << bit;
                put(word, 2);
            }
        } else {
            p = PutNumber(p, static_cast<long>(sample + 1), 1);
            *p++ = ',';
            p = PutNumber(p, static_cast<long>(stamp), 1);
            for (int c = 0; c < kBenchAnalog; ++c) {
                *p++ = ',';
                p = PutNumber(p, source.Analog(sample, c), 6);
            }
            for (int c = 0; c < kBenchDigital; ++c) {
                *p++ = ',';
                p = PutNumber(p, SampleSource::Digital(sample, c), 1);
            }
            *p++ = '\r';
            *p++ = '\n';
        }
        const auto size = static_cast<std::size_t>(p - line.data());
        if (std::fwrite(line.data(), 1, size, dat.get()) != size)
            return false;
        bytes += static_cast<int64_t>(size);
        ++sample;
    }
    // Buffered bytes may fail only when they reach the file, so flush before reporting success.
    if (std::fflush(dat.get()) != 0)
        return false;
    pair.samples = sample;
    pair.datBytes = bytes;
    return WriteConfig(pair.cfg, binary, sample);
}
