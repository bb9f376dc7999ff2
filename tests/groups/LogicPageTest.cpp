// The logic page: recorded drawings of small programs (symbols, delays, counters, outputs, live
// states, the printed form), the geometry the mouse editing reads, the time texts, and an
// offscreen picture for the colours.
#include "LogicFixture.h"
#include "LogicTestSupport.h"

#include "groups/LogicPainter.h"
#include "model/PageView.h"
#include "platform/Bitmap.h"
#include "platform/PainterCanvas.h"
#include "platform/RecordingCanvas.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr int32_t S = kLogicBlockStart;
constexpr int32_t E = kLogicProgramEnd;

struct Page {
    PageViewState view;
    std::vector<std::string> calls;
};

// The view is passed to the drawing by reference, so the page kind and extent that Draw sets are
// kept beside the recorded calls. Drawing also fills the layout of the gates, so a test has to
// call this before it reads any rectangle or output point.
Page Record(CLogicGroup& logic, bool printing = false)
{
    Page page;
    page.view.printing = printing;
    platform::CRecordingCanvas dc;
    PageContext context{dc, page.view};
    EXPECT_TRUE(logic.Draw(context));
    page.calls = dc.Calls();
    return page;
}

// Counts the calls that contain the part, not its occurrences. Since this is a plain substring
// search, a bare OR would also be found in XOR; captions are therefore searched together with
// their quotes.
int Count(const std::vector<std::string>& calls, const std::string& part)
{
    return static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                          [&](const std::string& c) { return c.find(part) != std::string::npos; }));
}

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// The program and the status text must be in their items before the model is built and the
// settings are read. The status defaults to empty, for tests that need no live values.
struct Built : LogicFixture {
    explicit Built(const std::vector<int32_t>& code, const std::string& status = "")
    {
        SetProgram(code);
        logic->GetParam(CLogicGroup::kStatusItem)->GetValueList().SetText(Utf8ToUtf16(status));
        logic->BuildModel();
        logic->ReadFunctionSettings();
    }
    // Dereferences without a check: the block and slot must exist in the program given to the
    // constructor.
    CLogicGate& Gate(int block, int slot) { return *logic->Block(block)->Gate(slot); }
};

} // namespace

TEST(LogicPage, DelayTimeTexts)
{
    // Whole seconds or minutes are used from two units up, so 60000 stays "60 s" while 120000
    // becomes "2 min". A value that does not divide evenly changes unit only from 20 units up, is
    // cut off rather than rounded, and gets a tilde: 25500 gives "~25 s", and 1199999, just short
    // of 20 minutes, gives "~1199 s".
    const std::pair<int32_t, const char*> cases[] = {
        {0, "0 ms"},        {1000, "1000 ms"},     {1500, "1500 ms"},   {2000, "2 s"},
        {60000, "60 s"},    {120000, "2 min"},     {90000, "90 s"},     {20000, "20 s"},
        {20001, "~20 s"},   {25500, "~25 s"},      {1200001, "~20 min"}, {1199999, "~1199 s"},
        {19999, "19999 ms"}, {3600000, "60 min"},
    };
    for (const auto& [ms, text] : cases)
        EXPECT_EQ(LogicTimeText(ms), text) << ms;
}

TEST(LogicPage, AnEmptyModelShowsTheTitleWithItsCapacityAndTheLeastExtent)
{
    Built f({E});
    const Page page = Record(*f.logic);
    EXPECT_EQ(page.view.pageKind, kGroupTypeLogic);
    EXPECT_GE(page.view.pageWidth, 450);
    EXPECT_GE(page.view.pageHeight, 100);
    EXPECT_EQ(Count(page.calls, "Logic   [0%  0%  0%]"), 1);
    EXPECT_EQ(Count(page.calls, "Rectangle"), 0) << "no gate, no box";
}

