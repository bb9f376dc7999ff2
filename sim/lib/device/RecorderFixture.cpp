/*
 * Turns the JSON descriptions of a disturbance recorder and a signal player into the device's
 * state. Each JSON object is wrapped in a Fields, which refuses unknown keys and checks type and
 * range as values are taken out. The nested readers pass a path such as "recorder: record 2:
 * analog 1" downwards, so a message names the exact place. A failure at any depth is thrown as a
 * Problem, and the two public functions catch it and return its text.
 */
#include "device/RecorderFixture.h"

#include "device/SimDevice.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>
#include <set>
#include <stdexcept>

namespace sim {
namespace {

// Used only inside this file: it lets the nested readers give up without passing an error back
// through each level.
struct Problem : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The fields of one object, every key known.
class Fields {
public:
    // An unknown key is an error so that a misspelt one does not quietly fall back to its default.
    // "comment" is accepted in every object. The messages use m_where because the parameter has
    // been moved from.
    Fields(const QJsonValue& value, std::string where, std::set<QString> known) : m_where(std::move(where))
    {
        if (!value.isObject())
            throw Problem(m_where + ": is not an object");
        m_object = value.toObject();
        known.insert(QStringLiteral("comment"));
        for (const QString& key : m_object.keys()) {
            if (!known.contains(key))
                throw Problem(m_where + ": unknown key \"" + key.toStdString() + "\"");
        }
    }

