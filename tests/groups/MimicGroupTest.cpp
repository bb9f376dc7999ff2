// The mimic layout model without a relay: the layout item's error rules, reading the picture and
// its capacity, text runs, objects and their numbers, symbol recognition, live states, a layout
// larger than the editor's slots, the symbol templates against their table, every symbol placed,
// stored and found again, and the document round trip.

#include "DocumentTestSupport.h"
#include "MimicFixture.h"
#include "TempFolder.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Compares whole texts, so a message that merely contains `text` is not counted.
int CountMessages(const MimicFixture& f, std::string_view text)
{
    const auto messages = f.Messages();
    return static_cast<int>(std::count(messages.begin(), messages.end(), std::string(text)));
}

TEST(MimicGroup, TheLayoutItemsErrorRules)
{
    const MimicItemSpec picture = Picture({10, 10, 65});
    std::vector<MimicItemSpec> lines32(1, {"Meas", MimicLines(std::vector<int>(32, 1)), ""});
    std::vector<MimicItemSpec> lines33(1, {"Meas", MimicLines(std::vector<int>(33, 1)), ""});
    struct Case {
        const char* what;
        // Pairs of a kind and a count. As used here, kind 0 is the picture, 1 the character table,
        // 2 objects, 3 framed objects, 4 measurements, 6 the width and height, and 7 to 9 the live
        // items. {0, 1, 2, 2} thus claims three items, one more than the "missing item" case
        // supplies. {12, 2, 0, 1} skips X and Y, so the third item is read as the picture.
        std::vector<int> pairs;
        std::vector<MimicItemSpec> items;
        bool valid;
    } const cases[] = {
        {"a width of 7", {6, 2}, {{"W", "7", ""}, {"H", "64", ""}}, false},
        {"a height of 7", {6, 2}, {{"W", "128", ""}, {"H", "7", ""}}, false},
        {"a size of 8 by 8", {6, 2}, {{"W", "8", ""}, {"H", "8", ""}}, true},
        {"a count of 129", {2, 129}, NoObjects(129), false},
        {"a count of 128", {2, 128}, NoObjects(128), true},
        {"a negative count", {2, -1}, {}, false},
        {"a missing item", {0, 1, 2, 2}, {picture, Object(1, {1, 5, 5, 147, 149, 63, 0})}, false},
        {"live texts with a count of 2", {7, 2}, {{"L1", "", ""}, {"L2", "", ""}}, false},
        {"live objects with a count of 0", {8, 0}, {{"L", "", ""}}, false},
        {"live framed with a count of 1", {9, 1}, {{"L", "", ""}}, true},
        {"a measurement item of 33 lines", {4, 1}, lines33, false},
        {"a measurement item of 32 lines", {4, 1}, lines32, true},
        {"a measurement item without value", {4, 1}, {{"Meas", "", ""}}, false},
        {"a kind above 9 passes its items over", {12, 2, 0, 1}, {{"X", "1", ""}, {"Y", "1", ""}, picture}, true},
        {"no pairs at all", {}, {}, true},
    };
    // An invalid layout reports its error exactly once and leaves an empty model. The store must
    // return 0 even though the group is marked edited, so that the empty model can't overwrite the
    // device's items.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MimicFixture f(c.pairs, c.items);
        EXPECT_EQ(f.mimic->BuildLayout(), c.valid);
        EXPECT_EQ(f.mimic->IsLayoutValid(), c.valid);
        EXPECT_EQ(CountMessages(f, CMimicGroup::kLayoutErrorText), c.valid ? 0 : 1);
        if (!c.valid) {
            EXPECT_EQ(DescribeLayout(*f.mimic), "chars: \nobjects: \nframed: ");
            f.mimic->SetEdited(true);
            EXPECT_EQ(f.mimic->StoreLayout(), 0);
            EXPECT_FALSE(f.AnyChanged());
        }
    }
}

