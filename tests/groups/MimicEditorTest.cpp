// The mimic editor's page and mouse: the recorded canvas and its printed form, the page's parts
// and routing, and mouse sequences (press, moves, release) with scripted dialogs, each checked on
// the layout and the items after the release.
#include "FakeDialogHost.h"
#include "MimicFixture.h"

#include "common/Utf8.h"
#include "groups/TextInputDlg.h"
#include "model/PageView.h"
#include "platform/RecordingCanvas.h"

#include <gtest/gtest.h>

namespace {

// Codes the fixture defines, each with a small glyph; the others stay undefined.
std::string SmallTable()
{
    // Code 32 is listed although it draws nothing, because a code without an entry counts as
    // undefined and gets no picker cell, and the tests select 32 for erase mode. Codes 65 and 87
    // have glyphs of different sizes, two pixels and a block of 4 x 8, so that drawing and border
    // tests can tell them apart.
    return ValueLines({"32=00:00:00:00:00:00", "65=03:00:00:00:00:00", "66=01:00:00:00:00:00",
                       "152=01:00:00:00:00:00", "153=02:00:00:00:00:00", "170=01:00:00:00:00:00",
                       "169=02:00:00:00:00:00", "87=FF:FF:FF:FF:00:00"});
}

// A display of 128 x 64 with a placed "A" at (2, 3) and "W" at (20, 40), object 1 (a switch) at (40, 20), object 2
// spare, a framed object at (100, 5), two measurement slots ("IL1" and off) and the text item.
struct EditorFixture : MimicFixture {
    // The base class is built from the results of Pairs and Items, so both are static: no member
    // function may rely on this object before its base exists. Extra pairs and extra items must be
    // given together, since the pairs say how many items of each kind follow.
    explicit EditorFixture(std::string text = "SubLoc", std::vector<int> extraPairs = {},
                           std::vector<MimicItemSpec> extraItems = {})
        : MimicFixture(Pairs(extraPairs), Items(std::move(text), extraItems))
    {
        // EXPECT and not ASSERT, because a fatal assertion returns from its function and cannot be
        // used in a constructor.
        EXPECT_TRUE(mimic->BuildLayout());
    }
    // Each pair is a kind and the number of items of that kind, in the order of Items: one table,
    // one picture, two objects, one framed object, one measurement item and one text item. The
    // counts add up to the seven items listed there, so a new item needs its count here too.
    static std::vector<int> Pairs(const std::vector<int>& extra)
    {
        std::vector<int> pairs{1, 1, 0, 1, 2, 2, 3, 1, 4, 1, 5, 1};
        pairs.insert(pairs.end(), extra.begin(), extra.end());
        return pairs;
    }
    static std::vector<MimicItemSpec> Items(std::string text, const std::vector<MimicItemSpec>& extra)
    {
        // The picture holds triples of x, y and code. An object holds a first value that is 0 when
        // the parameter is empty, then x, y and four state codes; a framed object has the same
        // form, with 0 first when it is hidden. Extra items go to the end, so the item numbers
        // used by the tests stay the same.
        return Join({{"Table", SmallTable(), ""},
                     Picture({2, 3, 65, 20, 40, 87}, 30),
                     Object(1, {1, 40, 20, 152, 153, 63, 0}),
                     Object(2, {0, 0, 0, 0, 0, 0, 0}),
                     {"Framed1", MimicLines({1, 100, 5, 170, 169, 63, 0}), "Earth"},
                     {"Meas", ValueLines({"IL1", "-"}), "Currents"},
                     {"Text", text, "Bay text"}},
                    extra);
    }

