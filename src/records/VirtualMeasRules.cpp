/*
 * Calculations without stored state that turn a channel's name, unit and settings into what the
 * view displays and sends. The name tables compare exactly, including case, and a name they do not
 * hold gets angle 0 or no limit row. ComputeSamples does the main work, from an effective value,
 * its harmonics and an extra peak to 32 coded words.
 */
#include "records/VirtualMeasRules.h"

#include "common/FormatText.h"
#include "records/PlayerWord.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

bool OneOf(std::string_view name, std::initializer_list<std::string_view> names)
{
    for (std::string_view n : names) {
        if (n == name)
            return true;
    }
    return false;
}

// a rounded half up to a multiple of m.
int64_t RoundTo(int64_t a, int64_t m) { return (a + m / 2) / m * m; }

} // namespace

// Io in A gets 500 and IL1 gets 5000, decided by the second letter. Percent rows whose names begin
// with 2, 3 or 5 get 200. The length tests come first so that short names are not indexed past
// their end.
int GetSliderRange(std::string_view name, std::string_view unit)
{
    if (unit == "A")
        return name.size() > 1 && name[1] == 'o' ? 500 : 5000;
    if (unit == "V")
        return 500000;
    if (unit == "kV")
        return 500;
    if (unit == "%")
        return !name.empty() && (name[0] == '2' || name[0] == '3' || name[0] == '5') ? 200 : 100;
    return 100;
}

int GetPhaseAngle(std::string_view name)
{
    if (OneOf(name, {"IL2", "I'L2", "VBN", "VL2", "UL2"}))
        return -120;
    if (OneOf(name, {"IL3", "I'L3", "VCN", "VL3", "UL3"}))
        return 120;
    // A line voltage is the difference of two phase voltages: 1 at 0 degrees minus 1 at -120
    // degrees points to 30 degrees. The other two lie 120 degrees either side, at -90 and 150.
    if (OneOf(name, {"VAB", "VABy", "VABz", "V12", "V12y", "V12z", "U12", "U12y", "U12z"}))
        return 30;
    if (OneOf(name, {"U23", "VBC", "V23"}))
        return -90;
    if (OneOf(name, {"U31", "VCA", "V31"}))
        return 150;
    return 0;
}

std::string_view GetLimitRow(std::string_view name)
{
    if (OneOf(name, {"IL1", "IL2", "IL3"}))
        return "Imax";
    if (OneOf(name, {"I'L1", "I'L2", "I'L3"}))
        return "I'max";
    if (OneOf(name, {"UL1", "UL1y", "UL1z", "UL2", "UL3", "U12", "U12y", "U12z", "U23", "U31", "Ucomm", "VAN", "VANy",
                     "VANz", "VBN", "VCN", "VAB", "VABy", "VABz", "VBC", "VCA", "VL1", "VL1y", "VL1z", "VL2", "VL3",
                     "V12", "V12y", "V12z", "V23", "V31", "Vcomm"}))
        return "Umax";
    if (LinkedToIopeak(name))
        return "Iomax";
    return {};
}

bool LinkedToIopeak(std::string_view name) { return OneOf(name, {"Io", "Io1", "Io2", "Io3"}); }

// The quotient q only picks the step; a itself is rounded. For a = 1234 and s = 10, q is 123, the
// step 50 and the result 1250. The first test also keeps s = 0 from the division.
int64_t NiceRound(int64_t a, int64_t s)
{
    if (s >= a || s <= 0 || a == 0)
        return a;
    const int64_t q = (a + s / 2) / s;
    if (q <= 9)
        return a;
    if (q < 50)
        return RoundTo(a, 5);
    if (q < 100)
        return RoundTo(a, 10);
    if (q < 500)
        return RoundTo(a, 50);
    if (q < 1000)
        return RoundTo(a, 100);
    if (q < 5000)
        return RoundTo(a, 500);
    if (q < 10000)
        return RoundTo(a, 1000);
    return RoundTo(a, 5000);
}

