// The device fixture format: what it reads, and the clear refusal of a fixture that is wrong.

#include "device/DeviceFixture.h"

#include "TempFolder.h"

#include <QDir>
#include <QFile>

#include <map>

#include <gtest/gtest.h>

namespace {

// The name given here is only the prefix of the error messages; no file is opened.
std::optional<sim::CSimDevice> Parse(const std::string& json, std::string& error)
{
    return sim::ParseDeviceFixture(QByteArray::fromStdString(json), "relay.json", error);
}

TEST(DeviceFixture, ShippedFixturesLoad)
{
    const QDir folder(QStringLiteral(ZOLT_SIM_DEVICES_DIR));
    const QStringList files = folder.entryList({QStringLiteral("*.json")}, QDir::Files);
    // Without this an empty or wrong folder would pass, as the loop would have nothing to check.
    EXPECT_GE(files.size(), 3);
    for (const QString& name : files) {
        std::string error;
        const auto device = sim::LoadDeviceFixture(folder.filePath(name), error);
        // ASSERT rather than EXPECT, because the lines below reach into the optional.
        ASSERT_TRUE(device.has_value()) << error;
        EXPECT_FALSE(device->identity.empty()) << name.toStdString();
        EXPECT_FALSE(device->Items().empty()) << name.toStdString();
    }
}

// Gives each setting a value other than its default, so a key that is read but not stored shows
// up. The second fixture then holds nothing but the identity and shows the defaults themselves.
TEST(DeviceFixture, ReadsEveryField)
{
    std::string error;
    // The "comment" keys have to be let through at the top and inside "line", although other
    // unknown keys are refused.
    const auto device = Parse(R"({
      "comment": "a relay",
      "identity": ["ZOLT 8XX", "V7"],
      "line": {"comment": "slow", "bitRate": 4800, "framing": "7E1", "onMismatch": "silence"},
      "prompt": "checksum", "maxCommandLength": 64, "getWithoutIndex": "allElements",
      "getWithIndex": "rest",
      "items": [
        {"name": "Tset", "description": "Trip time", "unit": "s", "label": "T>", "access": "R OpW",
         "range": "RANGE 1 600", "values": ["20", "45"], "valuePointer": "0x1", "dbItemPointer": "0x2"},
        {"name": "Text", "range": "STRING", "length": 32, "values": ["abc"]},
        {"name": "Bare", "values": []},
        {"name": "Cmd", "range": "", "values": ["-"]}
      ]})",
                              error);
    ASSERT_TRUE(device.has_value()) << error;
    EXPECT_EQ(device->identity, (std::vector<std::string>{"ZOLT 8XX", "V7"}));
    EXPECT_EQ(device->line.bitRate, 4800u);
    // The framing "7E1" is one text in the fixture but is split up: 7 data bits and even parity.
    EXPECT_EQ(device->line.dataBits, 7);
    EXPECT_EQ(device->line.parity, platform::SerialParity::Even);
    EXPECT_EQ(device->onMismatch, sim::MismatchAnswer::Silence);
    EXPECT_EQ(device->prompt, sim::PromptChecksum::Sum);
    EXPECT_EQ(device->maxCommandLength, 64u);
    EXPECT_TRUE(device->getAnswersAllElements);
    EXPECT_TRUE(device->getIndexAnswersRest);

    const sim::CSimItem* tset = device->FindItem("Tset");
    ASSERT_NE(tset, nullptr);
    EXPECT_EQ(tset->description, "Trip time");
    EXPECT_EQ(tset->unit, "s");
    EXPECT_EQ(tset->label, "T>");
    EXPECT_EQ(tset->access, "R OpW");
    EXPECT_EQ(tset->range, "RANGE 1 600");
    // No "length" is given for this item, so it is the number of values, here 2.
    EXPECT_EQ(tset->length, 2); // from the values
    EXPECT_EQ(tset->values, (std::vector<std::string>{"20", "45"}));
    EXPECT_EQ(tset->valuePointer, "0x1");
    EXPECT_EQ(tset->dbItemPointer, "0x2");
    EXPECT_TRUE(tset->IsWritable());
    EXPECT_EQ(device->FindItem("Text")->length, 32);
    // For a STRING item the length is not a count of elements: it stays 32 while there is one
    // element and one value.
    EXPECT_EQ(device->FindItem("Text")->ElementCount(), 1);
    // An item without "access" can be read but not written.
    EXPECT_EQ(device->FindItem("Bare")->access, "R");
    EXPECT_FALSE(device->FindItem("Bare")->IsWritable());
    EXPECT_FALSE(device->FindItem("Bare")->range.has_value());
    // A range that is present but empty differs from none at all: this one holds an empty text,
    // while that of "Bare" has no value.
    EXPECT_EQ(device->FindItem("Cmd")->range, "");

    // The identity alone makes a valid fixture; a device without items is accepted.
    const auto defaults = Parse(R"({"identity": ["ZOLT 812"]})", error);
    ASSERT_TRUE(defaults.has_value()) << error;
    EXPECT_EQ(defaults->line.bitRate, 38400u);
    EXPECT_EQ(defaults->line.dataBits, 8);
    EXPECT_EQ(defaults->onMismatch, sim::MismatchAnswer::Garbage);
    EXPECT_EQ(defaults->prompt, sim::PromptChecksum::None);
    EXPECT_EQ(defaults->maxCommandLength, 255u);
    EXPECT_FALSE(defaults->getAnswersAllElements);
    EXPECT_FALSE(defaults->getIndexAnswersRest);
}