    // Draws the page as the view would, so that the mouse finds the canvas where it was drawn.
    std::string Draw(bool printing = false)
    {
        // The canvas is new for each drawing, so the text returned holds the calls of this drawing
        // alone, while the view state lives on in the fixture and can be checked afterwards.
        platform::CRecordingCanvas dc;
        view.printing = printing;
        PageContext page{dc, view};
        mimic->Draw(page);
        return dc.Text();
    }
    // The rectangle comes from the layout and is the one of the last drawing. It differs between
    // the printed form and the screen page, so call Draw before taking any point from it.
    platform::Rect Canvas()
    {
        platform::Rect rect;
        mimic->WithModel([&](CMimicGroup::Model& model) { rect = model.layout.screenRect; });
        return rect;
    }
    // A page point of an LCD pixel.
    platform::Point At(int x, int y)
    {
        // The 2 added puts the point in the middle of the 5 x 5 block that shows one LCD pixel,
        // away from its edges. On the printed canvas at (10, 50), pixel (2, 3) gives 10 + 10 + 2 =
        // 22 and 50 + 15 + 2 = 67.
        const platform::Rect canvas = Canvas();
        return {canvas.left + x * CMimicGroup::kCanvasScale + 2, canvas.top + y * CMimicGroup::kCanvasScale + 2};
    }
    // The return type is spelled out because a lambda would otherwise return the slots by value,
    // and Slots needs a reference into the model.
    std::string Chars() { return Slots([](CMimicGroup::Model& m) -> MimicSlots& { return m.layout.Characters(); }); }
    std::string Objects() { return Slots([](CMimicGroup::Model& m) -> MimicSlots& { return m.layout.Objects(); }); }
    std::string Framed() { return Slots([](CMimicGroup::Model& m) -> MimicSlots& { return m.layout.FramedObjects(); }); }
    std::string Slots(const std::function<MimicSlots&(CMimicGroup::Model&)>& which)
    {
        // The description is made inside the callback, so no reference into the model is kept
        // after WithModel returns.
        std::string text;
        mimic->WithModel([&](CMimicGroup::Model& model) { text = DescribeSlots(which(model)); });
        return text;
    }
    // Press and release at one point with no move between them, which the editor treats as a plain
    // click and not as a drag.
    void Click(platform::Point p)
    {
        mimic->OnLButtonDown(p.x, p.y);
        mimic->OnLButtonUp(p.x, p.y);
    }
    void Drag(platform::Point from, platform::Point to)
    {
        mimic->OnLButtonDown(from.x, from.y);
        mimic->OnMouseMove(to.x, to.y);
        mimic->OnLButtonUp(to.x, to.y);
    }
    // Selects a picker code through the picker's own hit test, as a mouse press would. Code 0
    // leaves neither a code nor a symbol selected, so a click then places nothing and erases
    // nothing.
    void SelectCode(int code)
    {
        mimic->WithModel([&](CMimicGroup::Model& model) {
            // The symbol selection goes first, since a code and a palette symbol are not meant to
            // be selected together.
            model.library.SetSelected(-1);
            if (code == 0) {
                model.charSet.ClearSelection();
                return;
            }
            // The picker's cells follow its order of defined codes.
            int index = 0;
            for (int c : CDisplayCharSet::kEditableCodes) {
                // Undefined codes take no cell, so counting them would shift the index and hit a
                // wrong code.
                if (!model.charSet.IsDefined(c))
                    continue;
                if (c == code)
                    break;
                ++index;
            }
            // Cells are 24 x 30 and the point lies 5 inside one. In the small table 32 has index 0
            // and 65 index 1, so 65 is hit at x = 10 + 24 + 5 = 39, within its cell from 34 to 58.
            const int x = CMimicGroup::kPickerOrigin.x + (index % CDisplayCharSet::kPickerColumns) * 24 + 5;
            const int y = CMimicGroup::kPickerOrigin.y + (index / CDisplayCharSet::kPickerColumns) * 30 + 5;
            // These two checks catch a code that is undefined or not editable, for which the index
            // counted above belongs to no cell or to another code. A failure leaves the lambda
            // only; the test itself runs on.
            ASSERT_EQ(model.charSet.HitTestPicker(x, y), 1);
            ASSERT_EQ(model.charSet.GetSelectedCode(), code);
        });
    }

    PageViewState view;
    // Holds the dialog scripts. A script must be queued before the mouse action that opens its
    // dialog, and PendingScripts then shows whether the dialog came.
    ScopedFakeDialogHost dialogs;
};

// Splits recorded calls at their line ends. Text after the last line end is dropped, so "a\nb\n"
// gives a and b with no empty third entry, and an empty text gives no lines.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

} // namespace