TEST(LogicPage, EveryKindDrawsItsSymbol)
{
    // One block of every kind, none feeding another: each is an output gate.
    std::vector<int32_t> code{S, 0};
    for (int32_t kind : {kLogicAnd, kLogicOr, kLogicXor, kLogicOrAnd, kLogicAndOr, kLogicRs, kLogicRsD, kLogicInvAnd,
                         kLogicInvOr}) {
        code.insert(code.end(), {kind, 0, 0, 0});
    }
    // A counter takes one element more than the other kinds, its count value; the 5 here returns
    // in the caption "CT >= 5".
    code.insert(code.end(), {kLogicCt, 0, 0, 0, 5, E});
    Built f(code);
    const Page page = Record(*f.logic);
    // The combined and inverted kinds reuse the plain captions: AND is expected from AND, OR+AND,
    // AND+OR and INVAND, which makes four, and OR likewise.
    const std::pair<const char*, int> captions[] = {
        {"AND", 4}, {"OR", 4}, {"XOR", 1}, {"RS", 1}, {"RS_D", 1}, {"CT >= 5", 1},
        {"SET", 2}, {"RESET", 3}, {"D", 1}, {"LOAD", 1}, {"COUNT", 1},
    };
    for (const auto& [caption, times] : captions)
        EXPECT_EQ(Count(page.calls, Quoted(caption)), times) << caption;
    // The gates stand one below the other, each from x 200, and record where they end.
    int top = 0;
    for (const auto& gate : f.logic->Block(0)->Gates()) {
        SCOPED_TRACE(DescribeGate(*gate));
        EXPECT_TRUE(gate->layout.drawn);
        EXPECT_EQ(gate->layout.rect.left, 200);
        EXPECT_GE(gate->layout.rect.top, top);
        // The first input line lies 38 below the top of the gate; the expected positions in the
        // tests below build on this offset.
        EXPECT_EQ(gate->layout.inputOrigin, (platform::Point{200, gate->layout.rect.top + 38}));
        EXPECT_EQ(gate->layout.rect.right, gate->layout.outputPoint.x);
        top = gate->layout.rect.bottom;
    }
    // The first gate below its info box (48 high from y 50); a plain box of one line: from x 220,
    // 30 high around the line, 45 + 20/3 wide.
    const CLogicGate& first = f.Gate(0, 0);
    EXPECT_EQ(Count(page.calls, "Rectangle 200 63 245 93"), 1) << "the info box";
    // The line is at 50 + 48 + 38 = 136, so the box reaches from 121 to 151. Its right edge is 220
    // + 45 + 6 = 271, with 20/3 cut to 6, and a stub of 20 leads to the output point at 291.
    EXPECT_EQ(Count(page.calls, "Rectangle 220 121 271 151"), 1) << first.layout.rect;
    EXPECT_EQ(first.layout.outputPoint, (platform::Point{291, 136}));
    // The inverted second group of INVAND and INVOR: a circle at the box edge.
    const CLogicGate& invAnd = f.Gate(0, 7);
    const int line = invAnd.layout.inputOrigin.y + 40;
    EXPECT_EQ(Count(page.calls, "Ellipse 210 " + std::to_string(line - 5) + " 220 " + std::to_string(line + 5)), 1);
}

