/*
 * Turns the JSON text of a fixture into a CSimDevice, or into one message that says where the text
 * is wrong. LoadDeviceFixture passes a file's bytes to ParseDeviceFixture, which wraps the top
 * value in an ObjectReader and has ReadDevice fill the device, with helpers and nested readers for
 * the inner objects. A reader notes the keys taken from it, so RejectUnknownKeys must follow the
 * last read of its object. Failures travel as FixtureError up to ParseDeviceFixture. Items are
 * read before groups, events and line commands, which refer to them by name.
 */
#include "device/DeviceFixture.h"

#include "device/GroupFixture.h"
#include "device/RecorderFixture.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <stdexcept>

namespace sim {
namespace {

// LoadDeviceFixture compares this with the file's size before reading, so a larger file is refused
// without being loaded. A file of exactly 4194304 bytes still passes.
constexpr qint64 kMaxFixtureBytes = 4 * 1024 * 1024;
constexpr int kMaxLength = 900; // the largest LENGTH a describe may carry

// Carries a finished message from any depth of nested readers to the catch in ParseDeviceFixture,
// which turns it into the `error` text. Callers of the public functions do not see it.
struct FixtureError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reads the fields of one JSON object and refuses the ones nobody asked for, so that a misspelt
// key is an error rather than a silently missing setting.
class ObjectReader {
public:
    // `where` is the path to this object and stands before every message it raises. Nested readers
    // extend their parent's path, so a fault in the third item of x.json begins "x.json: item 3:
    // ".
    ObjectReader(const QJsonValue& value, std::string where) : m_where(std::move(where))
    {
        if (!value.isObject())
            Fail("is not an object");
        m_object = value.toObject();
        // Marks "comment" as taken without looking at its value, so RejectUnknownKeys lets every
        // object carry one.
        Take("comment");
    }

    [[noreturn]] void Fail(const std::string& what) const { throw FixtureError(m_where + ": " + what); }

    std::optional<QJsonValue> Take(const char* key)
    {
        // The key is noted even when the object lacks it, because asking for a key is what makes
        // it a known one. A key that is present with a JSON null still yields a value, which the
        // typed readers then refuse.
        m_taken.insert(QString::fromLatin1(key));
        if (!m_object.contains(QLatin1String(key)))
            return std::nullopt;
        return m_object.value(QLatin1String(key));
    }

    std::optional<std::string> OptionalString(const char* key)
    {
        const auto value = Take(key);
        if (!value.has_value())
            return std::nullopt;
        if (!value->isString())
            Fail(std::string("\"") + key + "\" must be a text");
        return value->toString().toStdString();
    }

    std::string String(const char* key, std::string fallback = {})
    {
        return OptionalString(key).value_or(std::move(fallback));
    }

    std::string RequiredString(const char* key)
    {
        // An empty text is treated like a missing key, so a caller can rely on at least one
        // character.
        const auto value = OptionalString(key);
        if (!value.has_value() || value->empty())
            Fail(std::string("\"") + key + "\" is missing");
        return *value;
    }

    // Both bounds are included. A missing key is not an error here; the caller supplies the
    // default with value_or, and that default is not checked against the range.
    std::optional<int> OptionalInt(const char* key, int min, int max)
    {
        const auto value = Take(key);
        if (!value.has_value())
            return std::nullopt;
        return WholeNumber(*value, key, min, max);
    }

    // The range is checked before the number is turned into an integer, which a number such as
    // 1e30 would overflow.
    int WholeNumber(const QJsonValue& value, const std::string& key, int min, int max) const
    {
        // The -1.0 only gives `d` a value when the JSON value is no number. It could lie within
        // the range, so the isDouble test below is what refuses such a value.
        const double d = value.toDouble(-1.0);
        // With a range of 0 to 99, 3.0 passes, 3.5 fails because its floor is 3, and 100 fails on
        // the upper bound.
        if (!value.isDouble() || !(d >= min && d <= max) || std::floor(d) != d)
            Fail("\"" + key + "\" must be a whole number from " + std::to_string(min) + " to " + std::to_string(max));
        return static_cast<int>(d);
    }