// Each fixture has one thing wrong, so the message can be tied to it. The place is part of the
// message: file name, then "line", "passwords" or the item.
TEST(DeviceFixture, RefusesAWrongFixtureSayingWhere)
{
    struct Case {
        const char* json;
        // A part of the expected message, not all of it, so rows may leave out the file name or
        // the tail.
        const char* message;
    };
    // Items are counted from 1, and a doubled name is reported at its second use, hence "item 2".
    // Numbers like 1e30 need their range check before any conversion, since turning a double that
    // does not fit into an int is undefined in C++. The expected text for the password with a NUL
    // stops before that character because a C string cannot go past it. A "levelItem" fails in the
    // same words whether the item is absent or merely has no ENUM range.
    const Case cases[] = {
        {R"({"identity": ["x"],)", "relay.json: not valid JSON at byte"},
        {R"([1, 2])", "relay.json: is not an object"},
        {R"({"items": []})", "relay.json: \"identity\" is missing"},
        {R"({"identity": "ZOLT 812"})", "relay.json: \"identity\" must be a list of texts"},
        {R"({"identity": ["x"], "prompts": "plain"})", "relay.json: unknown key \"prompts\""},
        {R"({"identity": ["x"], "prompt": "sum"})",
         "relay.json: \"prompt\" must be one of \"plain\", \"checksum\", \"unverified\""},
        {R"({"identity": ["x"], "line": {"framing": "8E2"}})", "relay.json: line: \"framing\" must be one of"},
        {R"({"identity": ["x"], "line": {"bitRate": 9600.5}})", "relay.json: line: \"bitRate\" must be a whole number"},
        {R"({"identity": ["x"], "maxCommandLength": 0})", "\"maxCommandLength\" must be a whole number from 1 to 10000"},
        {R"({"identity": ["x"], "items": {}})", "relay.json: \"items\" must be a list"},
        {R"({"identity": ["x"], "items": [{"values": ["1"]}]})", "relay.json: item 1: \"name\" is missing"},
        {R"({"identity": ["x"], "items": [{"name": "A B", "values": ["1"]}]})", "item 1: the name \"A B\" holds a blank"},
        {R"({"identity": ["x"], "items": [{"name": "A"}]})", "item 1: \"values\" is missing"},
        {R"({"identity": ["x"], "items": [{"name": "A", "values": [1]}]})", "item 1: \"values\" must be a list of texts"},
        {R"({"identity": ["x"], "items": [{"name": "A", "length": 3, "values": ["1", "2"]}]})",
         "item 1: has 2 values but needs 3 (one per element of LENGTH)"},
        {R"({"identity": ["x"], "items": [{"name": "A", "range": "STRING", "values": ["1", "2"]}]})",
         "item 1: has 2 values but needs 1 (a STRING item has one)"},
        {R"({"identity": ["x"], "items": [{"name": "A", "length": 901, "values": []}]})",
         "item 1: \"length\" must be a whole number from 0 to 900"},
        {R"({"identity": ["x"], "items": [{"name": "A", "values": ["1"]}, {"name": "A", "values": ["2"]}]})",
         "item 2: the name \"A\" is used twice"},
        {R"({"identity": ["x"], "items": [{"name": "A", "values": ["1"], "lenght": 1}]})",
         "item 1: unknown key \"lenght\""},
        // Numbers far out of range are refused before anything is made of them.
        {R"({"identity": ["x"], "restartMs": 1e30})", "\"restartMs\" must be a whole number from 0 to 600000"},
        {R"({"identity": ["x"], "line": {"bitRate": -1e300}})", "line: \"bitRate\" must be a whole number"},
        {R"({"identity": ["x"], "passwords": {"1111": 1e30}})", "passwords: \"1111\" must be a whole number from 0 to 99"},
        // A password the line cannot carry, and names of nothing.
        {R"({"identity": ["x"], "passwords": {"p\u00e4\u00e4": 1}})", "passwords: the password \"p\u00e4\u00e4\" "},
        {R"({"identity": ["x"], "passwords": {"a\u0000b": 1}})", "passwords: the password \"a"},
        {R"({"identity": ["x"], "passwords": {"": 1}})", "passwords: the password \"\" "},
        {R"({"identity": ["x"], "levelItem": "Level"})", "\"levelItem\" names no ENUM item: \"Level\""},
        {R"({"identity": ["x"], "levelItem": "Level", "items": [{"name": "Level", "values": ["1"]}]})",
         "\"levelItem\" names no ENUM item: \"Level\""},
        {R"({"identity": []})", "relay.json: \"identity\" needs at least one line"},
        {R"({"identity": ["x"], "spaAddresses": []})", "\"spaAddresses\" must list slave addresses from 1 to 899"},
        {R"({"identity": ["x"], "spaAddresses": [0]})", "\"spaAddresses\" must list slave addresses from 1 to 899"},
        {R"({"identity": ["x"], "spaAddresses": [5, 900]})", "\"spaAddresses\" must list slave addresses from 1 to 899"},
    };
    for (const Case& c : cases) {
        std::string error;
        // A refusal gives no device at all, not one filled up to the fault.
        EXPECT_FALSE(Parse(c.json, error).has_value()) << c.json;
        // Searches for the part anywhere in the error and prints the whole of it on failure, so a
        // changed wording can be read off the test output.
        EXPECT_NE(error.find(c.message), std::string::npos) << c.json << "\n  gave: " << error;
    }
}