TEST(LogicPage, AGateMovesDownToItsFirstSourceAndDelaysShowTheirTimes)
{
    // Block 1: an AND, then an OR with delays feeding the AND of block 2.
    Built f({S, 0, kLogicAnd, 0, 0, 0, kLogicOr, EncodeLogicValue(120000), 60000, 1, S, 0, kLogicAnd, 0, 0, 0, E},
            "[0][0] C=0 T=0 D=0ms O=0\r\n[0][1] C=0 T=0 D=1500ms O=1\r\n[1][0] C=0 T=0 D=0ms O=0");
    // The delay of 120000 is above 0xFF00 and has to be encoded in the program, while 60000 can
    // stand as it is. The OR's mask 1 connects it to the first input of the next block.
    const Page page = Record(*f.logic);
    const CLogicGate& source = f.Gate(0, 1);
    const CLogicGate& moved = f.Gate(1, 0);
    // Checks that the source really is lower than the line of a gate at the top of the page;
    // otherwise the next check could pass without any move.
    EXPECT_GT(source.layout.outputPoint.y, 50 + 38);
    EXPECT_EQ(moved.layout.rect.top, source.layout.outputPoint.y - 38);
    EXPECT_GE(source.layout.rect.bottom - source.layout.rect.top, 86);
    // Each text is expected exactly once, so the two ANDs without delays must not draw a delay
    // box. The live 1500 ms appears as "1.5 s", a different form from the "1500 ms" of
    // LogicTimeText.
    for (const char* text : {"DELAY", "TON", "TOF", "60 s", "2 min", "ACT", "1.5 s"})
        EXPECT_EQ(Count(page.calls, Quoted(text)), 1) << text;
    // The connection runs from the delay's end to the moved gate's first line.
    EXPECT_EQ(Count(page.calls, "LineTo " + std::to_string(moved.layout.rect.left) + " " +
                                    std::to_string(moved.layout.inputOrigin.y)),
              1);
    // Stub, box, stub, delay box and last stub add up to 431.
    EXPECT_EQ(source.layout.outputPoint.x, 200 + 20 + 51 + 20 + 120 + 20);
    EXPECT_EQ(f.logic->Block(1)->rect.left, f.logic->Block(0)->rect.right + 90);
}