    std::optional<bool> OptionalBool(const char* key)
    {
        const auto value = Take(key);
        if (!value.has_value())
            return std::nullopt;
        if (!value->isBool())
            Fail(std::string("\"") + key + "\" must be true or false");
        return value->toBool();
    }

    // An object of whole numbers by name (its "comment" aside), each name passing `nameIsValid`.
    template <class Check>
    std::map<std::string, int> IntsByName(const char* key, int min, int max, Check nameIsValid)
    {
        std::map<std::string, int> numbers;
        const auto value = Take(key);
        if (!value.has_value())
            return numbers;
        // This reader is built for its check that the value is an object and for the longer path
        // in its messages. RejectUnknownKeys is not called on it, since the keys here are data
        // chosen by the fixture.
        const ObjectReader inner(*value, m_where + ": " + key);
        const QJsonObject object = value->toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (it.key() == QLatin1String("comment"))
                continue;
            const std::string name = it.key().toStdString();
            // The check gets the inner reader so that it can fail with the path of this object; it
            // reports a bad name by throwing, not by a result.
            nameIsValid(inner, name);
            numbers[name] = inner.WholeNumber(it.value(), name, min, max);
        }
        return numbers;
    }

    std::vector<std::string> Strings(const char* key, bool required)
    {
        const auto value = Take(key);
        if (!value.has_value()) {
            // `required` concerns only a missing key. An empty list passes either way, so a caller
            // that needs an entry must test for it, as ReadDevice does for "identity".
            if (required)
                Fail(std::string("\"") + key + "\" is missing");
            return {};
        }
        if (!value->isArray())
            Fail(std::string("\"") + key + "\" must be a list of texts");
        std::vector<std::string> texts;
        for (const QJsonValue& v : value->toArray()) {
            if (!v.isString())
                Fail(std::string("\"") + key + "\" must be a list of texts");
            texts.push_back(v.toString().toStdString());
        }
        return texts;
    }

    // One of the given words, each mapped to its value.
    template <class T>
    T Choice(const char* key, std::initializer_list<std::pair<const char*, T>> choices, T fallback)
    {
        const auto word = OptionalString(key);
        if (!word.has_value())
            return fallback;
        // Collects the quoted words passed over so far. It is complete only when none matched, and
        // then ends the message; for "framing" that is: must be one of "8N1", "7E1".
        std::string names;
        for (const auto& [name, value] : choices) {
            if (*word == name)
                return value;
            names += names.empty() ? std::string("\"") + name + "\"" : std::string(", \"") + name + "\"";
        }
        // No return follows because Fail is declared noreturn and leaves by throwing.
        Fail(std::string("\"") + key + "\" must be one of " + names);
    }

    // Compares the object's keys with those asked for so far. Called too early, it would refuse
    // valid keys that are still to be read.
    void RejectUnknownKeys() const
    {
        for (const QString& key : m_object.keys()) {
            if (m_taken.count(key) == 0)
                Fail("unknown key \"" + key.toStdString() + "\"");
        }
    }