    double Number(const char* key, double fallback, double low, double high) const
    {
        const QJsonValue v = m_object.value(QLatin1String(key));
        // The fallback is returned as it is; the range applies only to a value that is present.
        if (v.isUndefined())
            return fallback;
        if (!v.isDouble() || v.toDouble() < low || v.toDouble() > high)
            throw Problem(m_where + ": \"" + key + "\" must be a number from " + std::to_string(low) + " to "
                          + std::to_string(high));
        return v.toDouble();
    }
    // The bounds must themselves fit an int, since the value is cast after the range check. 4.0 is
    // taken as 4, while 4.5 is refused.
    int Int(const char* key, int fallback, double low, double high) const
    {
        const double d = Number(key, fallback, low, high);
        if (d != std::floor(d))
            throw Problem(m_where + ": \"" + key + "\" must be a whole number");
        return static_cast<int>(d);
    }
    std::string Text(const char* key, std::string fallback = {}) const
    {
        const QJsonValue v = m_object.value(QLatin1String(key));
        if (v.isUndefined())
            return fallback;
        if (!v.isString())
            throw Problem(m_where + ": \"" + key + "\" must be a text");
        return v.toString().toStdString();
    }
    // Tells a missing key (no value) from an empty list (a value without texts); ReadRecord
    // depends on the difference for its labels. Each entry must be non-empty and free of spaces.
    std::optional<std::vector<std::string>> Texts(const char* key) const
    {
        const QJsonValue v = m_object.value(QLatin1String(key));
        if (v.isUndefined())
            return std::nullopt;
        if (!v.isArray())
            throw Problem(m_where + ": \"" + key + "\" must be a list of texts");
        std::vector<std::string> texts;
        for (const QJsonValue& t : v.toArray()) {
            if (!t.isString() || t.toString().isEmpty() || t.toString().contains(QLatin1Char(' ')))
                throw Problem(m_where + ": \"" + key + "\" must hold words");
            texts.push_back(t.toString().toStdString());
        }
        return texts;
    }
    QJsonArray List(const char* key) const
    {
        const QJsonValue v = m_object.value(QLatin1String(key));
        if (!v.isUndefined() && !v.isArray())
            throw Problem(m_where + ": \"" + key + "\" must be a list");
        // A missing key gives an empty array here, so callers can loop over the result without a
        // check.
        return v.toArray();
    }
    const std::string& Where() const { return m_where; }

private:
    QJsonObject m_object;
    std::string m_where;
};

void ReadAnalog(const QJsonValue& value, const std::string& where, SimRecord& record)
{
    const Fields f(value, where, {"name", "unit", "kind", "a", "exponent", "decimals", "amplitude", "cycles", "phaseDeg",
                                  "bias", "count"});
    SimAnalogChannel c;
    c.name = f.Text("name", "U");
    c.unit = f.Text("unit");
    c.kind = f.Int("kind", 0, 0, 9);
    c.a = f.Number("a", 1.0, -1e9, 1e9);
    c.exponent = f.Int("exponent", 0, -64, 64);
    c.decimals = f.Int("decimals", 0, 0, 9);
    c.amplitude = f.Number("amplitude", 1000, 0, 2e9);
    c.cycles = f.Number("cycles", 4, 0, 1e6);
    c.phaseDeg = f.Number("phaseDeg", 0, -360, 360);
    c.bias = f.Int("bias", 0, -2e9, 2e9);
    // With the bias further from zero than the amplitude, a swing around it cannot reach zero,
    // which has no reciprocal. The default bias of 0 is therefore refused for kind 1, even with
    // amplitude 0.
    if (c.kind == 1 && std::fabs(static_cast<double>(c.bias)) <= c.amplitude)
        throw Problem(where + ": a reciprocal channel needs a bias above its amplitude");
    const int count = f.Int("count", 1, 1, 256);
    // A single channel keeps its plain name, without a number.
    if (count == 1) {
        record.analog.push_back(c);
        return;
    }
    // Spreads the phases evenly over a full turn and raises each amplitude by 1 % of the base, so
    // the channels can be told apart. Name "U", count 3, phase 0 and amplitude 1000 give U1 at 0
    // degrees and 1000, U2 at 120 and 1010, U3 at 240 and 1020.
    for (int i = 0; i < count; ++i) {
        SimAnalogChannel numbered = c;
        numbered.name = c.name + std::to_string(i + 1);
        numbered.phaseDeg = std::fmod(c.phaseDeg + 360.0 * i / count, 360.0);
        numbered.amplitude = c.amplitude * (1.0 + 0.01 * i);
        record.analog.push_back(numbered);
    }
}

SimRecord ReadRecord(const QJsonValue& value, const std::string& where)
{
    const Fields f(value, where, {"title", "rateHz", "samples", "preTrigger", "trigTime", "analog", "status"});
    SimRecord r;
    r.title = f.Text("title", r.title);
    r.rateHz = f.Int("rateHz", r.rateHz, 1, 1e6);
    r.samples = f.Int("samples", r.samples, 1, 256000);
    // Must come after the samples are read, because their number is the upper limit here.
    r.preTrigger = f.Int("preTrigger", r.preTrigger, 1, r.samples);
    r.trigTime = f.Text("trigTime", r.trigTime);
    int index = 0;
    for (const QJsonValue& a : f.List("analog"))
        ReadAnalog(a, where + ": analog " + std::to_string(++index), r);
    index = 0;
    for (const QJsonValue& s : f.List("status")) {
        const std::string at = where + ": status " + std::to_string(++index);
        const Fields w(s, at, {"name", "mask", "normal", "labels"});
        SimStatusWord word;
        word.name = w.Text("name", "Status");
        // Read with Number, not Int, because a 32-bit mask goes up to 4294967295, beyond what an
        // int holds.
        word.mask = static_cast<uint32_t>(w.Number("mask", 0, 0, 4294967295.0));
        word.normal = static_cast<uint32_t>(w.Number("normal", 0, 0, 4294967295.0));
        const auto labels = w.Texts("labels");
        // An empty "labels" list still counts as having labels; only leaving the key out clears
        // this flag.
        word.withLabels = labels.has_value();
        word.labels = labels.value_or(std::vector<std::string>{});
        r.status.push_back(std::move(word));
    }
    if (r.analog.size() + r.status.size() == 0)
        throw Problem(where + ": a record needs a channel");
    return r;
}

SimPlayerChannel ReadPlayerChannel(const QJsonValue& value, const std::string& where)
{
    const Fields f(value, where, {"prefix", "address", "name", "shift", "coarseExponent", "kind", "a", "exponent", "b",
                                  "decimals", "unit"});
    SimPlayerChannel c;
    c.prefix = f.Int("prefix", 1, 1, 2);
    c.address = static_cast<uint32_t>(f.Int("address", 0, 1, 0xFFFFFF));
    c.name = f.Text("name");
    if (c.name.empty() || c.name.find(' ') != std::string::npos)
        throw Problem(where + ": \"name\" must be a word");
    c.shift = f.Int("shift", 0, 0, 15);
    c.coarseExponent = f.Number("coarseExponent", 0, -16, 16);
    c.kind = f.Int("kind", 0, 0, 9);
    c.a = f.Number("a", 1.0, -1e9, 1e9);
    c.exponent = f.Int("exponent", 0, -64, 64);
    c.b = f.Number("b", 0, -1e9, 1e9);
    c.decimals = f.Int("decimals", 0, 0, 9);
    c.unit = f.Text("unit");
    return c;
}

} // namespace

std::optional<std::string> ReadPlayerFixture(const QJsonValue& value, CSimDevice& device)
{
    try {
        const Fields f(value, "player", {"channels", "reply", "slotStride", "maxSamples", "calibrationLevel"});
        CSimPlayer& p = device.player;
        int index = 0;
        for (const QJsonValue& channel : f.List("channels"))
            p.channels.push_back(ReadPlayerChannel(channel, "player: channel " + std::to_string(++index)));
        // Channels are required although List accepts a missing key: that case arrives here as an
        // empty list and is refused.
        if (p.channels.empty() || p.channels.size() > 19)
            throw Problem("player: \"channels\" must list 1 to 19 channels");
        const std::string reply = f.Text("reply", "channels");
        if (reply == "channels")
            p.reply = PlayerReply::Channels;
        else if (reply == "refuse")
            p.reply = PlayerReply::Refused;
        else if (reply == "none")
            p.reply = PlayerReply::NoLines;
        else if (reply == "twenty")
            p.reply = PlayerReply::TwentyLines;
        else
            throw Problem("player: \"reply\" must be channels, refuse, none or twenty");
        // The player's present values serve as fallbacks, so a key left out keeps what the device
        // already has.
        p.slotStride = static_cast<uint32_t>(f.Int("slotStride", static_cast<int>(p.slotStride), 2, 0x100000));
        p.maxSamples = f.Int("maxSamples", p.maxSamples, 1, 0x80000);
        p.calibrationLevel = f.Text("calibrationLevel", p.calibrationLevel);
    } catch (const Problem& problem) {
        return problem.what();
    }
    return std::nullopt;
}

std::optional<std::string> ReadRecorderFixture(const QJsonValue& value, CSimDevice& device)
{
    try {
        const Fields f(value, "recorder", {"items", "records"});
        const std::optional<std::vector<std::string>> items = f.Texts("items");
        if (!items.has_value() || items->size() != 5)
            throw Problem("recorder: \"items\" must name the five recorder items");
        // The names are looked up among the relay's items, so those must have been added before
        // this runs. All five are checked before any is stored in the recorder.
        for (const std::string& name : *items) {
            if (device.FindItem(name) == nullptr)
                throw Problem("recorder: \"" + name + "\" is no item of the relay");
        }
        CSimRecorder& r = device.recorder;
        // The order of the list alone decides which item plays which part; swapping two names
        // passes the checks but swaps their roles.
        r.infoItem = (*items)[0];
        r.dataItem = (*items)[1];
        r.clearOldestItem = (*items)[2];
        r.clearAllItem = (*items)[3];
        r.listItem = (*items)[4];
        int index = 0;
        for (const QJsonValue& record : f.List("records"))
            r.records.push_back(ReadRecord(record, "recorder: record " + std::to_string(++index)));
        // Positions start at 0, so there is one more of them than the highest position.
        if (r.records.size() > CSimRecorder::kMaxPosition + 1)
            throw Problem("recorder: more records than positions");
    } catch (const Problem& problem) {
        return problem.what();
    }
    return std::nullopt;
}

} // namespace sim