TEST(MimicEditorPage, ThePrintedFormIsTheCanvasAloneAtTheTopLeft)
{
    EditorFixture f;
    const std::string calls = f.Draw(true);
    // 128 x 64 LCD pixels at scale 5 make 640 x 320, placed at (10, 50). The page extends 200 to
    // the right of that and 50 below it, although the printed form has no panels there.
    EXPECT_EQ(f.Canvas(), (platform::Rect{10, 50, 650, 370}));
    EXPECT_EQ(f.view.pageKind, kGroupTypeMimic);
    EXPECT_EQ(f.view.pageWidth, 850);
    EXPECT_EQ(f.view.pageHeight, 420);
    // After the title: placed "A" at (2, 3) (two pixels) and "W" at (20, 40) (4 x 8 pixels), the
    // text item at the centre + 30, object 1's state glyph and its number 6 LCD pixels right of
    // it, the framed object's frame and state glyph, the measurement line right-aligned on
    // display row 2, no panels, the sunken edge.
    std::vector<std::string> expected{"SelectBrush solid 0,0,0", "SetBkMode transparent", "Rectangle 20 65 25 70",
                                      "Rectangle 20 70 25 75"};
    // The lists are compared in order, so the loops must run as the glyph is drawn, column by
    // column and each from the top. The start is 10 + 20 * 5 = 110 and 50 + 40 * 5 = 250.
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 8; ++row) {
            const int x = 110 + 5 * column;
            const int y = 250 + 5 * row;
            expected.push_back("Rectangle " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(x + 5) +
                               " " + std::to_string(y + 5));
        }
    }
    // Positions follow from the canvas at (10, 50) and scale 5. The text is at 10 + 320 + 30 =
    // 360. Object 1 is at 10 + 200 = 210 and 50 + 100 = 150. The frame at (100, 5) starts at (510,
    // 75) and is four bars one LCD pixel thick, 9 wide and 11 high, with its glyph 2 right and 1
    // down inside. Display rows are 40 high, so row 2 starts at 50 + 80 = 130.
    expected.insert(expected.end(), {
        "TextOut 360 50 \"SubLoc\"",
        "Rectangle 210 150 215 155",
        "TextOut 242 150 \"1\"",
        "Rectangle 510 75 555 80",
        "Rectangle 510 125 555 130",
        "Rectangle 510 75 515 130",
        "Rectangle 550 75 555 130",
        "Rectangle 520 80 525 85",
        "DrawText 10 130 650 170 0x822 \"<IL1>\"",
        "SelectBrush solid 255,255,255",
        "DrawEdge 9 49 652 372 0xA 0xF",
    });
    std::vector<std::string> drawn = Lines(calls);
    // The first switch to black text ends the title, whose calls are not part of this check. The
    // assertion must come before the erase, because stepping past end() is undefined.
    const auto afterTitle = std::find(drawn.begin(), drawn.end(), "SetTextColor 0,0,0");
    ASSERT_NE(afterTitle, drawn.end()) << calls;
    drawn.erase(drawn.begin(), afterTitle + 1);
    EXPECT_EQ(drawn, expected) << calls;
}