    const std::string& Where() const { return m_where; }

private:
    QJsonObject m_object;
    std::string m_where;
    // The keys asked for so far, whether present or not.
    std::set<QString> m_taken;
};

// Runs only when the fixture has a "line" object; without one the device keeps the settings of its
// own type. The fallbacks here apply to keys missing from a "line" that is present.
void ReadLine(ObjectReader& reader, CSimDevice& device)
{
    device.line.bitRate = static_cast<uint32_t>(reader.OptionalInt("bitRate", 50, 4000000).value_or(38400));
    // One flag sets data bits and parity together, so they cannot disagree: "7E1" gives 7 bits
    // with even parity, "8N1" gives 8 bits with none. With the start and stop bit, both framings
    // take 10 bits per character.
    const bool sevenEven = reader.Choice<bool>("framing", {{"8N1", false}, {"7E1", true}}, false);
    device.line.dataBits = sevenEven ? 7 : 8;
    device.line.parity = sevenEven ? platform::SerialParity::Even : platform::SerialParity::None;
    device.line.stopBits = 1;
    device.onMismatch = reader.Choice<MismatchAnswer>(
        "onMismatch", {{"garbage", MismatchAnswer::Garbage}, {"silence", MismatchAnswer::Silence}},
        MismatchAnswer::Garbage);
    device.pace = reader.OptionalBool("pace").value_or(false);
    device.replyDelayMs = static_cast<uint32_t>(reader.OptionalInt("replyDelayMs", 0, 60000).value_or(0));
    reader.RejectUnknownKeys();
}

void ReadMenu(ObjectReader& reader, MenuForm& menu)
{
    menu.plainTyped = reader.Choice<bool>("plain", {{"typed", true}, {"names", false}}, true);
    menu.folders = reader.OptionalBool("folders").value_or(true);
    // "tooOld" and "differs" are counts of faulty answers, so their default of 0 means the menu
    // answers without these faults.
    menu.tooOld = reader.OptionalInt("tooOld", 0, 1000000).value_or(0);
    menu.differs = reader.OptionalInt("differs", 0, 1000000000).value_or(0);
    reader.RejectUnknownKeys();
}

CSimItem ReadItem(ObjectReader& reader)
{
    CSimItem item;
    item.name = reader.RequiredString("name");
    // Commands address an element as name[i], so a bracket within a name would be ambiguous, and a
    // blank or line break would split the command line.
    if (item.name.find_first_of(" \t\r\n[]=") != std::string::npos)
        reader.Fail("the name \"" + item.name + "\" holds a blank, a bracket or \"=\"");
    item.description = reader.String("description");
    item.unit = reader.String("unit");
    item.label = reader.String("label");
    item.access = reader.String("access", "R");
    // Kept as an optional instead of falling back to an empty text, because an item without a
    // range is described differently from one whose range is empty.
    item.range = reader.OptionalString("range");
    item.values = reader.Strings("values", true);
    item.valuePointer = reader.String("valuePointer");
    item.dbItemPointer = reader.String("dbItemPointer");
    // The values must be read before this line, since their number is the default length: three
    // values without a "length" give 3.
    item.length = reader.OptionalInt("length", 0, kMaxLength).value_or(static_cast<int>(item.values.size()));
    // A STRING item needs one value whatever its length. For any other item, "length": 3 with two
    // values fails with "has 2 values but needs 3".
    const auto needed = static_cast<size_t>(item.ElementCount());
    if (item.values.size() != needed)
        reader.Fail("has " + std::to_string(item.values.size()) + " values but needs " + std::to_string(needed) +
                    (item.IsString() ? " (a STRING item has one)" : " (one per element of LENGTH)"));
    reader.RejectUnknownKeys();
    return item;
}

// A password travels in a command line: printable ASCII, at least one character.
void CheckPassword(const ObjectReader& reader, const std::string& password)
{
    // Accepts '!' to '~', so a blank is refused too. A byte above 127 fails whether char is
    // signed, where it is negative, or unsigned, where it is above '~'. An empty password
    // satisfies all_of, hence the separate test below.
    const bool printable = std::all_of(password.begin(), password.end(), [](char c) { return c > ' ' && c <= '~'; });
    if (password.empty() || !printable)
        reader.Fail("the password \"" + password + "\" is not a word of printable ASCII characters");
}

void ReadSpaAddresses(ObjectReader& reader, CSimDevice& device)
{
    const auto value = reader.Take("spaAddresses");
    if (!value.has_value())
        return;
    const std::string message = "\"spaAddresses\" must list slave addresses from 1 to 899";
    // An empty list is an error; a relay without SPA addresses leaves the key out.
    if (!value->isArray() || value->toArray().isEmpty())
        reader.Fail(message);
    for (const QJsonValue& v : value->toArray()) {
        const double d = v.toDouble(-1.0);
        // The same test as in WholeNumber, but any bad entry gives the one message about the whole
        // list. Addresses are kept in the order given, and a repeated one is kept twice.
        if (!v.isDouble() || !(d >= 1 && d <= 899) || std::floor(d) != d)
            reader.Fail(message);
        device.spaAddresses.push_back(static_cast<int>(d));
    }
}

// The files the relay sends for "g <name>", by name, each as its text.
void ReadDescriptionFiles(ObjectReader& reader, CSimDevice& device)
{
    const auto value = reader.Take("descriptionFiles");
    if (!value.has_value())
        return;
    // Only these names are taken from the object, so RejectUnknownKeys refuses any other file
    // name.
    static constexpr const char* kNames[] = {"ICDMasterFile", "ExtRefIID", "EDSFileDNET", "EDSFileETHIP"};
    ObjectReader files(*value, reader.Where() + ": descriptionFiles");
    for (const char* name : kNames) {
        // A file given with an empty text is still stored; only a missing key leaves the name out
        // of the map.
        if (const std::optional<std::string> text = files.OptionalString(name))
            device.descriptionFiles[name] = *text;
    }
    files.RejectUnknownKeys();
}

// A level item that the fixture names must be one of its ENUM items.
// The event queue: its two items (which must be items of the relay), the lines waiting, the
// codes it describes and its faults.
void ReadEventBuffer(ObjectReader& reader, CSimDevice& device)
{
    const auto value = reader.Take("events");
    if (!value.has_value())
        return;
    ObjectReader events(*value, reader.Where() + ": events");
    // The queue is filled here and moved into the device at the end. Its own initial values serve
    // as defaults for the item names.
    CSimEventBuffer buffer;
    buffer.countItem = events.String("countItem", buffer.countItem);
    buffer.textItem = events.String("textItem", buffer.textItem);
    // The default names are checked as well, so a fixture with "events" needs both items even when
    // it does not name them.
    for (const std::string& name : {buffer.countItem, buffer.textItem}) {
        if (device.FindItem(name) == nullptr)
            events.Fail("\"" + name + "\" is no item of the relay");
    }
    for (std::string& line : events.Strings("lines", false))
        buffer.pending.push_back(std::move(line));
    if (const auto codes = events.Take("codes"); codes.has_value()) {
        const QJsonObject object = codes->toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            // The key is the event code and becomes part of the path, as in "x.json: events:
            // codes: 12". Description and label may each be left out and are then empty.
            ObjectReader code(it.value(), events.Where() + ": codes: " + it.key().toStdString());
            buffer.codes[it.key().toStdString()] = {code.String("description"), code.String("label")};
            code.RejectUnknownKeys();
        }
    }
    buffer.extraCount = events.OptionalInt("extraCount", 0, 100000).value_or(0);
    if (const auto silent = events.Take("silentFetches"); silent.has_value()) {
        // Each entry is the number of a fetch, counted from 1, which is why 0 is refused.
        for (const QJsonValue& n : silent->toArray())
            buffer.silentFetches.insert(events.WholeNumber(n, "silentFetches", 1, 1000000));
    }
    if (const auto generator = events.Take("generator"); generator.has_value()) {
        ObjectReader g(*generator, events.Where() + ": generator");
        // An empty "generator" object is enough to switch the generator on: it then makes an event
        // every 1000 ms with the code and text that SimEventGenerator starts with.
        SimEventGenerator made;
        made.everyMs = static_cast<uint32_t>(g.OptionalInt("everyMs", 1, 3600000).value_or(1000));
        made.code = g.String("code", made.code);
        made.text = g.String("text", made.text);
        g.RejectUnknownKeys();
        buffer.generator = made;
    }
    events.RejectUnknownKeys();
    device.events = std::move(buffer);
}

