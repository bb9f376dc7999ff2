/*
 * Reads the "groups" list of a fixture into a device that already holds its items.
 * ReadGroupFixture wraps each entry in a Fields, has ReadGroup fill a CSimGroup from it, with
 * ReadLayout for the optional table, and appends the group once its name proves unused. Faults are
 * thrown as Problem and come out as the returned text; no text means success. Groups read before a
 * fault stay in the device, so a caller should discard the device on failure.
 */
#include "device/GroupFixture.h"

#include "device/SimDevice.h"
#include "device/SimGroup.h"

#include <QJsonArray>
#include <QJsonObject>

#include <initializer_list>
#include <stdexcept>

namespace sim {
namespace {

constexpr int kMaxLength = 900;
constexpr int kMaxGroupType = 1000;
constexpr int kMaxFolder = 9;
// Limits the length of "items" and also the largest "jumpAfter".
constexpr int kMaxEntries = 500; // the most items a group's values can number

// Used only between the readers here and the catch in ReadGroupFixture, which turns it into the
// returned text.
struct Problem : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The fields of one object of the "groups" list, each taken once; a key nobody takes is an error.
class Fields {
public:
    // The permitted keys are given up front, so an unknown one is reported before any value is
    // read. The getters therefore record nothing, stay const and may ask for a key repeatedly.
    Fields(const QJsonValue& value, std::string where, std::initializer_list<const char*> keys)
        : m_where(std::move(where))
    {
        if (!value.isObject())
            Fail("is not an object");
        m_object = value.toObject();
        for (const QString& key : m_object.keys()) {
            bool known = key == QLatin1String("comment");
            for (const char* k : keys)
                known = known || key == QLatin1String(k);
            if (!known)
                Fail("unknown key \"" + key.toStdString() + "\"");
        }
    }

    [[noreturn]] void Fail(const std::string& what) const { throw Problem(m_where + ": " + what); }
    const std::string& Where() const { return m_where; }
    bool Has(const char* key) const { return m_object.contains(QLatin1String(key)); }
    QJsonValue Value(const char* key) const { return m_object.value(QLatin1String(key)); }

    std::string Text(const char* key, std::string fallback = {}) const
    {
        if (!Has(key))
            return fallback;
        if (!Value(key).isString())
            Fail(std::string("\"") + key + "\" must be a text");
        return Value(key).toString().toStdString();
    }

    int Number(const char* key, int min, int max, int fallback) const
    {
        // The fallback is returned without a check against the bounds, so the caller must pass one
        // that makes sense for the field.
        if (!Has(key))
            return fallback;
        const double d = Value(key).toDouble(-1.0);
        if (!Value(key).isDouble() || d != static_cast<double>(static_cast<long long>(d)) || d < min || d > max)
            Fail(std::string("\"") + key + "\" must be a whole number from " + std::to_string(min) + " to " +
                 std::to_string(max));
        return static_cast<int>(d);
    }

    bool Flag(const char* key) const
    {
        // A missing key reads as false. A flag that defaults to true needs a Has test first, as
        // ReadGroup does for "menu".
        if (!Has(key))
            return false;
        if (!Value(key).isBool())
            Fail(std::string("\"") + key + "\" must be true or false");
        return Value(key).toBool();
    }