TEST(MimicEditorPage, TheScreenPageHasPickerPaletteCanvasPanelsAndHover)
{
    EditorFixture f;
    const std::string calls = f.Draw();
    // Picker: the defined editable codes 32 and 65 at scale 3, 65 selected.
    EXPECT_NE(calls.find("DrawEdge 10 50 34 80 0xA 0xF"), std::string::npos) << calls;
    EXPECT_NE(calls.find("InvertRect 34 50 58 80"), std::string::npos) << "65 is selected";
    // Palette: every available symbol's cell below the picker, none of the unavailable ones.
    int available = 0;
    // The picker fills one row from 50 to 80 and the palette starts 10 below it, at 90.
    f.mimic->WithModel([&](CMimicGroup::Model& model) {
        for (int s = 0; s < model.library.GetCount(); ++s)
            available += model.library.IsAvailable(s) ? 1 : 0;
        EXPECT_EQ(model.library.GetPaletteRect().top, 90);
    });
    // Makes sure that the small table leaves some symbols unavailable; otherwise the cell count
    // below could not show that they are left out.
    EXPECT_LT(available, kMimicSymbolCount);
    // Cells of the palette's first row have their top at 90, so the count is that of the available
    // symbols, limited to one row's columns.
    int paletteCells = 0;
    for (const std::string& line : Lines(calls))
        paletteCells += line.starts_with("DrawEdge") && line.find(" 90 ") != std::string::npos ? 1 : 0;
    EXPECT_EQ(paletteCells, std::min(available, CMimicSymbolLibrary::kPaletteColumns));
    // The canvas 10 below the palette, the panels at its right and below.
    const platform::Rect canvas = f.Canvas();
    int paletteBottom = 0;
    f.mimic->WithModel([&](CMimicGroup::Model& model) { paletteBottom = model.library.GetPaletteRect().bottom; });
    // The canvas moves down with the palette's height, so the expected positions from here on are
    // computed from the canvas and not written as numbers.
    EXPECT_EQ(canvas.top, paletteBottom + 10);
    // Looks for a part of the recorded text, so the start of a call is enough. The negative check
    // on InvertRect below needs this: it rules out that corner with whatever right and bottom
    // edge.
    const auto has = [&](const std::string& line) { return calls.find(line) != std::string::npos; };
    const int row2 = canvas.top + 80;
    EXPECT_TRUE(has("DrawText 10 " + std::to_string(row2) + " 650 " + std::to_string(row2 + 40) + " 0x822 \"<IL1>\""))
        << calls;
    // Measurement panel: the slot on shows its line, inverted; the one off its description.
    EXPECT_TRUE(has("DrawText 660 " + std::to_string(row2) + " 810 " + std::to_string(row2 + 40) + " 0x825 \"IL1\""));
    EXPECT_TRUE(has("InvertRect 660 " + std::to_string(row2) + " 810 " + std::to_string(row2 + 40)));
    EXPECT_TRUE(has("DrawText 660 " + std::to_string(row2 + 40) + " 810 " + std::to_string(row2 + 80) +
                    " 0x825 \"Currents\""));
    EXPECT_FALSE(has("InvertRect 660 " + std::to_string(row2 + 40)));
    // Text panel, inverted for "SubLoc"; the framed-object button, shown.
    EXPECT_TRUE(has("DrawText 660 " + std::to_string(canvas.top) + " 820 " + std::to_string(canvas.top + 40) +
                    " 0x825 \"<- Bay text\""));
    EXPECT_TRUE(has("InvertRect 660 " + std::to_string(canvas.top)));
    EXPECT_TRUE(has("DrawText 10 " + std::to_string(canvas.bottom + 10) + " 130 " + std::to_string(canvas.bottom + 60) +
                    " 0x825 \"Earth\""));
    EXPECT_TRUE(has("InvertRect 10 " + std::to_string(canvas.bottom + 10)));

    // A press on the palette's first cell selects its symbol and clears the picker; one on the
    // picker the other way round.
    f.mimic->OnLButtonDown(15, 95);
    // The palette leaves out unavailable symbols, so its first cell belongs to the first available
    // one, which need not be symbol 0.
    f.mimic->WithModel([&](CMimicGroup::Model& model) {
        int first = 0;
        while (!model.library.IsAvailable(first))
            ++first;
        EXPECT_EQ(model.library.GetSelected(), first);
        EXPECT_EQ(model.charSet.GetSelectedCode(), 0);
    });
    f.mimic->OnLButtonDown(40, 60);
    f.mimic->WithModel([&](CMimicGroup::Model& model) {
        EXPECT_EQ(model.library.GetSelected(), -1);
        EXPECT_EQ(model.charSet.GetSelectedCode(), 65);
    });

    // The hover element: green, red in erase mode.
    const platform::Point a = f.At(2, 3);
    // The return value says whether the page must be drawn again: true when the hover element
    // changes, false for a move of one page pixel that stays on the same element.
    EXPECT_TRUE(f.mimic->OnMouseMove(a.x, a.y));
    EXPECT_FALSE(f.mimic->OnMouseMove(a.x, a.y + 1)) << "the same element: nothing to draw";
    EXPECT_NE(f.Draw().find("SelectBrush solid 0,255,0\nRectangle 20 " + std::to_string(canvas.top + 15)),
              std::string::npos);
    // The hover element is kept when the mode changes, so the next drawing shows it in red without
    // another mouse move.
    f.SelectCode(' ');
    EXPECT_NE(f.Draw().find("SelectBrush solid 255,0,0\nRectangle 20 " + std::to_string(canvas.top + 15)),
              std::string::npos);
    EXPECT_TRUE(f.mimic->OnMouseMove(2, 2)) << "leaving the canvas clears the hover element";
    EXPECT_EQ(f.Draw().find("SelectBrush solid 255,0,0"), std::string::npos);
}