TEST(DeviceFixture, ReadsAccessAndTheBusAddresses)
{
    std::string error;
    // Passwords are the keys of their object and levels the values. "comment" is skipped there as
    // well, so it cannot serve as a password. The level item is accepted because its range starts
    // with ENUM.
    const auto device = Parse(R"({"identity": ["x"], "levelItem": "Level", "passwords": {"comment": "n", "1111": 1, "0": 0},
      "spaAddresses": [5, 105],
      "items": [{"name": "Level", "range": "ENUM USER OPERATOR", "values": ["USER"]}]})",
                              error);
    ASSERT_TRUE(device.has_value()) << error;
    EXPECT_EQ(device->levelItem, "Level");
    // Comparing whole maps also shows that the comment did not slip in as a third entry.
    EXPECT_EQ(device->passwords, (std::map<std::string, int>{{"0", 0}, {"1111", 1}}));
    EXPECT_EQ(device->spaAddresses, (std::vector<int>{5, 105}));
    // Without a "levelItem" the usual name stands, item or not.
    const auto plain = Parse(R"({"identity": ["x"]})", error);
    ASSERT_TRUE(plain.has_value()) << error;
    // Only a name written in the fixture is checked against the items; the default is kept even
    // though this device has no items.
    EXPECT_EQ(plain->levelItem, "AccessLevel");
    EXPECT_TRUE(plain->spaAddresses.empty());
}

// A missing file is reported through the same error text as a bad one, so a caller needs just one
// way to handle both.
TEST(DeviceFixture, NamesTheFileItCannotRead)
{
    // A folder of its own makes sure that no file of this name exists.
    TempFolder folder;
    std::string error;
    EXPECT_FALSE(sim::LoadDeviceFixture(folder.File(QStringLiteral("missing.json")), error).has_value());
    EXPECT_NE(error.find("missing.json: cannot be read"), std::string::npos) << error;
}

} // namespace