    std::vector<std::string> Texts(const char* key) const
    {
        std::vector<std::string> texts;
        // A missing key and an empty list give the same result; a caller that must tell them apart
        // asks Has, as ReadGroup does for "info".
        if (!Has(key))
            return texts;
        if (!Value(key).isArray())
            Fail(std::string("\"") + key + "\" must be a list of texts");
        for (const QJsonValue& v : Value(key).toArray()) {
            if (!v.isString())
                Fail(std::string("\"") + key + "\" must be a list of texts");
            texts.push_back(v.toString().toStdString());
        }
        return texts;
    }

private:
    QJsonObject m_object;
    std::string m_where;
};

void ReadLayout(const Fields& fields, const CSimDevice& device, CSimGroup& group)
{
    const Fields table(fields.Value("table"), fields.Where() + ": table",
                       {"references", "rangeLineWidth", "valuesPerLine", "elementLines", "jumpAfter", "storage"});
    GroupTableLayout& layout = group.table;
    layout.references = table.Flag("references");
    layout.rangeLineWidth = static_cast<size_t>(table.Number("rangeLineWidth", 8, 4096, 200));
    layout.valuesPerLine = static_cast<size_t>(table.Number("valuesPerLine", 1, 900, 8));
    layout.elementLines = table.Flag("elementLines");
    // Set only when the key is present, so that without it the layout keeps its initial value
    // instead of being given 0.
    if (table.Has("jumpAfter"))
        layout.jumpAfter = static_cast<size_t>(table.Number("jumpAfter", 0, kMaxEntries, 0));
    if (!table.Has("storage"))
        return;
    const QJsonValue storage = table.Value("storage");
    if (!storage.isObject())
        table.Fail("\"storage\" must be an object of storage types by item");
    for (const QString& key : storage.toObject().keys()) {
        const std::string item = key.toStdString();
        const std::string type = storage.toObject().value(key).toString().toStdString();
        const CSimItem* simItem = device.FindItem(item);
        const auto range = StorageTypeRange(type);
        // Must come before the next test, which reads the range that belongs to the type.
        if (!range.has_value())
            table.Fail("\"" + type + "\" is no storage type");
        // The item's range has to equal the type's range as a whole text. An item without a range
        // compares unequal, so it fails here too, with the same message as an item that does not
        // exist.
        if (simItem == nullptr || simItem->range != std::string(*range))
            table.Fail("item \"" + item + "\" must have the range \"" + std::string(*range) + "\" of " + type);
        layout.storage[item] = type;
    }
}

CSimGroup ReadGroup(const Fields& fields, const CSimDevice& device)
{
    CSimGroup group;
    group.name = fields.Text("name");
    // A missing name arrives as an empty text and is refused here. The forbidden characters are
    // the same as for an item's name.
    if (group.name.empty() || group.name.find_first_of(" \t\r\n[]=") != std::string::npos)
        fields.Fail("\"name\" must be a name without blanks, brackets or \"=\"");
    group.title = fields.Text("title");
    group.unit = fields.Text("unit");
    group.label = fields.Text("label");
    // The group's initial access and range are passed as fallbacks, so the defaults stay with
    // CSimGroup.
    group.access = fields.Text("access", group.access);
    group.range = fields.Text("range", group.range);
    group.length = fields.Number("length", 0, kMaxLength, 1);
    group.type = fields.Number("type", 0, kMaxGroupType, 0);
    group.folder = fields.Number("folder", 0, kMaxFolder, 1);
    // True when the key is missing or true; only "menu": false keeps the group out of the menu.
    group.inMenu = !fields.Has("menu") || fields.Flag("menu");
    group.entries = fields.Texts("items");
    if (group.entries.size() > static_cast<size_t>(kMaxEntries))
        fields.Fail("has more than " + std::to_string(kMaxEntries) + " items");
    for (const std::string& entry : group.entries) {
        // Markers are tested first, so an entry such as "9" is accepted without an item of that
        // name. Other entries are looked up at once, which is why the items must be read before
        // the groups.
        if (!CSimGroup::IsMarker(entry) && device.FindItem(entry) == nullptr)
            fields.Fail("\"" + entry + "\" is neither a marker number nor an item of the relay");
    }
    // A plain group's describe names its items.
    group.info = fields.Has("info") ? fields.Texts("info") : group.entries;
    group.infoDiffers = fields.Number("infoDiffers", 0, 1000000, 0);
    if (fields.Has("table"))
        ReadLayout(fields, device, group);
    return group;
}

} // namespace

std::optional<std::string> ReadGroupFixture(const QJsonValue& groups, CSimDevice& device)
{
    try {
        // Thrown directly because there is no Fields yet whose path could go in front.
        if (!groups.isArray())
            throw Problem("\"groups\" must be a list");
        int number = 0;
        for (const QJsonValue& value : groups.toArray()) {
            // Groups are numbered from 1, so a fault in the second begins with "group 2: ".
            const Fields fields(value, "group " + std::to_string(++number),
                                {"name", "title", "unit", "label", "access", "range", "length", "type", "folder", "menu", "info",
                                 "items", "table", "infoDiffers"});
            CSimGroup group = ReadGroup(fields, device);
            // Only the groups added so far are searched, so of two with the same name the later
            // one is reported.
            if (FindGroup(device, group.name) != nullptr)
                fields.Fail("the name \"" + group.name + "\" is used twice");
            device.groups.push_back(std::move(group));
        }
    } catch (const Problem& problem) {
        return problem.what();
    }
    return std::nullopt;
}

} // namespace sim