// `named` tells whether the fixture itself gave "levelItem". The device's default name is not
// checked, so a fixture without such an item still loads. Must run after the items have been
// added.
void CheckLevelItem(const ObjectReader& reader, const CSimDevice& device, bool named)
{
    if (!named)
        return;
    const CSimItem* item = device.FindItem(device.levelItem);
    // The order matters: the item must exist before its range is looked at, and the range must be
    // present before its text is. Only the beginning of the range is compared.
    if (item == nullptr || !item->range.has_value() || !item->range->starts_with("ENUM"))
        reader.Fail("\"levelItem\" names no ENUM item: \"" + device.levelItem + "\"");
}

// The command items that take a list item's lines one at a time; both items must exist.
void ReadLineCommands(ObjectReader& reader, CSimDevice& device)
{
    const auto value = reader.Take("lineCommands");
    if (!value.has_value())
        return;
    if (!value->isArray())
        reader.Fail("\"lineCommands\" must be a list");
    int index = 0;
    for (const QJsonValue& entry : value->toArray()) {
        // Entries are numbered from 1 in messages, so the first is "lineCommands 1".
        ObjectReader commandReader(entry, reader.Where() + ": lineCommands " + std::to_string(++index));
        SimLineCommand command;
        command.command = commandReader.RequiredString("command");
        command.target = commandReader.RequiredString("target");
        command.kind = commandReader.Choice<LineCommandKind>(
            "kind", {{"mapping", LineCommandKind::Mapping}, {"units", LineCommandKind::Units}}, LineCommandKind::Mapping);
        command.refused = commandReader.Strings("refuse", false);
        // Both names are looked up now, so the items must already be in the device and a misspelt
        // name fails at loading.
        for (const std::string& name : {command.command, command.target}) {
            if (device.FindItem(name) == nullptr)
                commandReader.Fail("\"" + name + "\" is no item of the relay");
        }
        commandReader.RejectUnknownKeys();
        device.lineCommands.push_back(std::move(command));
    }
}

