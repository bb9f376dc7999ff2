// What an item table and a group's values in one reply must look like to be taken from a line
// without the checksum prompt: whole, and damaged the way a bad line damages them.

#include "comm/TableReplyCheck.h"

#include <gtest/gtest.h>

namespace {

using Kind = CReplyCheck::ValueKind;

// A table with references, a marker, a range over two lines, a storage type, several values on
// one line and on lines of their own, and a keyword of the relay's own.
const std::string kTable = "ITEMS\t10\r\n"
                           "1\tStage1Pickup\tPick-up of stage 1\t1\tR OpW\txIn\r\n"
                           "RA\tRANGE 0.05 40.00\r\n"
                           "LA\tI>\r\n"
                           "VA\t1.20\r\n"
                           "2\t@1n2\t@1n2\t1\t@1\t@1\r\n"
                           "RA\t@1\r\n"
                           "VA\t4.00\r\n"
                           "3\t1\r\n"
                           "4\tStage1Delay\tOperate delay of stage 1\t1\tR OpW\ts\r\n"
                           "RA\tRANGE 0.04 300.00\r\n"
                           "VA\t0.30\r\n"
                           "5\tCurve\tDelay curve\t1\tR OpW\r\n"
                           "RA\tENUM DT NI\r\n"
                           "RA1\t\"IEC NI\"\r\n"
                           "VA\t\"IEC NI\"\r\n"
                           "6\tTripCount\tTrips\t1\tR\r\n"
                           "RA\tu16\r\n"
                           "VA\t12\r\n"
                           "7\tArTime\tReclose times\t2\tR OpW\ts\r\n"
                           "RA\tRANGE 0.1 300.0\r\n"
                           "VA\t0.5\t15.0\r\n"
                           "8\tHarmonics\tHarmonics\t3\tR\t%\r\n"
                           "RA\tRANGE 0 100\r\n"
                           "VA\t100\r\n"
                           "0.4\r\n"
                           "3.1\r\n"
                           "9\tDeviceName\tName of the relay\t20\tR CoW\r\n"
                           "RA\tSTRING\r\n"
                           "VA\t\"Feeder K12\"\r\n"
                           "10\tMode\tMode\t1\tR W\r\n"
                           "RA\tMODE3 A B\r\n"
                           "VA\tx";

// Stands in for the model's storage types: the table check is handed this function to turn a
// type's name into a range. Item 6 of kTable has `u16` as its range, so its value 12 is judged as
// a number from 0 to 64000, and `1z` in its place is refused.
std::optional<std::string_view> StorageRange(std::string_view name)
{
    if (name == "u16")
        return "RANGE 0 64000";
    // No range means the name is not a storage type. Range words such as `STRING` or `MODE3` must
    // not be answered here, or the table's own keywords would pass for types.
    return std::nullopt;
}

// Takes the text by value, so the shared reply stays whole for the next case.
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    // Only the first match changes, so `from` must be long enough to reach the intended line:
    // `RA\t@1` hits item 2, while the access word of item 7 needs the start of its range line too,
    // because item 4 also has `R OpW\ts`.
    const std::size_t at = text.find(from);
    // A pattern that no longer occurs would leave the reply undamaged and the case testing
    // nothing, so it is reported as a failure with the pattern's text.
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// References count back from their own item: in item 2 `@1` means item 1, `@0` item 2 itself and
// `@2` nothing. In item 4 `@1` means the marker, item 3, which has no range to lend.
TEST(TableReplyCheck, AnItemTableIsTakenOnlyWhenItCanBeTheRelays)
{
    // In the case of jumping indices the offsets come from the unchanged kTable, so the
    // replacements that keep the length go first and `9` to `10`, which adds a byte, goes last.
    // The result runs 1 to 6, then 8 to 11: still ten items, as the head says. Changing only item
    // 7 to 8 gives two items numbered 8 and is refused.
    struct Case {
        const char* name;
        std::string reply;
        bool taken;
    } const cases[] = {
        {"the whole table", kTable, true},
        {"a table without items", "ITEMS\t0", true},
        {"a count that is no number", Replaced(kTable, "ITEMS\t10", "ITEMS\t1O"), false},
        {"a damaged head", Replaced(kTable, "ITEMS", "ITEMZ"), false},
        {"a reference that names the marker", Replaced(kTable, "RA\tRANGE 0.04 300.00", "RA\t@1"), false},
        {"a reference that names the item it defines", Replaced(kTable, "RA\t@1", "RA\t@0"), false},
        {"a reference before the first item", Replaced(kTable, "2\t@1n2", "2\t@2n2"), false},
        {"a reference with a digit too many", Replaced(kTable, "2\t@1n2", "2\t@1n22"), false},
        {"indices that jump, as a relay's may", Replaced(kTable, "7\tArTime", "8\tArTime")
                                                      .replace(kTable.find("8\tHarmonics"), 1, "9")
                                                      .replace(kTable.find("10\tMode"), 2, "11")
                                                      .replace(kTable.find("9\tDeviceName"), 1, "10"), true},
        {"an index damaged ahead of its turn", Replaced(kTable, "7\tArTime", "8\tArTime"), false},
        {"values merged by a lost tab", Replaced(kTable, "0.5\t15.0", "0.515.0"), false},
        {"a value count over the length", Replaced(kTable, "0.5\t15.0", "0.5\t15.0\t30.0"), false},
        {"an element line lost", Replaced(kTable, "0.4\r\n3.1\r\n", "0.4\r\n"), false},
        {"a number that is none", Replaced(kTable, "VA\t4.00", "VA\t4.0o"), false},
        {"a storage type's number that is none", Replaced(kTable, "VA\t12", "VA\t1z"), false},
        {"a damaged choice", Replaced(kTable, "VA\t\"IEC NI\"", "VA\t\"IEC N\xC2\xBE\""), false},
        {"a keyword cut short", Replaced(kTable, "RA\tSTRING", "RA\tSTR"), false},
        {"a damaged keyword", Replaced(kTable, "RA\tRANGE 0 100", "RA\tR\xC2\x89NGE 0 100"), false},
        {"a damaged access word", Replaced(kTable, "R OpW\ts\r\nRA\tRANGE 0.1", "R OpX\ts\r\nRA\tRANGE 0.1"), false},
        {"a lost tab in an item line", Replaced(kTable, "stage 1\t1\tR OpW\txIn", "stage 11\tR OpW\txIn"), false},
        {"two lines run together", Replaced(kTable, "\ts\r\nRA\tRANGE 0.04", "\tsRA\tRANGE 0.04"), false},
        {"a lone line feed", Replaced(kTable, "VA\t0.30\r\n", "VA\t0.30\n"), false},
        {"range lines out of order", Replaced(kTable, "RA1\t", "RA2\t"), false},
        {"a damaged value key", Replaced(kTable, "VA\t0.30", "VB\t0.30"), false},
        {"a text with a second value", Replaced(kTable, "\"Feeder K12\"", "\"Feeder\"\tK12"), false},
    };
    // A wrong verdict is recorded under the case's name and the loop goes on, so one run shows all
    // the cases that fail.
    for (const Case& c : cases)
        EXPECT_EQ(CTableReplyCheck::IsItemTable(c.reply, StorageRange), c.taken) << c.name;
}

// Here the reply holds only indices and values, so what each item may receive comes from the list
// built below, not from the reply.
TEST(TableReplyCheck, AGroupsValuesAreTakenOnlyWhenEachItemGetsItsOwn)
{
    // Builds an ordinary item that expects `elements` values; the choices matter only for a list
    // value.
    const auto item = [](Kind kind, int elements, std::vector<std::string> choices = {}) {
        return CTableReplyCheck::BulkItem{.marker = false, .taken = true, .text = false, .elements = elements,
                                          .kind = kind, .choices = std::move(choices)};
    };
    // Left at its defaults, it holds third place in the list. The good reply therefore goes from
    // index 2 to 4, and a line for index 3 is refused.
    const CTableReplyCheck::BulkItem marker;
    CTableReplyCheck::BulkItem name = item(Kind::Text, 1);
    // A text is one value: `Feeder K12` with its space is fine, but a tab in its place splits it
    // in two and the reply is refused.
    name.text = true;
    CTableReplyCheck::BulkItem password = item(Kind::Text, 1);
    // The reply shows `****` for this item, and that must not spoil the values of the others.
    password.taken = false;
    // Position gives the index, counted from 1: the choice in fourth place is index 4 in the
    // reply. Inserting an item shifts those after it and needs the reply below renumbered.
    const std::vector<CTableReplyCheck::BulkItem> items = {
        item(Kind::Number, 1), item(Kind::Number, 1), marker, item(Kind::Choice, 1, {"DT", "NI", "IEC NI"}),
        item(Kind::Number, 2), item(Kind::Number, 7), name, password};
    // Item 6 spreads its seven values over two lines, five and then two, so losing the second line
    // leaves it short. No line end follows the last value, which is why the case that appends
    // items 9 and 10 begins with its own.
    const std::string values = "ITEMS\t8\r\n1\t1.20\r\n2\t4.00\r\n4\tDT\r\n5\t0.5\t15.0\r\n"
                               "6\t100\t0.4\t3.1\t0.2\t1.7\r\n\t0.1\t0.9\r\n7\t\"Feeder K12\"\r\n8\t****";
    // A value missing from the choices is not refused for that alone: `LTI` is taken, while `DX`,
    // one letter away from the choice `DT`, counts as damage. Likewise an item may be left out,
    // but `4` in place of `2` makes index 4 come twice and is refused.
    struct Case {
        const char* name;
        std::string reply;
        bool taken;
    } const cases[] = {
        {"every item's values", values, true},
        {"elements on lines of their own", Replaced(values, "5\t0.5\t15.0", "5\t0.5\r\n15.0"), true},
        {"a list value that is none of its choices", Replaced(values, "4\tDT", "4\tLTI"), true},
        {"an item left out", Replaced(values, "2\t4.00\r\n", ""), true},
        {"items the model does not have", values + "\r\n9\t1\r\n\t2\r\n10\tx", true},
        {"a line after an item has all its values", Replaced(values, "4\tDT", "4\tDT\r\nNI"), false},
        {"values merged by a lost tab", Replaced(values, "0.5\t15.0", "0.515.0"), false},
        {"two items' lines run together", Replaced(values, "1.20\r\n2\t4.00", "1.202\t4.00"), false},
        {"an index that names the marker", Replaced(values, "2\t4.00", "3\t4.00"), false},
        {"an index that names a later item", Replaced(values, "2\t4.00", "4\t4.00"), false},
        {"a number that is none", Replaced(values, "1\t1.20", "1\t1.2o"), false},
        {"a damaged choice", Replaced(values, "4\tDT", "4\tDX"), false},
        {"a line of values lost", Replaced(values, "\r\n\t0.1\t0.9", ""), false},
        {"a lone carriage return", Replaced(values, "\r\n2\t4.00", "\r2\t4.00"), false},
        {"a text split by a tab", Replaced(values, "\"Feeder K12\"", "Feeder\tK12"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CTableReplyCheck::IsBulkValues(c.reply, items), c.taken) << c.name;
}

} // namespace