TEST(MimicGroup, ThePictureIsReadUpToItsFirstEndAndShowsItsShare)
{
    std::vector<int> full;
    // x runs from 0 to 99, below the display width of 128, so all 100 triples are placeable and
    // fill the 300 elements exactly.
    for (int i = 0; i < 100; ++i)
        full.insert(full.end(), {i, 40, 133});
    std::vector<int> tenth(full.begin(), full.begin() + 30);
    // The share and the number of characters are separate results. In each case the share is the
    // length of the given list over the item's elements, even where reading stops sooner: a first
    // code of 31 yields no character, yet its 6 of 300 elements still show as 2%. The case without
    // elements must give 0% rather than divide by zero.
    struct Case {
        const char* what;
        std::vector<int> picture;
        int elements;
        int characters;
        const char* suffix;
    } const cases[] = {
        {"the first 255 at position 30", tenth, 300, 10, "[10%]"},
        {"a full picture", full, 300, 100, "[100%]"},
        {"a first code of 31", {10, 10, 31, 20, 10, 133}, 300, 0, "[2%]"},
        {"a code of 255", {10, 10, 133, 20, 10, 255, 30, 10, 133}, 300, 1, "[3%]"},
        {"x at the display width", {10, 10, 133, 128, 10, 133}, 300, 1, "[2%]"},
        {"x of -1 is 255 as a byte", {10, 10, 133, -1, 10, 133}, 300, 1, "[2%]"},
        {"y at the display height", {10, 10, 133, 10, 64, 133}, 300, 1, "[2%]"},
        {"an empty picture", {}, 300, 0, "[0%]"},
        {"a picture item without value lines", {}, 0, 0, "[0%]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int> values = c.picture;
        // Elements past the triples hold 255 unless the case gives them all.
        values.resize(static_cast<std::size_t>(c.elements), 255);
        MimicFixture f({0, 1}, {{"Picture", MimicLines(values), ""}});
        ASSERT_TRUE(f.mimic->BuildLayout());
        int characters = 0;
        f.mimic->WithModel([&](CMimicGroup::Model& model) {
            // Slots can be empty, so the elements are counted instead of taking the size of the
            // list.
            for (const auto& element : model.layout.Characters())
                characters += element ? 1 : 0;
        });
        EXPECT_EQ(characters, c.characters);
        EXPECT_EQ(f.mimic->GetTitleSuffix(), c.suffix);
    }
}

TEST(MimicGroup, CharactersOnOneRowSixPixelsApartBecomeOneTextRun)
{
    // A run needs text characters on the same y with steps of exactly 6. The first character
    // becomes the head and the others its parts, with offsets from the head: x 10, 16, 22 gives
    // parts at 6 and 12. With 23 in place of 22 the step is 7, and the last character stays on its
    // own.
    struct Case {
        std::vector<int> picture;
        const char* chars;
    } const cases[] = {
        {{10, 20, 65, 16, 20, 66, 22, 20, 67}, "10,20 c65 k1 [6,0 c66; 12,0 c67; ] | "},
        {{10, 20, 65, 16, 20, 66, 23, 20, 67}, "10,20 c65 k1 [6,0 c66; ] | 23,20 c67 | "},
        {{16, 20, 66, 10, 20, 65}, "10,20 c65 k1 [6,0 c66; ] | "},     // a run begins at its left end
        {{10, 20, 65, 16, 21, 66}, "10,20 c65 | 16,21 c66 | "},           // not on one row
        {{10, 20, 133, 16, 20, 134}, "10,20 c133 | 16,20 c134 | "},       // not text characters
    };
    for (const Case& c : cases) {
        MimicFixture f({0, 1}, {Picture(c.picture)});
        ASSERT_TRUE(f.mimic->BuildLayout());
        const std::string layout = DescribeLayout(*f.mimic);
        // Cuts the description at its first line break, so just the characters are compared.
        EXPECT_EQ(layout.substr(0, layout.find('\n')), std::string("chars: ") + c.chars);
    }
}

TEST(MimicGroup, ARowLongerThanOneRunGoesOnAsTheNextRun)
{
    // A display 255 pixels wide with a row of 30 characters from x -120 (the byte 136) to 54: a
    // run's part offsets must stay signed 8-bit positions, so the row makes two runs.
    std::vector<int> picture;
    // The mask keeps x a byte: i = 0 gives 136, i = 20 gives 256 and so 0, i = 29 gives 310 and so
    // 54. An offset of at most 127 leaves room for 21 parts, since 21 * 6 is 126 and the next
    // would be 132.
    for (int i = 0; i < 30; ++i)
        picture.insert(picture.end(), {(136 + i * 6) & 0xFF, 0, 65 + i % 26});
    MimicFixture f({6, 2, 0, 1}, {{"W", "255", ""}, {"H", "64", ""}, Picture(picture, 120)});
    ASSERT_TRUE(f.mimic->BuildLayout());
    int characters = 0;
    f.mimic->WithModel([&](CMimicGroup::Model& model) {
        for (const auto& element : model.layout.Characters()) {
            if (!element)
                continue;
            // The cast needs each element to be a run. A character standing alone is no object, so
            // this holds only while the row splits into runs of two or more.
            const auto& run = static_cast<const CMimicObject&>(*element);
            characters += 1 + static_cast<int>(run.parts.size());
            // Offsets start again at 6 in each run, because they count from that run's own head
            // and not from the start of the row.
            for (std::size_t k = 0; k < run.parts.size(); ++k)
                EXPECT_EQ(run.parts[k]->x, static_cast<int>(k + 1) * 6) << "part " << k;
        }
    });
    EXPECT_EQ(characters, 30);
    f.mimic->SetEdited(true);
    // The store writes the parts back as absolute positions. An unchanged layout gives the same
    // values, so it counts as stored without flagging an item as changed.
    EXPECT_EQ(f.mimic->StoreLayout(), 1);
    EXPECT_FALSE(f.AnyChanged()) << "stored runs give their characters back";
}

TEST(MimicGroup, ObjectsTakeTheirParametersNumbersAndAnEmptySlotStaysEmpty)
{
    MimicFixture f({2, 3}, {Object(1, {0, 0, 0, 0, 0, 0, 0}), Object(2, {1, 30, 250, 152, 153, 63, 0}, "Breaker $E4"),
                             Object(3, {1, 60, 20, 154, 155, 63, 0})});
    ASSERT_TRUE(f.mimic->BuildLayout());
    EXPECT_EQ(DescribeLayout(*f.mimic),
              "chars: \nobjects: 30,-6 n2 s152/153/63/0 @0 k1 | 60,20 n3 s154/155/63/0 @0 k1 | \nframed: ");
    f.mimic->WithModel([&](CMimicGroup::Model& model) {
        // The number comes from the item and not from the slot: item 1 is empty, so the first slot
        // holds number 2. The "$E4" in the description arrives in the label as the UTF-8 bytes of
        // that character.
        EXPECT_EQ(model.layout.Objects()[0]->GetLabel(), "Breaker \xC3\xA4");
        // The empty item counts too, since its parameter stays available for a new object.
        EXPECT_EQ(model.layout.objectParameterCount, 3);
    });
    f.mimic->SetEdited(true);
    ASSERT_EQ(f.mimic->StoreLayout(), 1);
    EXPECT_FALSE(f.AnyChanged()) << "element 0 stays 0; the position 250 is the same byte as -6";
    // Index 2 is the first object item, after the version and the layout pairs.
    EXPECT_EQ(f.Values(2), (std::vector<int>{0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(f.Values(3), (std::vector<int>{1, 30, 250, 152, 153, 63, 0}));
}

TEST(MimicGroup, ASymbolIsRecognisedWithTheNumbersOfItsObjects)
{
    // Template 4: an object 147/149/63 with glyphs 150 (-6, -8), 151 (0, -8), 148 (-6, 0) and the
    // optional 143 (0, -4) and 144 (0, 8).
    const std::vector<int> glyphs{34, 22, 150, 40, 22, 151, 34, 30, 148, 40, 26, 143};
    MimicFixture f({0, 1, 2, 2}, {Picture(glyphs), Object(1, {1, 90, 30, 152, 153, 63, 0}),
                                  Object(2, {1, 40, 30, 147, 149, 63, 0})});
    ASSERT_TRUE(f.mimic->BuildLayout());
    // The matched glyphs leave the character list and become parts of object 2, which keeps its
    // number. Object 1 has other states and stays a plain object.
    EXPECT_EQ(DescribeLayout(*f.mimic),
              "chars: \nobjects: 90,30 n1 s152/153/63/0 @0 k1 | 40,30 n2 s147/149/63/0 @0 k1 "
              "[-6,-8 c150; 0,-8 c151; -6,0 c148; 0,-4 c143; ] | \nframed: ");
    f.mimic->SetEdited(true);
    ASSERT_EQ(f.mimic->StoreLayout(), 1);
    EXPECT_FALSE(f.AnyChanged()) << "storing a recognised symbol gives the same picture and parameters";

    // Without a required part the glyphs stay placed characters.
    MimicFixture g({0, 1, 2, 1}, {Picture({34, 22, 150, 40, 22, 151}), Object(1, {1, 40, 30, 147, 149, 63, 0})});
    // Glyph 148 is missing here, and it is a required part, so nothing is taken out of the
    // character list.
    ASSERT_TRUE(g.mimic->BuildLayout());
    EXPECT_EQ(DescribeLayout(*g.mimic),
              "chars: 34,22 c150 | 40,22 c151 | \nobjects: 40,30 n1 s147/149/63/0 @0 k1 | \nframed: ");
}

TEST(MimicGroup, LiveStatesFollowTheLiveItemsAndAValueMatchingNoStateChangesNothing)
{
    MimicFixture f({2, 3, 3, 2, 8, 1, 9, 1},
                   {Object(1, {1, 10, 10, 152, 153, 63, 0}), Object(2, {1, 30, 10, 152, 153, 63, 0}),
                    Object(3, {1, 50, 10, 152, 153, 63, 0}), Object(4, {1, 10, 40, 170, 169, 63, 0}),
                    Object(5, {0, 30, 40, 170, 169, 63, 0}), {"LiveObjects", "0\r\n153\r\n99", ""},
                    {"LiveFramed", "169\r\n100000", ""}});
    ASSERT_TRUE(f.mimic->BuildLayout());
    platform::CRecordingCanvas dc;
    // The states are looked at after a draw, so the expectations describe the layout as it has
    // been drawn with the live values.
    ASSERT_TRUE(f.mimic->DrawLayout(dc, {0, 0}, 1));
    f.mimic->WithModel([&](CMimicGroup::Model& model) {
        // Line i of a live item goes with slot i. "153" is the second state code of 152/153/63, so
        // object 2 gets state 1; "169" does the same for the first framed object. The second
        // framed object has a first element of 0 and still occupies its slot.
        const auto state = [&](const MimicSlots& slots, int i) {
            return static_cast<const CMimicObject&>(*slots[static_cast<std::size_t>(i)]).state;
        };
        EXPECT_EQ(state(model.layout.Objects(), 0), 0) << "0: no change";
        EXPECT_EQ(state(model.layout.Objects(), 1), 1);
        EXPECT_EQ(state(model.layout.Objects(), 2), 0) << "99 is no state glyph";
        EXPECT_EQ(state(model.layout.FramedObjects(), 0), 1);
        EXPECT_EQ(state(model.layout.FramedObjects(), 1), 0) << "a code past the table selects nothing";
    });
}

TEST(MimicGroup, ALayoutLargerThanTheSlotsIsShownReadOnlyAndNeverStored)
{
    std::vector<int> picture;
    // 120 characters in the first row and 81 in the second, 603 of the 700 elements. Code 133 is
    // no text character, so no runs form and each one needs a slot of its own.
    for (int i = 0; i < 201; ++i)
        picture.insert(picture.end(), {i % 120, (i / 120) * 10, 133});
    struct Case {
        const char* what;
        std::vector<int> pairs;
        std::vector<MimicItemSpec> items;
    } const cases[] = {
        {"201 characters", {0, 1}, {Picture(picture, 700)}},
        {"33 objects", {2, 33}, [] {
             std::vector<MimicItemSpec> items;
             for (int n = 1; n <= 33; ++n)
                 items.push_back(Object(n, {1, n, 10, 152, 153, 63, 0}));
             return items;
         }()},
        {"17 framed objects", {3, 17}, NoObjects(17)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MimicFixture f(c.pairs, c.items);
        // Too many elements is not a layout error: the build succeeds, and the group is read-only
        // with one message.
        ASSERT_TRUE(f.mimic->BuildLayout());
        EXPECT_TRUE(f.mimic->IsReadOnly());
        EXPECT_EQ(CountMessages(f, CMimicGroup::kOverfullText), 1);
        // Empties the model on purpose. If the store wrote it out, the items would lose their
        // elements and be flagged as changed, so unflagged items show that nothing was written.
        f.mimic->WithModel([&](CMimicGroup::Model& model) {
            model.layout.Objects().clear();
            model.layout.Characters().clear();
            model.layout.FramedObjects().clear();
        });
        f.mimic->SetEdited(true);
        EXPECT_EQ(f.mimic->StoreLayout(), 0);
        EXPECT_FALSE(f.AnyChanged()) << "nothing is cut";
    }
}

TEST(MimicGroup, TheSymbolTemplatesAreThoseOfTheTable)
{
    QFile file(TestDataPath("groups/mimic-templates.tsv"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    std::vector<std::vector<std::string>> expected(kMimicSymbolCount);
    // The file is read without text translation and split at line feeds, so a carriage return
    // would stay in the last field and make the comparison fail.
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        const QList<QByteArray> fields = line.split('\t');
        ASSERT_EQ(fields.size(), 8);
        // Symbols count from 1 in the table and from 0 in the code. The range is asserted before
        // the number is used as an index.
        const int symbol = fields[0].toInt();
        ASSERT_GE(symbol, 1);
        ASSERT_LE(symbol, kMimicSymbolCount);
        // Drops the symbol number and its tab, leaving the seven fields that are put together from
        // the records below. Their order within a symbol counts as well.
        expected[static_cast<std::size_t>(symbol - 1)].push_back(line.mid(fields[0].size() + 1).toStdString());
    }
    for (int s = 0; s < kMimicSymbolCount; ++s) {
        std::vector<std::string> records;
        for (const MimicSymbolTemplate& r : MimicSymbolTemplateRecords(s)) {
            std::ostringstream text;
            // The byte fields are widened to int so that the stream writes numbers and not
            // characters.
            text << r.role << '\t' << r.dx << '\t' << r.dy << '\t' << int{r.code} << '\t' << int{r.states[0]} << '\t'
                 << int{r.states[1]} << '\t' << int{r.states[2]};
            records.push_back(text.str());
            EXPECT_EQ(r.spare, 0u);
        }
        EXPECT_EQ(records, expected[static_cast<std::size_t>(s)]) << "symbol " << s + 1;
    }
    // The index just past the last symbol must give an empty result.
    EXPECT_TRUE(MimicSymbolTemplateRecords(kMimicSymbolCount).empty());
}

// Every symbol the table can show, placed at (60, 30) with object numbers 1, 2, ..., stored and
// built again, is found again as the same symbol with the same numbers.
TEST(MimicGroup, EverySymbolPlacedStoredAndBuiltAgainIsTheSameSymbol)
{
    for (int s = 0; s < kMimicSymbolCount; ++s) {
        SCOPED_TRACE("symbol " + std::to_string(s + 1));
        // The full character table makes each symbol available, the picture has room for 50
        // triples, and the eight empty objects provide the parameters for numbers 1 to 8.
        MimicFixture f({1, 1, 0, 1, 2, 8},
                       Join({{"Table", FullCharacterTable(), ""}, Picture({}, 150)}, NoObjects(8)));
        ASSERT_TRUE(f.mimic->BuildLayout());
        std::string placed;
        f.mimic->WithModel([&](CMimicGroup::Model& model) {
            ASSERT_TRUE(model.library.IsAvailable(s));
            // A symbol takes as many numbers as it has object parts; the remaining ones are not
            // used.
            std::deque<int> numbers{1, 2, 3, 4, 5, 6, 7, 8};
            std::unique_ptr<CMimicItem> instance = model.library.GetSymbol(s).CreateInstance(numbers);
            ASSERT_NE(instance, nullptr);
            instance->x = 60;
            instance->y = 30;
            // A symbol whose root has a code of its own belongs to the characters; one with code 0
            // is an object and shows its state's glyph.
            MimicSlots& slots = instance->code != 0 ? model.layout.Characters() : model.layout.Objects();
            model.layout.PlaceElement(slots, CMimicLayout::kCharacterSlots, std::move(instance));
        });
        // Taken before the store, so the comparison covers both writing the symbol as glyphs and
        // parameters and recognising it again.
        placed = DescribeLayout(*f.mimic);
        f.mimic->SetEdited(true);
        ASSERT_EQ(f.mimic->StoreLayout(), 1);
        ASSERT_TRUE(f.mimic->BuildLayout());
        EXPECT_EQ(DescribeLayout(*f.mimic), placed);
    }
}

TEST(MimicGroup, ADocumentGivesTheSameLayoutBack)
{
    // Comes before the document is opened, so that the group type is known when the device is read
    // back.
    RegisterMimicGroup();
    // The layout holds a recognised symbol around object 1, a run of two characters, a plain
    // object and a framed object, so each of the three lists has something to lose on the way.
    MimicFixture f({1, 1, 0, 1, 2, 2, 3, 1},
                   {{"Table", FullCharacterTable(), ""}, Picture({34, 22, 150, 40, 22, 151, 34, 30, 148, 10, 50, 65, 16, 50, 66}),
                    Object(1, {1, 40, 30, 147, 149, 63, 0}, "Q1"), Object(2, {1, 90, 30, 152, 153, 63, 0}, "Q2"),
                    {"Framed1", MimicLines({1, 100, 5, 170, 169, 63, 0}), "Earth"}});
    ASSERT_TRUE(f.mimic->BuildLayout());
    const std::string before = DescribeLayout(*f.mimic);
    const QByteArray bytes = WriteDocument([&](CSettingsTextFile& file) { return f.device.SaveDeviceToDocument(file, nullptr); });
    int result = 0;
    const std::unique_ptr<CDevice> opened = OpenDocument(bytes, result);
    ASSERT_NE(result, 0);
    auto* mimic = dynamic_cast<CMimicGroup*>(opened->FindGroupByType(kGroupTypeMimic));
    ASSERT_NE(mimic, nullptr);
    // The test makes no BuildLayout call on the opened group; its layout has to be valid as soon
    // as the document is open.
    EXPECT_TRUE(mimic->IsLayoutValid());
    EXPECT_EQ(DescribeLayout(*mimic), before);
}

} // namespace

namespace {

TEST(MimicElements, TheOperationsTheEditorUsesOnAnInstance)
{
    CMimicSymbolLibrary library;
    // Symbol 1: an object part with two more object parts and nine glyphs, two of them optional.
    const CMimicObject& symbol = library.GetSymbol(0);
    // Counts the symbol itself along with its two nested object parts.
    EXPECT_EQ(symbol.CountObjectParts(), 3);
    std::deque<int> two{4, 5};
    EXPECT_EQ(symbol.CreateInstance(two), nullptr) << "an object part without a number makes no instance";
    std::deque<int> numbers{4, 5, 6};
    std::unique_ptr<CMimicItem> made = symbol.CreateInstance(numbers);
    ASSERT_NE(made, nullptr);
    auto& instance = static_cast<CMimicObject&>(*made);
    instance.x = 40;
    instance.y = 30;
    std::vector<int> collected;
    instance.CollectNumbers(collected);
    // The order is the object's own number first, then those of its parts. The checks below rely
    // on it.
    EXPECT_EQ(collected, (std::vector<int>{4, 5, 6}));

    // Renumbering takes the next free number above each one's own, else the first free one.
    std::vector<int> used{5, 7};
    // 7 is the highest number to try, and `used` grows along the way. 4 becomes 6, as 5 is taken;
    // 5 finds 6 and 7 taken and gets 1, the first free number; 6 finds 7 taken and gets 2.
    instance.Renumber(used, 7);
    collected.clear();
    instance.CollectNumbers(collected);
    EXPECT_EQ(collected, (std::vector<int>{6, 1, 2}));

    // The state goes 0, 1, 2 and back to 0, and the nested object parts move along with their
    // parent.
    instance.CycleState();
    instance.CycleState();
    EXPECT_EQ(instance.state, 2);
    EXPECT_EQ(static_cast<const CMimicObject&>(*instance.GetChild(0)).state, 2);
    instance.CycleState();
    EXPECT_EQ(instance.state, 0);

    CDisplayCharSet charSet;
    // Relative to (40, 30) the point is (-4, -2), inside the 6 by 8 cell of the glyph at (-6, -8).
    // The hit returns the whole instance and not the glyph. The second point is 7 to the right,
    // past the last column's edge at 6.
    EXPECT_EQ(instance.HitTestDeep({36, 28}, charSet), &instance);
    EXPECT_EQ(instance.HitTestDeep({47, 30}, charSet), nullptr);
    // Left, top, right and bottom relative to the instance: the lowest cell starts at 16 and is 8
    // high, which gives 24.
    EXPECT_EQ(instance.GetCellRect(1), (platform::Rect{-6, -12, 6, 24})) << "the parts' cells from (0, -12) to (0, 16)";
    EXPECT_EQ(instance.FindByNumber(2), instance.GetChild(1));

    instance.SetButtonRect({0, 0, 10, 10});
    // The right edge at 10 no longer belongs to the button. Each hit inside switches between shown
    // and hidden, so the hit on (5, 5) hides the object and a later one shows it again.
    EXPECT_FALSE(instance.HitButton({10, 5}));
    EXPECT_TRUE(instance.HitButton({5, 5}));
    EXPECT_FALSE(instance.IsShown());
    std::vector<MimicTriple> triples;
    instance.StoreGlyphs(triples, 0, 0);
    EXPECT_TRUE(triples.empty()) << "a hidden object puts nothing into the picture";
    EXPECT_TRUE(instance.HitButton({5, 5}));
    instance.StoreGlyphs(triples, 0, 0);
    EXPECT_EQ(triples.size(), 11u);
    // Glyphs are stored at absolute positions: 40 - 6 = 34 and 30 - 8 = 22.
    EXPECT_EQ(triples.front(), (MimicTriple{34, 22, 150}));
}

TEST(MimicElements, AGlyphMatchingNoStateLeavesTheStateAndACodeOfItsOwnIsSetAsIs)
{
    CMimicObject object;
    // With code 0 the object takes its glyph from its states, so SetCode looks the value up there:
    // 99 matches none and state 1 stays, while 63 is at index 2 and selects state 2 without
    // setting a code.
    object.states = {152, 153, 63, 0};
    object.state = 1;
    object.SetCode(99);
    EXPECT_EQ(object.state, 1);
    object.SetCode(63);
    EXPECT_EQ(object.state, 2);
    EXPECT_EQ(object.code, 0);
    CMimicObject run;
    // A code other than 0 marks an element with a glyph of its own, so SetCode replaces the code
    // and searches no states.
    run.code = 65;
    run.SetCode(66);
    EXPECT_EQ(run.code, 66);
}

} // namespace