// Fills the device in an order that later steps rely on: whatever looks up items comes after the
// "items" loop, and RejectUnknownKeys comes last. Settings missing from the fixture get the
// fallback given here or keep the value the device starts with.
CSimDevice ReadDevice(ObjectReader& reader)
{
    CSimDevice device;
    device.identity = reader.Strings("identity", true);
    // Strings has already refused a missing "identity"; this refuses an empty list.
    if (device.identity.empty())
        reader.Fail("\"identity\" needs at least one line");
    if (auto line = reader.Take("line"); line.has_value()) {
        ObjectReader lineReader(*line, reader.Where() + ": line");
        ReadLine(lineReader, device);
    }
    if (auto menu = reader.Take("menu"); menu.has_value()) {
        ObjectReader menuReader(*menu, reader.Where() + ": menu");
        ReadMenu(menuReader, device.menu);
    }
    device.prompt = reader.Choice<PromptChecksum>("prompt",
                                                  {{"plain", PromptChecksum::None},
                                                   {"checksum", PromptChecksum::Sum},
                                                   {"unverified", PromptChecksum::Unverified}},
                                                  PromptChecksum::None);
    device.maxCommandLength = static_cast<size_t>(reader.OptionalInt("maxCommandLength", 1, 10000).value_or(255));
    device.getAnswersAllElements =
        reader.Choice<bool>("getWithoutIndex", {{"element0", false}, {"allElements", true}}, false);
    device.getIndexAnswersRest = reader.Choice<bool>("getWithIndex", {{"element", false}, {"rest", true}}, false);
    device.multiSet = reader.OptionalBool("multiSet").value_or(true);
    device.login = reader.OptionalBool("login").value_or(true);
    // A missing or empty list keeps the device's own password items, so a fixture cannot clear
    // them.
    if (auto names = reader.Strings("passwordItems", false); !names.empty())
        device.passwordItems = std::move(names);
    // Kept as an optional until CheckLevelItem, which needs to know whether the fixture gave the
    // name. The check itself has to wait until the items are read.
    const std::optional<std::string> levelItem = reader.OptionalString("levelItem");
    device.levelItem = levelItem.value_or(device.levelItem);
    device.passwords = reader.IntsByName("passwords", 0, 99, CheckPassword);
    ReadSpaAddresses(reader, device);
    ReadDescriptionFiles(reader, device);
    device.restartMs = static_cast<uint32_t>(reader.OptionalInt("restartMs", 0, 600000).value_or(3000));
    device.systemErrors = reader.Strings("systemErrors", false);
    if (const std::vector<std::string> lines = reader.Strings("startupLines", false); !lines.empty()) {
        // Given lines replace the default ones instead of adding to them, each with no pause. A
        // missing or empty list keeps the defaults.
        device.startupLines.clear();
        for (const std::string& text : lines)
            device.startupLines.push_back({0, text});
    }
    if (const std::optional<int> pause = reader.OptionalInt("startupLineMs", 0, 60000)) {
        // Starts at 1 because the pause lies between lines and the first keeps its own time: three
        // given lines with 200 get 0, 200 and 200. This comes after the lines are replaced, and it
        // also applies to the default ones.
        for (std::size_t i = 1; i < device.startupLines.size(); ++i)
            device.startupLines[i].afterMs = static_cast<uint32_t>(*pause);
    }
    const auto items = reader.Take("items");
    if (items.has_value() && !items->isArray())
        reader.Fail("\"items\" must be a list");
    int index = 0;
    // A missing "items" is read as an empty list, so a relay without items is accepted.
    for (const QJsonValue& value : items.value_or(QJsonArray()).toArray()) {
        ObjectReader itemReader(value, reader.Where() + ": item " + std::to_string(++index));
        CSimItem item = ReadItem(itemReader);
        // Copied because the item is moved into the device before the message below needs its
        // name.
        const std::string name = item.name;
        if (!device.AddItem(std::move(item)))
            itemReader.Fail("the name \"" + name + "\" is used twice");
    }
    if (const auto groups = reader.Take("groups"); groups.has_value()) {
        // Reports a fault by returning its text, not by throwing FixtureError. Passing the text to
        // Fail puts the source in front and ends the reading; the recorder and the player are
        // handled alike.
        if (const std::optional<std::string> problem = ReadGroupFixture(*groups, device))
            reader.Fail(*problem);
    }
    if (const auto recorder = reader.Take("recorder"); recorder.has_value()) {
        if (const std::optional<std::string> problem = ReadRecorderFixture(*recorder, device))
            reader.Fail(*problem);
    }
    ReadEventBuffer(reader, device);
    ReadLineCommands(reader, device);
    if (const auto player = reader.Take("player"); player.has_value()) {
        if (const std::optional<std::string> problem = ReadPlayerFixture(*player, device))
            reader.Fail(*problem);
    }
    CheckLevelItem(reader, device, levelItem.has_value());
    // These two keys are taken only so that RejectUnknownKeys accepts them; their values are not
    // used here.
    reader.Take("maintenance"); // read by ParseMaintenance
    reader.Take("dbTexts");     // read by ParseDbTexts
    reader.RejectUnknownKeys();
    return device;
}

} // namespace

