/*
 * Gives a record's analog channel its scaling and its text forms. ParseConfigLine and
 * ParseDeviceLine fill the names and the factors that Scale then applies, and WriteConfigLine puts
 * them back into a COMTRADE line. The two Rescale methods rewrite the stored samples for a new
 * factor but do not store that factor: the caller must set a itself, or samples and scaling no
 * longer agree.
 */
#include "records/AnalogChannel.h"

#include "records/ChannelFields.h"
#include "records/ComtradeFieldCode.h"
#include "records/RecordErrors.h"
#include "records/ScalingExponent.h"

#include <cmath>
#include <cstdio>
#include <vector>

// The base class is reset first, so that the values set here are the ones that stand.
void CAnalogChannel::Reset()
{
    CRecordChannel::Reset();
    kind = kChannelAnalog;
    a = 1.0;
    skew = 0;
    minValue = -2147483647 - 1;
    maxValue = 2147483647;
    primary = 1;
    secondary = 1;
    psFlag = 0;
}

// With a = 1000, b = 0 and raw = 4 this gives 250 for a reciprocal channel and 4000 for a linear
// one.
double CAnalogChannel::Scale(int32_t raw) const
{
    if (reciprocal)
        return b + a / raw;
    return a * raw + b;
}

// Fields are taken by position, and trailing ones may be missing: a 10-field line ends at kMax and
// the rest keep their present values. Only a must be there. Fields are stored as they are read, so
// a refused line may leave the channel partly filled.
bool CAnalogChannel::ParseConfigLine(std::string_view line)
{
    enum { kIndex, kName, kPhase, kCircuit, kUnit, kA, kB, kSkew, kMin, kMax, kPrimary, kSecondary, kPs, kCount };
    const std::vector<std::string_view> f = SplitCommaFields(line);
    if (f.size() > kCount)
        return false;
    const auto has = [&](std::size_t i) { return i < f.size(); };

    // The file counts from 1 and number from 0. An index outside 1 to 600 is ignored, and the
    // number given by the table stays.
    uint64_t index = 0;
    if (ReadUnsignedField(f[kIndex], index) && index >= 1 && index <= 600)
        number = static_cast<int>(index) - 1;
    if ((has(kName) && !ReadTextField(f[kName], kMaxName, name))
        || (has(kPhase) && !ReadTextField(f[kPhase], kMaxPhaseId, phaseId))
        || (has(kCircuit) && !ReadTextField(f[kCircuit], kMaxCircuit, circuit))
        || (has(kUnit) && !ReadTextField(f[kUnit], kMaxUnit, unit))) {
        ShowRecordFileWarning("Analog channel read error!");
        return false;
    }
    // Written as a negated comparison so that NaN is refused too: a comparison with NaN is false.
    if (!has(kA) || !ReadDoubleField(f[kA], a) || !(std::fabs(a) <= 1e9) || !(a <= 1e9)) {
        ShowRecordFileError("Scaling read error (a)!");
        return false;
    }
    // A missing or empty offset means 0; text that is not a number is an error.
    b = 0;
    if (has(kB) && !f[kB].empty() && !ReadDoubleField(f[kB], b)) {
        ShowRecordFileError("Scaling read error (b)!");
        return false;
    }
    int64_t value = 0;
    uint64_t ratio = 0;
    // From here to the ratios a field that cannot be read is no error; it leaves the value the
    // channel already has.
    if (has(kSkew))
        ReadDoubleField(f[kSkew], skew);
    if (has(kMin) && ReadLongField(f[kMin], value))
        minValue = ClampToInt32(value);
    if (has(kMax) && ReadLongField(f[kMax], value))
        maxValue = ClampToInt32(value);
    if (has(kPrimary) && ReadUnsignedField(f[kPrimary], ratio))
        primary = ClampToUint32(ratio);
    if (has(kSecondary) && ReadUnsignedField(f[kSecondary], ratio))
        secondary = ClampToUint32(ratio);
    if (has(kPs)) {
        const std::string_view ps = f[kPs];
        if (ps == "P" || ps == "p")
            psFlag = 0;
        else if (ps == "S" || ps == "s")
            psFlag = 1;
        else
            return false;
    }
    return true;
}