std::optional<int> VirtualDecimalsFactor(int decimalsType)
{
    constexpr int kFactors[] = {1, 10, 100, 1000};
    if (decimalsType < 0 || decimalsType > 3)
        return std::nullopt;
    return kFactors[decimalsType];
}

std::string FormatAmplitude(int64_t amplitude, int decimalsFactor, std::string_view unit, bool overflow)
{
    const long long whole = amplitude / decimalsFactor;
    const long long part = amplitude % decimalsFactor;
    const std::string u(unit);
    std::string text;
    switch (decimalsFactor) {
    case 100:
        text = FormatText("%lld.%02lld %s", whole, part, u.c_str());
        break;
    case 1000:
        text = FormatText("%lld.%03lld %s", whole, part, u.c_str());
        break;
    case 10:
        text = FormatText("%lld.%lld %s", whole, part, u.c_str());
        break;
    default:
        text = FormatText("%lld %s", static_cast<long long>(amplitude), u.c_str());
    }
    return overflow ? text + " OVF" : text;
}

// 270 becomes -90, while 180 and -180 both stay as they are.
int WrapAngle(int degrees)
{
    while (degrees > 180)
        degrees -= 360;
    while (degrees < -180)
        degrees += 360;
    return degrees;
}

VirtualSynthesis ComputeSamples(const VirtualSignal& s)
{
    constexpr int kOrders[] = {2, 3, 5};
    constexpr double kTurn = 6.283185307;
    constexpr double kHarmonicTurn[] = {12.566370614, 18.849555921, 31.415926535};
    // The amplitude is an effective value: 50000 with factor 100 means 500, a peak of about 707.1.
    const double peak = static_cast<double>(s.amplitude) * 1.414213562 / s.decimalsFactor;
    const double phi = s.angle * kTurn * (1.0 / 360);
    // Each harmonic is shifted by its order times the fundamental's angle, so the wave keeps its
    // shape in every phase. At -120 degrees the third harmonic moves by -360, a full turn.
    double psi[3];
    for (int k = 0; k < 3; ++k)
        psi[k] = s.harmonicAngle[k] * kTurn / 360 + kOrders[k] * phi;
    double d = s.iopeak;
    VirtualSynthesis out;
    for (int i = 0; i < kVirtualCycleWords; ++i) {
        double t = peak * std::sin(kTurn * i / 32 + phi);
        for (int k = 0; k < 3; ++k) {
            if (s.harmonicPercent[k] > 0)
                t += s.harmonicPercent[k] * peak * std::sin(kHarmonicTurn[k] * i / 32 + psi[k]) * 0.01;
        }
        // The extra peak pushes samples away from zero and shrinks to a quarter each time: 100,
        // 25, 6.25. A sample of exactly 0 is pushed upwards.
        if (d > 0) {
            t += t >= 0 ? d : -d;
            d *= 0.25;
        }
        const PlayerWord w =
            CodePlayerWord(PlayerDeviceRaw(t - s.deviceB, s.deviceA, s.shift), s.coarseFactor, PlayerCoding::Synthetic);
        out.words[static_cast<size_t>(i)] = static_cast<uint16_t>(w.word);
        out.coarseUsed = out.coarseUsed || w.coarse;
        out.overflow = out.overflow || w.overflow;
    }
    return out;
}

std::optional<int> FitPaneWidth(int together, int current, bool on)
{
    if (together < 50)
        return std::nullopt;
    // b caps the width, and its pieces meet without a jump: 940 gives 470 either way, and 510
    // gives 40.
    const int b = together >= 940 ? together / 2 : together >= 510 ? together - 470 : 40;
    const int low = std::min(b, on ? 250 : 20);
    const int high = std::min(b, on ? 500 : 180);
    // With on false, a view below 20 opens to 180, not just to 20. If together is 600 and on is
    // true, b is 130 and both bounds become 130.
    if (current < low)
        return std::min(b, on ? 250 : 180);
    if (current > high)
        return high;
    return std::nullopt;
}