TEST(LogicPage, ACounterShowsItsValueOnlyWhileCountingAndNotDone)
{
    struct Case {
        const char* status;
        bool shown;
    };
    const Case cases[] = {
        {"[0][0] C=3 T=0 D=0ms O=0", true},
        {"[0][0] C=0 T=0 D=0ms O=0", false},
        {"[0][0] C=3 T=1 D=0ms O=1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // The count value 7 differs from the live count 3, so a quoted 3 can come only from the
        // live value.
        Built f({S, 0, kLogicCt, 0, 0, 0, 7, E}, c.status);
        EXPECT_EQ(Count(Record(*f.logic).calls, Quoted("3")), c.shown ? 1 : 0);
    }
}

TEST(LogicPage, OutputsCarryTheLogicOutputNameOrAnExclamation)
{
    Built f({S, 0, kLogicAnd, 0, 0, 0, kLogicOr, 0, 0, 0, E});
    f.Gate(0, 0).SetOutputs({&f.Output("T1"), &f.Output("T2")});
    f.Gate(0, 1).SetOutputs({&f.Output("L1")});
    f.Gate(0, 0).Relayout();
    f.Gate(0, 1).Relayout();
    // Changed after the build and without a rebuild: the second output gate has no logic output
    // when the page is drawn, and an exclamation mark is expected instead of a signal name.
    f.logic->GetModel().redirectionItems[1]->SetValueInt(0, CLogicGroup::kNoLogicOutput);
    const Page page = Record(*f.logic);
    EXPECT_EQ(Count(page.calls, Quoted("Signal OMC_Out1")), 1);
    EXPECT_EQ(Count(page.calls, Quoted("!")), 1);
    for (const char* label : {"Output T1", "Output T2", "Output L1"})
        EXPECT_EQ(Count(page.calls, Quoted(label)), 1) << label;
    // Two outputs 20 apart on a bus 100 right of the output point, each with an arrow head.
    const platform::Point out = f.Gate(0, 0).layout.outputPoint;
    const int bus = out.x + 100;
    EXPECT_EQ(Count(page.calls, "LineTo " + std::to_string(bus) + " " + std::to_string(out.y + 10)), 1);
    // Found twice because the connecting line and its arrow head both end at this tip.
    EXPECT_EQ(Count(page.calls, "LineTo " + std::to_string(bus + 40) + " " + std::to_string(out.y - 10)), 2);
}

TEST(LogicPage, InputLabelsAndTheirLiveStateAndThePrintedForm)
{
    Built f({S, 0, kLogicAnd, 0, 0, 0, E});
    f.Gate(0, 0).SetSignals(0, {&f.Row("OMC_Sig1"), &f.Row("OMC_Sig2")});
    f.Gate(0, 0).Relayout();
    f.Row("OMC_Sig2").Matrix().Set(MatrixItemState::kActive, true);
    const Page screen = Record(*f.logic);
    EXPECT_EQ(Count(screen.calls, Quoted("Signal OMC_Sig1")), 1);
    EXPECT_EQ(Count(screen.calls, Quoted("Signal OMC_Sig2")), 1);
    // Right-aligned boxes ending at the gate's x, 20 high from 28 below its top.
    const int left = 200 - 7 * 15 - 20;
    // Both labels have 15 characters, which puts the left edge at 75. The input lines are at 38
    // and 58 below the top, so boxes starting at 28 and 48 are centred on them.
    const int top = f.Gate(0, 0).layout.rect.top;
    const auto box = [&](int y) { return "Rectangle " + std::to_string(left) + " " + std::to_string(y) + " 200 " + std::to_string(y + 20); };
    EXPECT_EQ(Count(screen.calls, box(top + 28)), 1);
    EXPECT_EQ(Count(screen.calls, box(top + 48)), 1);
    EXPECT_EQ(Count(screen.calls, "SetTextColor 0,128,0"), 1) << "only the active signal's label is green";
    const Page printed = Record(*f.logic, true);
    // Printed: an arrow head on each input line and no shaded fills.
    EXPECT_EQ(Count(printed.calls, "MoveTo 190 " + std::to_string(top + 38 - 7)), 1);
    EXPECT_EQ(Count(printed.calls, "MoveTo 190 " + std::to_string(top + 58 - 7)), 1);
    // Only a decrease is required, so the test does not depend on the exact number of fills.
    EXPECT_LT(Count(printed.calls, "FillRect") + Count(printed.calls, "SelectBrush"),
              Count(screen.calls, "FillRect") + Count(screen.calls, "SelectBrush"));
}

TEST(LogicPage, ColoursAreConvertedFromTheirWindowsValues)
{
    Built f({S, 0, kLogicAnd, 0, 0, 0, E}, "[0][0] C=0 T=1 D=0ms O=1");
    platform::CBitmap picture(700, 300);
    f.logic->connectMode = true;
    f.logic->pickedGate = &f.Gate(0, 0);
    {
        // The drag point is derived from the output point, which is known only after a drawing. A
        // separate bitmap keeps this first pass out of the picture whose pixels are checked.
        platform::CBitmap warm(700, 300);
        platform::CPainterCanvas dc(warm);
        PageViewState view;
        PageContext page{dc, view};
        f.logic->Draw(page); // the geometry of a first drawing
    }
    // At the same height as the output, so the drag line is horizontal and the pixel 100 to the
    // right lies in its middle.
    f.logic->dragPoint = {f.Gate(0, 0).layout.outputPoint.x + 200, f.Gate(0, 0).layout.outputPoint.y};
    {
        // The canvas lives only in this block, so painting has ended before the pixels are read.
        platform::CPainterCanvas dc(picture);
        dc.FillRect({0, 0, 700, 300}, platform::Brush::Solid(platform::kWhite));
        PageViewState view;
        PageContext page{dc, view};
        ASSERT_TRUE(f.logic->Draw(page));
    }
    const platform::Point out = f.Gate(0, 0).layout.outputPoint;
    EXPECT_EQ(picture.ColourAt(out.x + 100, out.y), (platform::Colour{0, 0, 255})) << "the drag line is blue";
    // Ten left of the output point is the middle of the 20 long stub. Red and blue differ in both
    // expected colours, so swapping these channels in the conversion would be noticed.
    EXPECT_EQ(picture.ColourAt(out.x - 10, out.y), (platform::Colour{61, 205, 88})) << "an active stub is green";
}