namespace {

// The whole text of an item, with its lines joined by \r\n. It can tell a blank from an empty
// text, which the numbers from Values cannot.
std::string Value(CParameter& item)
{
    return Utf16ToUtf8(item.GetValueList().GetText());
}

// The edit gestures of the editor on the fixture: what each leaves in the layout after the
// release, and in the items it stores (the picture item is 3, object 1 item 4, the framed object
// 6, the measurement item 7, the text item 8).
struct Gesture {
    const char* what;
    // Runs on a fixture just drawn, so that At and Canvas are valid, and queues the dialog scripts
    // or host answers it needs before it clicks.
    std::function<void(EditorFixture&)> act;
    std::string chars;
    std::string objects;
    std::string framed;
    // May be null. It runs after the layout has been compared, so it can click or store further
    // without disturbing that comparison.
    std::function<void(EditorFixture&)> check;
};

// The texts follow DescribeSlots: position, then c and the code for a character. Objects have n
// and their number, s and four state codes, @ and the index of the state shown; k turns to 0 when
// a framed object is hidden. A slot ends with a bar.
const std::string kInitialChars = "2,3 c65 | 20,40 c87 | ";
const std::string kInitialObjects = "40,20 n1 s152/153/63/0 @0 k1 | ";
const std::string kInitialFramed = "100,5 s170/169/63/0 @0 k1 | ";

} // namespace