std::optional<CSimDevice> ParseDeviceFixture(const QByteArray& json, const std::string& source, std::string& error)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    // A null document means that the text did not parse, and the offset and reason come from the
    // parser. `error` is written only on failure, so a caller should test the result, not the
    // text.
    if (document.isNull()) {
        error = source + ": not valid JSON at byte " + std::to_string(parseError.offset) + " (" +
                parseError.errorString().toStdString() + ")";
        return std::nullopt;
    }
    try {
        // A top-level array is valid JSON but no fixture. It is passed on as it is, so that
        // ObjectReader refuses it with "is not an object" after the source name.
        ObjectReader reader(document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array()),
                            source);
        return ReadDevice(reader);
    } catch (const FixtureError& e) {
        error = e.what();
        return std::nullopt;
    }
}

std::optional<CSimDevice> LoadDeviceFixture(const QString& path, std::string& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = path.toStdString() + ": cannot be read (" + file.errorString().toStdString() + ")";
        return std::nullopt;
    }
    if (file.size() > kMaxFixtureBytes) {
        error = path.toStdString() + ": larger than a device fixture may be";
        return std::nullopt;
    }
    // The path becomes the source, so that messages about the content begin with the file they
    // concern.
    return ParseDeviceFixture(file.readAll(), path.toStdString(), error);
}

} // namespace sim