// number is written one higher, the reverse of ParseConfigLine. %G keeps six significant digits,
// so a factor of 0.123456789 goes out as 0.123457.
bool CAnalogChannel::WriteConfigLine(std::string& out) const
{
    char numbers[256];
    out += std::to_string(static_cast<unsigned long>(number) + 1) + ",";
    AppendTextField(out, name);
    out += ',';
    AppendTextField(out, phaseId);
    out += ',';
    AppendTextField(out, circuit);
    out += ',';
    AppendTextField(out, unit);
    std::snprintf(numbers, sizeof numbers, ",%G,%G,%G,%d,%d,%u,%u,%s\r\n", a, b, skew, minValue, maxValue, primary,
                  secondary, psFlag ? "S" : "P");
    out += numbers;
    return true;
}

// Keeps a times raw the same within rounding: from 2 to 4, a raw 10 becomes 5. newA must not be 0.
bool CAnalogChannel::RescaleSamples(double oldA, double newA)
{
    int32_t* raw = RawSamples();
    if (!raw)
        return false;
    for (int i = 0; i < sampleCount; ++i)
        raw[i] = RoundToSample(oldA * raw[i] / newA);
    return true;
}

// Turns samples that meant oldA / raw into samples that mean newA * raw, hence the division by
// both.
bool CAnalogChannel::RescaleReciprocal(double oldA, double newA)
{
    int32_t* raw = RawSamples();
    if (!raw)
        return false;
    for (int i = 0; i < sampleCount; ++i) {
        const double product = raw[i] * newA;
        // A raw 0 has no reciprocal and stays 0 instead of dividing by zero.
        raw[i] = product == 0 ? 0 : RoundToSample(oldA / product);
    }
    return true;
}

namespace {

enum DeviceLineKind : long { kDeviceLinear = 0, kDeviceReciprocal = 1 };

// The words of a line up to `end`.
std::vector<std::string_view> LineWords(std::string_view text)
{
    std::vector<std::string_view> words;
    std::size_t pos = 0;
    while ((pos = text.find_first_not_of(" \t", pos)) != std::string_view::npos) {
        // The last word has no blank after it; the search then gives npos, which is cut back to
        // the text's length.
        const std::size_t end = std::min(text.find_first_of(" \t", pos), text.size());
        words.push_back(text.substr(pos, end - pos));
        pos = end;
    }
    return words;
}

} // namespace

// Name and unit are stored before the numbers are checked, so a line refused for its scaling still
// labels the channel.
bool CAnalogChannel::ParseDeviceLine(std::string_view line, bool convertNames)
{
    // The table numbered the channel when it added it; the line's fields start it afresh.
    const int tableNumber = number;
    Reset();
    number = tableNumber;
    constexpr std::string_view kUnitTag = "UNIT: ";
    std::string_view fieldsText = line;
    if (const std::size_t at = line.find(kUnitTag); at != std::string_view::npos) {
        const std::vector<std::string_view> after = LineWords(line.substr(at + kUnitTag.size()));
        if (!after.empty())
            unit = DeviceChannelText(after.front(), convertNames, kMaxUnit);
        // The unit is cut off first, or its words would be counted among the fields.
        fieldsText = line.substr(0, at);
    }
    const std::vector<std::string_view> f = LineWords(fieldsText);
    if (f.size() >= 2)
        name = DeviceChannelText(f[1], convertNames, kMaxName);

    // The numbers go into locals first, so a line that breaks off halfway leaves the scaling from
    // Reset.
    int64_t kindField = 0, exponent = 0, offset = 0, decimals = 0;
    double factor = 0;
    const bool complete = f.size() >= 7 && ReadLongField(f[2], kindField) && ReadDoubleField(f[3], factor)
        && ReadLongField(f[4], exponent) && ReadLongField(f[5], offset) && ReadLongField(f[6], decimals);
    if (line.size() < 10 || !complete || exponent > kMaxScalingExponent)
        return false;  // a = 1, b = 0: the samples read as their raw values

    // For these two kinds a is built from factor, exponent and decimals, and the line's offset is
    // not used. For other kinds factor and offset are taken as they stand, and exponent and
    // decimals are not used.
    if (kindField == kDeviceLinear || kindField == kDeviceReciprocal) {
        a = ApplyScalingExponent(factor, static_cast<long>(exponent), static_cast<int>(decimals));
        b = 0;
        reciprocal = kindField == kDeviceReciprocal;
    } else {
        a = factor;
        b = static_cast<double>(offset);
    }
    return true;
}