TEST(MimicEditorMouse, GesturesLeaveTheLayoutAndTheItemsAsTheEditorDefines)
{
    // Returns a step that queues a script for the text dialog: check the text offered, then type
    // and press OK, or press Cancel. Both lambdas copy the strings, because the script runs during
    // the later click, when the arguments no longer exist.
    const auto textOf = [](const std::u16string& expected, const std::u16string& typed, bool ok) {
        return [=](EditorFixture& f) {
            f.dialogs.Expect<CTextInputDlg>([=](CTextInputDlg& dialog) {
                EXPECT_EQ(dialog.ControlState(CTextInputDlg::kIdText)->text, expected);
                if (ok) {
                    dialog.UserType(CTextInputDlg::kIdText, typed);
                    dialog.UserClick(CDialogModel::kIdOk);
                } else {
                    dialog.UserClick(CDialogModel::kIdCancel);
                }
            });
        };
    };
    const Gesture gestures[] = {
        {"erase mode: a framed object is dragged, never deleted",
         [](EditorFixture& f) {
             // (101, 6) lies inside the frame that starts at (100, 5), so a drag of 10 to the
             // right must give x = 110, also in the stored item.
             f.SelectCode(' ');
             f.Drag(f.At(101, 6), f.At(111, 6));
         },
         kInitialChars, kInitialObjects, "110,5 s170/169/63/0 @0 k1 | ",
         [](EditorFixture& f) { EXPECT_EQ(f.Values(6)[1], 110); }},
        {"erase mode: a click deletes a placed character at once",
         [](EditorFixture& f) {
             f.SelectCode(' ');
             f.Click(f.At(2, 3));
         },
         "20,40 c87 | ", kInitialObjects, kInitialFramed,
         [](EditorFixture& f) { EXPECT_EQ(f.Values(3)[0], 20) << "the picture holds W first now"; }},
        {"a plain click on a placed A opens the text dialog; an empty text deletes it",
         [&](EditorFixture& f) {
             textOf(u"A", u"", true)(f);
             f.Click(f.At(2, 3));
         },
         "20,40 c87 | ", kInitialObjects, kInitialFramed,
         [](EditorFixture& f) {
             // The layout has lost the A while the item still begins with its x of 2. The edited
             // mark is what shows that there is something left to store.
             EXPECT_EQ(f.Values(3)[0], 2) << "a plain click that offered text editing stores nothing";
             EXPECT_TRUE(f.mimic->IsEdited());
         }},
        {"the text dialog's text becomes a text run at the old place, Nordic letters mapped",
         [&](EditorFixture& f) {
             // The run stays one slot at (2, 3): B is its first character and the second is kept
             // as an offset of (6, 0) with display code 91.
             textOf(u"A", u"B\u00c4", true)(f);
             f.Click(f.At(2, 3));
         },
         "2,3 c66 k1 [6,0 c91; ] | 20,40 c87 | ", kInitialObjects, kInitialFramed, nullptr},
        {"placing 65 from the picker opens the dialog at once; Cancel removes it",
         [&](EditorFixture& f) {
             textOf(u"A", u"", false)(f);
             f.Click(f.At(60, 40));
         },
         kInitialChars, kInitialObjects, kInitialFramed,
         [](EditorFixture& f) { EXPECT_EQ(f.dialogs.Runs().size(), 1u); }},
        {"placing 65 and OK keeps it with its glyph's centre at the click",
         [&](EditorFixture& f) {
             textOf(u"A", u"A", true)(f);
             f.Click(f.At(60, 40));
         },
         kInitialChars + "60,40 c65 k1 | ", kInitialObjects, kInitialFramed,
         [](EditorFixture& f) {
             // The first six values are the two triples already there; the new triple follows, and
             // 255 ends the picture.
             const std::vector<int> picture = f.Values(3);
             EXPECT_EQ(std::vector<int>(picture.begin() + 6, picture.begin() + 10), (std::vector<int>{60, 40, 65, 255}));
         }},
        {"a drag against the right border stops at the glyph's right edge on the last column",
         [](EditorFixture& f) { f.Drag(f.At(21, 41), f.At(127, 41)); },
         "2,3 c65 | 124,40 c87 | ", kInitialObjects, kInitialFramed,
         [](EditorFixture& f) { EXPECT_EQ(f.Values(3)[3], 124); }},
        {"a drag leaving the canvas stops where the element was",
         [](EditorFixture& f) {
             const platform::Point from = f.At(21, 41);
             const platform::Point to = f.At(30, 41);
             f.mimic->OnLButtonDown(from.x, from.y);
             // The first move shifts W by 9, from 20 to 29. The next leaves the canvas and ends
             // the drag, so the later move back inside and the release there must not shift it
             // again.
             f.mimic->OnMouseMove(to.x, to.y);
             f.mimic->OnMouseMove(to.x, f.Canvas().bottom + 5);
             f.mimic->OnMouseMove(to.x + 50, to.y);
             f.mimic->OnLButtonUp(to.x + 50, to.y);
         },
         "2,3 c65 | 29,40 c87 | ", kInitialObjects, kInitialFramed, nullptr},
        {"the text panel switches SubLoc to a blank",
         [](EditorFixture& f) { f.Click({f.Canvas().right + 20, f.Canvas().top + 5}); },
         kInitialChars, kInitialObjects, kInitialFramed,
         [](EditorFixture& f) {
             EXPECT_EQ(Value(f.Item(8)), " ");
             EXPECT_TRUE(f.Item(8).TestWriteFlags(kWriteChanged));
             f.Click({f.Canvas().right + 20, f.Canvas().top + 5});
             EXPECT_EQ(Value(f.Item(8)), "SubLoc") << "and back";
         }},
        {"the measurement panel switches a slot between off and IL1",
         [](EditorFixture& f) {
             // The measurement panels start at display row 2, 80 below the canvas top, and are 40
             // high. 85 and 125 are therefore 5 inside the first and the second, which turns the
             // first slot off and the second on.
             f.Click({f.Canvas().right + 20, f.Canvas().top + 85});
             f.Click({f.Canvas().right + 20, f.Canvas().top + 125});
         },
         kInitialChars, kInitialObjects, kInitialFramed,
         [](EditorFixture& f) { EXPECT_EQ(Value(f.Item(7)), "-\r\nIL1"); }},
        {"a framed object's button hides it",
         [](EditorFixture& f) { f.Click({f.Canvas().left + 20, f.Canvas().bottom + 20}); },
         kInitialChars, kInitialObjects, "100,5 s170/169/63/0 @0 k0 | ",
         [](EditorFixture& f) { EXPECT_EQ(f.Values(6)[0], 0); }},
        {"a plain click on an object gives it the next free number",
         [](EditorFixture& f) { f.Click(f.At(40, 20)); },
         kInitialChars, "40,20 n2 s152/153/63/0 @0 k1 | ", kInitialFramed,
         [](EditorFixture& f) {
             // Number 1 gives way to 2, the spare object, but in the layout alone. Storing then
             // clears the first parameter and writes the position to the second, whose x becomes
             // 40.
             EXPECT_EQ(f.Values(4)[0], 1) << "a renumbering click stores nothing";
             f.mimic->StoreLayout();
             EXPECT_EQ(f.Values(4)[0], 0);
             EXPECT_EQ(f.Values(5)[1], 40);
         }},
        {"outside everything without live item 8 the states move on",
         [](EditorFixture& f) { f.Click({1400, 30}); },
         kInitialChars, "40,20 n1 s152/153/63/0 @1 k1 | ", kInitialFramed, nullptr},
        {"a click in the empty canvas asks to clear the display; Cancel keeps it",
         [](EditorFixture& f) {
             f.SelectCode(' ');
             f.Click(f.At(70, 50));
         },
         kInitialChars, kInitialObjects, kInitialFramed,
         [](EditorFixture& f) {
             ASSERT_EQ(f.host.PreparedQuestions().size(), 1u);
             EXPECT_EQ(f.host.PreparedQuestions()[0].lines[0], u"Do you want to clear the display?");
             EXPECT_FALSE(f.host.PreparedQuestions()[0].caption.has_value());
             // The force-write mark is set here as well as after OK, so it does not tell whether
             // the display was cleared.
             EXPECT_TRUE(f.mimic->IsForceWrite());
         }},
        {"clearing the display, answered OK",
         [](EditorFixture& f) {
             // The answer must be queued before the click, because the question is asked and
             // answered within it.
             f.host.Answer({kResultYes});
             f.SelectCode(' ');
             f.Click(f.At(70, 50));
         },
         "", "", "100,5 s170/169/63/0 @0 k0 | ",
         [](EditorFixture& f) {
             // An empty picture begins with its end mark 255. The framed object keeps its place
             // and is just hidden, the measurement slots are switched off, and the text becomes
             // empty, unlike the single blank the text panel sets.
             EXPECT_EQ(f.Values(3)[0], 255);
             EXPECT_EQ(f.Values(4)[0], 0);
             EXPECT_EQ(f.Values(6)[0], 0);
             EXPECT_EQ(Value(f.Item(7)), "-\r\n-");
             EXPECT_EQ(Value(f.Item(8)), "");
             EXPECT_TRUE(f.mimic->IsForceWrite());
         }},
    };
    for (const Gesture& g : gestures) {
        SCOPED_TRACE(g.what);
        // Each gesture gets a fixture of its own, since edits, selections and queued scripts would
        // otherwise carry over to the next.
        EditorFixture f("SubLoc");
        f.Draw();
        g.act(f);
        EXPECT_EQ(f.Chars(), g.chars);
        EXPECT_EQ(f.Objects(), g.objects);
        EXPECT_EQ(f.Framed(), g.framed);
        EXPECT_EQ(f.dialogs.PendingScripts(), 0u) << "a dialog that was expected did not come";
        if (g.check)
            g.check(f);
    }
}

TEST(MimicEditorMouse, WithLiveStatesAClickOutsideChangesNothing)
{
    // The pair 8, 1 announces the one extra item with live states. The click is the one that moves
    // the states on in the gestures above, so the item is the only difference.
    EditorFixture f("SubLoc", {8, 1}, {{"LiveObjects", "0", ""}});
    f.Draw();
    f.Click({1400, 30});
    EXPECT_EQ(f.Objects(), kInitialObjects);
    EXPECT_FALSE(f.AnyChanged());
}

TEST(MimicEditorMouse, AReadOnlyLayoutTakesNoEdit)
{
    std::vector<int> picture;
    // Makes 201 characters at distinct places: 120 in the row at y 0, then 81 at y 10, the last at
    // (80, 10). They take 603 values, which fit the length of 700. With this many the layout is
    // built but read-only.
    for (int i = 0; i < 201; ++i)
        picture.insert(picture.end(), {i % 120, (i / 120) * 10, 65});
    MimicFixture f({1, 1, 0, 1}, {{"Table", SmallTable(), ""}, Picture(picture, 700)});
    ASSERT_TRUE(f.mimic->BuildLayout());
    ASSERT_TRUE(f.mimic->IsReadOnly());
    EXPECT_FALSE(f.mimic->OnLButtonDown(100, 300));
    EXPECT_FALSE(f.mimic->OnLButtonUp(100, 300));
    EXPECT_FALSE(f.AnyChanged());
}

// Every symbol the palette offers, placed with a click and erased with another, leaves the
// picture as it was and every object parameter empty again.
TEST(MimicEditorMouse, EverySymbolPlacedAndErasedLeavesTheItemsAsBefore)
{
    for (int s = 0; s < kMimicSymbolCount; ++s) {
        SCOPED_TRACE("symbol " + std::to_string(s + 1));
        // The full table makes the symbols available whatever codes they need, and eight empty
        // object parameters, items 4 to 11, leave room for those placed as objects.
        MimicFixture f({1, 1, 0, 1, 2, 8}, Join({{"Table", FullCharacterTable(), ""}, Picture({}, 150)}, NoObjects(8)));
        ASSERT_TRUE(f.mimic->BuildLayout());
        ScopedFakeDialogHost dialogs;
        PageViewState view;
        platform::CRecordingCanvas dc;
        PageContext page{dc, view};
        f.mimic->Draw(page);
        const std::string pictureBefore = Value(f.Item(3));
        platform::Point at;
        f.mimic->WithModel([&](CMimicGroup::Model& model) {
            // The picker selection has to go, as the click would otherwise place that character or
            // erase instead of placing the symbol.
            model.charSet.ClearSelection();
            model.library.SetSelected(s);
            at = {model.layout.screenRect.left + 60 * 5 + 1, model.layout.screenRect.top + 30 * 5 + 1};
        });
        f.mimic->OnLButtonDown(at.x, at.y);
        f.mimic->OnLButtonUp(at.x, at.y);
        ASSERT_NE(DescribeLayout(*f.mimic), "chars: \nobjects: \nframed: ") << "placed";
        // A symbol is stored either in the picture or in the first object parameter, so the two
        // texts are joined and the whole must differ from the empty state.
        ASSERT_NE(Value(f.Item(3)) + Value(f.Item(4)), pictureBefore + MimicLines({0, 0, 0, 0, 0, 0, 0}));
        f.mimic->WithModel([&](CMimicGroup::Model& model) {
            model.library.SetSelected(-1);
            // The picker's first cell is the blank, which turns on erase mode, so the same click
            // now deletes what it placed.
            ASSERT_EQ(model.charSet.HitTestPicker(CMimicGroup::kPickerOrigin.x + 5, CMimicGroup::kPickerOrigin.y + 5), 1);
        });
        f.mimic->OnLButtonDown(at.x, at.y);
        f.mimic->OnLButtonUp(at.x, at.y);
        EXPECT_EQ(DescribeLayout(*f.mimic), "chars: \nobjects: \nframed: ");
        EXPECT_EQ(Value(f.Item(3)), pictureBefore);
        for (int n = 4; n < 12; ++n)
            EXPECT_EQ(f.Values(n)[0], 0) << "object parameter " << n - 3;
        // In erase mode a click that misses every element asks to clear the display, so a question
        // here would mean that the second click did not hit the symbol.
        EXPECT_TRUE(f.host.PreparedQuestions().empty()) << "nothing asked to clear the display";
    }
}

TEST(MimicTextDialog, TextsAreWindows1252BothWaysAndAnUnsupportedCharacterIsRefused)
{
    FakeHost host;
    // This test has no mimic fixture to provide a host, so it sets its own. The pointer is reset
    // at the end because the host is a local object.
    IHost::SetCurrent(&host);
    ScopedFakeDialogHost dialogs;
    struct Case {
        // The shown and entered texts are Windows-1252 bytes, while the edit control works in
        // UTF-16, so each case checks the conversion in both directions.
        const char* what;
        std::string shown;
        std::u16string expectedInEdit;
        std::u16string typed;
        int result;
        std::string entered;
    };
    // Byte 80 is the euro sign U+20AC and C4 is U+00C4; typed back, U+00E5 becomes E5 and U+2122
    // becomes 99. The Greek U+03A9 has no byte in the code page, so OK must not close the dialog.
    const Case cases[] = {
        {"the euro sign and a Nordic letter", "\x80\xC4", u"\u20ac\u00c4", u"\u00e5\u2122", CDialogModel::kIdOk,
         "\xE5\x99"},
        {"a character past the code page stays in the dialog", "A", u"A", u"\u03a9", CDialogModel::kIdCancel, "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.Expect<CTextInputDlg>([&](CTextInputDlg& dialog) {
            EXPECT_EQ(dialog.ControlState(CTextInputDlg::kIdText)->text, c.expectedInEdit);
            EXPECT_TRUE(dialog.Caption().empty());
            dialog.UserType(CTextInputDlg::kIdText, c.typed);
            dialog.UserClick(CDialogModel::kIdOk);
            // Refused: still open, so the script closes it.
            if (!dialog.IsEnded())
                dialog.UserClick(CDialogModel::kIdCancel);
        });
        CTextInputDlg dialog;
        dialog.SetText(c.shown);
        EXPECT_EQ(dialog.DoModal(), c.result);
        std::string entered;
        // GetText returns 1 after Cancel as well, so the result of DoModal is what tells whether
        // the text was accepted. After the refusal it still gives the text set before.
        EXPECT_EQ(dialog.GetText(entered), 1);
        EXPECT_EQ(entered, c.entered);
    }
    // One message for both cases together: the refused character is reported once and the accepted
    // text not at all.
    ASSERT_EQ(host.Messages().size(), 1u);
    EXPECT_EQ(host.Messages()[0].text, CTextInputDlg::kUnsupportedText);
    IHost::SetCurrent(nullptr);
}
