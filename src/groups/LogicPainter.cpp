/*
 * Draws the logic page on a canvas, block by block, and leaves the positions of what it drew in
 * the gates, blocks and info boxes. DrawBlock stacks the gates of one column; DrawGate paints a
 * symbol, stores its output point and then draws the lines coming in from the source gates. Those
 * lines start at the sources' stored output points, so source gates have to be drawn before the
 * gates they feed. One painter serves one pass over the page: its output cursor runs on from block
 * to block and is not reset. Colours and pens follow the gates' live values.
 */
#include "groups/LogicPainter.h"

#include "common/Utf8.h"
#include "model/PagePrimitives.h"
#include "model/SharedGdiObjects.h"
#include "platform/CanvasSelection.h"

#include <algorithm>
#include <cstdio>

using platform::Colour;
using platform::Point;
using platform::Rect;
namespace Fmt = platform::TextFormat;

namespace {

constexpr int kLinePitch = CLogicGate::kLineHeight;
constexpr int kBoxIndent = 20;
constexpr int kStub = 20;
constexpr int kBodyMargin = 56;
constexpr int kWideBoxWidth = 140;
constexpr int kCaptionBand = 20;
constexpr int kBareBand = 8;
constexpr int kCircle = 10;
constexpr int kDelayWidth = 120;
constexpr int kDelayHalfHeight = 40;
// Least height of a gate with a delay box, counted from the gate's top, so that the next gate in
// the column starts below the box.
constexpr int kDelayGateHeight = 86;
constexpr int kBusOffset = 100;
constexpr int kOutputLine = 40;
constexpr int kArrowBack = 10;
constexpr int kArrowSpread = 7;
constexpr int kOutputLabelGap = 3;
constexpr int kOutputLabelWidth = 66;
constexpr int kNameLeft = 6;
constexpr int kNameRise = 20;
constexpr int kLabelCharWidth = 7;
constexpr int kLabelMargin = 20;
constexpr int kLabelLeftmost = 5;
constexpr int kLabelHeight = 20;
constexpr int kInfoWidth = 45;
constexpr int kInfoHalfHeight = 15;
// Height an info box takes in the column. It is more than the 30 of the drawn frame, and the gate
// below starts after the whole slot.
constexpr int kInfoSlot = 48;
constexpr int kActiveStyle = 3;
constexpr int kIdleStyle = 2;
// Indices into SharedPens(), as are those of kActivePen; they must match the order of that table.
constexpr std::size_t kPlainPen = 0;
constexpr std::size_t kActivePen = 6;
constexpr int kMsPerSecond = 1000;
constexpr int kMsPerMinute = 60000;
constexpr int kExactMsUpTo = 20000;
constexpr int kApproxSecondsUpTo = 1200000;

Colour Ref(uint32_t value)
{
    return Colour::FromColorRef(value);
}

std::u16string U16(std::string_view text)
{
    return Utf8ToUtf16(text);
}

std::u16string Format(const char* pattern, int value)
{
    char text[32];
    std::snprintf(text, sizeof text, pattern, value);
    return U16(text);
}

} // namespace

// Whole seconds are shown exactly, other values get coarser as they grow, with "~" where digits
// are dropped. The division truncates, so 25900 gives "~25 s" and not 26.
std::string LogicTimeText(int32_t ms)
{
    char text[32];
    if (ms % kMsPerSecond == 0) {
        // The order of the tests decides the unit: 0 and 1000 stay in ms, 60000 gives "60 s"
        // because minutes start above one minute, 90000 gives "90 s" and 120000 gives "2 min".
        if (ms <= kMsPerSecond)
            std::snprintf(text, sizeof text, "%d ms", ms);
        else if (ms > kMsPerMinute && ms % kMsPerMinute == 0)
            std::snprintf(text, sizeof text, "%d min", ms / kMsPerMinute);
        else
            std::snprintf(text, sizeof text, "%d s", ms / kMsPerSecond);
    } else if (ms <= kExactMsUpTo) {
        std::snprintf(text, sizeof text, "%d ms", ms);
    } else if (ms <= kApproxSecondsUpTo) {
        std::snprintf(text, sizeof text, "~%d s", ms / kMsPerSecond);
    } else {
        std::snprintf(text, sizeof text, "~%d min", ms / kMsPerMinute);
    }
    return text;
}

CLogicPainter::CLogicPainter(platform::CCanvas& dc, bool printing, CLogicGroup::Model& model, bool redirection)
    : m_dc(dc), m_printing(printing), m_model(model), m_textColour(platform::kBlack), m_redirection(redirection)
{
}

void CLogicPainter::Line(Point from, Point to)
{
    m_dc.MoveTo(from);
    m_dc.LineTo(to);
}

void CLogicPainter::ActiveLine(Point from, Point to, bool active)
{
    platform::CCanvasSelection selection(m_dc);
    selection.SelectPen(SharedPens()[active ? kActivePen : kPlainPen]);
    Line(from, to);
}

void CLogicPainter::Text(const Rect& rect, std::u16string_view text, unsigned format)
{
    Rect box = rect;
    m_dc.DrawText(text, box, format | Fmt::kSingleLine | Fmt::kNoPrefix | Fmt::kNoClip);
}

// Gives the logic output for the next output gate, in drawing order. The cursor moves on even when
// the result is null, so one bad entry does not shift the names of the gates after it.
const CParameter* CLogicPainter::NextLogicOutput()
{
    const std::size_t cursor = m_outputCursor++;
    if (!m_redirection)
        return cursor < m_model.outputItems.size() ? m_model.outputItems[cursor] : nullptr;
    if (cursor >= m_model.redirectionItems.size())
        return nullptr;
    // With redirection the item at the cursor holds the index of an output: a value of 3 selects
    // outputItems[3]. A negative or too large index gives null, which DrawOutputs shows as "!".
    const int32_t number = m_model.redirectionItems[cursor]->GetValueInt(0);
    return number >= 0 && number < static_cast<int32_t>(m_model.outputItems.size())
               ? m_model.outputItems[static_cast<std::size_t>(number)]
               : nullptr;
}

// Stacks the gates downwards from `top`, each starting at the bottom of the one before. The
// block's rectangle is as wide as its widest gate, info box or output labels; a block without
// gates gets an empty rectangle at (x, top).
Rect CLogicPainter::DrawBlock(CLogicBlock& block, int x, int top, bool first)
{
    Rect rect{x, top, x, top};
    int y = top;
    const std::size_t outputItems = m_redirection ? m_model.redirectionItems.size() : m_model.outputItems.size();
    for (const auto& owned : block.Gates()) {
        CLogicGate& gate = *owned;
        // An enabled info box takes its own slot above the gate and pushes it down, so y must be
        // moved before the gate is drawn.
        if (gate.info != nullptr && gate.info->IsEnabled()) {
            const Rect info = DrawInfo(*gate.info, x, y);
            rect.right = std::max(rect.right, info.right);
            y = info.bottom;
        }
        Rect drawn = DrawGate(gate, x, y);
        if (first)
            DrawInputLabels(gate, x, y);
        // DrawGate has to come first, as DrawOutputs starts from the output point and rectangle it
        // stored. Gates without outputs do not use up an entry, and once the entries run out
        // further output gates are drawn without their outputs.
        if (!gate.Outputs().empty() && m_outputCursor < outputItems)
            drawn = DrawOutputs(gate, NextLogicOutput());
        rect.right = std::max(rect.right, drawn.right);
        y = drawn.bottom;
    }
    rect.bottom = y;
    block.rect = rect;
    return rect;
}

// Centres a 45 by 30 frame in the slot but stores the whole 45 by 48 slot as the info's box, so
// the area used for hit-testing is larger than the visible frame.
Rect CLogicPainter::DrawInfo(CLogicElementGroup& info, int x, int y)
{
    const int middle = y + CLogicGate::kFirstGroupOffset;
    DrawCaptionedBox({x, middle - kInfoHalfHeight, x + kInfoWidth, middle + kInfoHalfHeight}, u"i", false);
    info.box = {x, y, x + kInfoWidth, y + kInfoSlot};
    return info.box;
}

// Draws the symbol from left to right, moving the output point along as stubs and the delay box
// are added. The gate needs at least one input group, since group 0 is read without a check.
Rect CLogicPainter::DrawGate(CLogicGate& gate, int x, int y)
{
    const bool state = gate.live.state.load() != 0;
    // Set before any box is drawn, because the box helpers take their text colour from this
    // member. An active state wins over the colour of an unused gate.
    m_textColour = state ? Ref(kStateTextRef) : (gate.inUse ? platform::kBlack : Ref(kUnusedTextRef));
    int top = y;
    const auto& firstSources = gate.Input(0).sources;
    // Moves the gate down until its first input line is level with its first source's output. With
    // y = 50 and that output at 120, top becomes 82 and the line lies at 120. It is never moved
    // up, as it would then run into the gate above.
    if (!firstSources.empty() && firstSources.front()->layout.outputPoint.y > y + kInputOffset)
        top = firstSources.front()->layout.outputPoint.y - kInputOffset;
    const int lineY = top + kInputOffset;
    gate.layout.inputOrigin = {x, lineY};
    Rect rect{x, top, x, top + std::max(gate.layout.inputsHeight, gate.layout.outputsHeight) + kBodyMargin};

    const int32_t kind = gate.Kind();
    const int groups = gate.InputGroupCount();
    const int first = gate.Input(0).lineCount;
    Rect box;
    bool stubActive = state;
    if (kind == kLogicAnd || kind == kLogicOr || kind == kLogicXor) {
        box = DrawPlainBox(x, x + kBoxIndent, lineY, first, U16(FindLogicKind(kind)->name));
    } else if (kind == kLogicOrAnd || kind == kLogicAndOr) {
        const bool orFirst = kind == kLogicOrAnd;
        const Rect one = DrawPlainBox(x, x + kBoxIndent, lineY, first, orFirst ? u"OR" : u"AND");
        const Point out{one.right + kStub, (one.top + one.bottom) / 2};
        Line({one.right, out.y}, out);
        const int freeLine = lineY + kLinePitch * first;
        Line(out, {out.x, freeLine});
        Line({out.x, freeLine}, {out.x + kStub, freeLine});
        // The second group's lines run from x; the free line is the first box's output.
        const int second = gate.Input(1).lineCount;
        for (int i = 1; i <= second; ++i)
            Line({x, freeLine + kLinePitch * i}, {out.x + kStub, freeLine + kLinePitch * i});
        // The free line counts as an input of the second box, hence second + 1. Both x arguments
        // are the same, so DrawPlainBox adds no visible input lines to those drawn above.
        box = DrawPlainBox(out.x + kStub, out.x + kStub, freeLine, second + 1, orFirst ? u"AND" : u"OR");
        stubActive = false;
    } else {
        int lines = 0;
        for (int g = 0; g < groups; ++g)
            lines += gate.Input(g).lineCount;
        // The groups are separated by one empty line each: groups of 2 and 1 lines make 2 + 1 + 2
        // - 1 = 4 lines.
        box = DrawWideBox(gate, x, lineY, lines + groups - 1);
    }
    const bool inverted = gate.invertedOutput;
    const bool delays = gate.tof != 0 || gate.ton != 0;
    // Without a delay box the stub lies next to the inverting circle and is drawn plain. With one,
    // the stub still carries the state before the delay.
    if (inverted && !delays)
        stubActive = false;
    Point output{box.right + kStub, (box.top + box.bottom) / 2};
    ActiveLine({box.right, output.y}, output, stubActive);
    if (delays) {
        // The live output is the value after inversion, while the delay box sits before the
        // circle. The comparison undoes the inversion: an inverted gate with output 0 has an
        // active delay box.
        const bool on = (gate.live.output.load() != 0) != inverted;
        DrawDelay(gate, output, on);
        rect.bottom = std::max(rect.bottom, top + kDelayGateHeight);
    }
    // Drawn after the stub so that the white fill covers the last 10 units of the line. The circle
    // ends at the output point, behind the delay box if there is one.
    if (inverted) {
        platform::CCanvasSelection selection(m_dc);
        selection.SelectBrush(platform::Brush::Solid(platform::kWhite));
        m_dc.Ellipse({output.x - kCircle, output.y - kCircle / 2, output.x, output.y + kCircle / 2});
    }
    gate.layout.outputPoint = output;
    rect.right = output.x;
    gate.layout.rect = rect;
    gate.layout.drawn = true;
    // Needs the rectangle stored just above, because the connection lines end at its left edge.
    DrawConnections(gate, lineY);
    m_dc.SetTextColor(platform::kBlack);
    return rect;
}

// The caption stands at the first input line, not in the middle of the box. The box grows in both
// directions with the number of lines; a single line gets a fixed height of 30 centred on it.
Rect CLogicPainter::DrawPlainBox(int x, int boxLeft, int lineY, int lines, std::u16string_view caption)
{
    for (int i = 0; i < lines; ++i)
        Line({x, lineY + kLinePitch * i}, {boxLeft, lineY + kLinePitch * i});
    Rect box{boxLeft, lineY - kLinePitch / 2, boxLeft + lines * kLinePitch / 3 + 45,
             lineY - kLinePitch / 2 + kLinePitch * lines};
    if (lines == 1)
        box = {box.left, lineY - 15, box.right, lineY + 15};
    {
        platform::CCanvasSelection selection(m_dc);
        selection.SelectBrush(platform::Brush::Null());
        m_dc.Rectangle(box);
        selection.SetTextColor(m_textColour);
        Text({box.left, lineY - kLinePitch / 2, box.right, lineY + kLinePitch / 2}, caption, Fmt::kCenter | Fmt::kVCenter);
    }
    return box;
}

// Draws the kinds that need a caption band or several groups in one box. The band lies above the
// first input line, so `lineY` keeps the same meaning as in DrawPlainBox.
Rect CLogicPainter::DrawWideBox(CLogicGate& gate, int x, int lineY, int lines)
{
    const int left = x + kBoxIndent;
    const Rect box{left, lineY - kLinePitch / 2 - kCaptionBand, left + kWideBoxWidth,
                   lineY - kLinePitch / 2 + kLinePitch * lines};
    const int32_t kind = gate.Kind();
    // The inverted AND and OR kinds show the plain name, since inversion is drawn as circles at
    // the inputs of inverted groups.
    std::u16string caption = kind == kLogicCt ? Format("CT >= %d", gate.countSetting)
                                              : U16(kind == kLogicInvAnd ? "AND"
                                                                         : kind == kLogicInvOr ? "OR"
                                                                                               : FindLogicKind(kind)->name);
    DrawCaptionedBox(box, caption, gate.live.state.load() != 0);
    platform::CCanvasSelection selection(m_dc);
    selection.SetTextColor(m_textColour);
    int line = 0;
    for (int g = 0; g < gate.InputGroupCount(); ++g) {
        const LogicInputGroup& group = gate.Input(g);
        const int groupY = lineY + kLinePitch * line;
        if (!group.label.empty())
            Text({left + 4, groupY - kLinePitch / 2, left + kWideBoxWidth * 2 / 5, groupY + kLinePitch / 2},
                 U16(group.label), Fmt::kLeft | Fmt::kVCenter);
        for (int i = 0; i < group.lineCount; ++i) {
            const int y = lineY + kLinePitch * (line + i);
            Line({x, y}, {left, y});
            if (group.inverted) {
                platform::CCanvasSelection circle(m_dc);
                circle.SelectBrush(platform::Brush::Solid(platform::kWhite));
                m_dc.Ellipse({left - kCircle, y - kCircle / 2, left, y + kCircle / 2});
            }
        }
        line += group.lineCount + 1;
    }
    const int32_t count = gate.live.count.load();
    // The running count appears only while a counter has started and its state is still 0. It
    // takes the right three fifths of the box, leaving the left part to the group labels.
    if (kind == kLogicCt && count > 0 && gate.live.state.load() == 0) {
        selection.SetTextColor(Ref(kRunningValueRef));
        Text({left + kWideBoxWidth * 2 / 5, box.top + kCaptionBand, box.right, box.bottom}, Format("%d", count),
             Fmt::kCenter | Fmt::kVCenter);
    }
    return box;
}

// `output` enters as the left middle of the box and leaves as the end of the stub behind it, 140
// further right: 300 becomes 440.
void CLogicPainter::DrawDelay(CLogicGate& gate, Point& output, bool active)
{
    const Rect box{output.x, output.y - kDelayHalfHeight, output.x + kDelayWidth, output.y + kDelayHalfHeight};
    DrawCaptionedBox(box, u"DELAY", active);
    platform::CCanvasSelection selection(m_dc);
    const int left = box.left + 6;
    const int middle = box.left + kDelayWidth / 2;
    int y = box.top + kCaptionBand;
    // A running delay is shown with one truncated decimal, so 2350 ms reads "2.3 s". When it is 0
    // the row stays blank but keeps its height, and TON and TOF do not jump.
    const int32_t running = gate.live.delayMs.load();
    if (running != 0) {
        selection.SetTextColor(Ref(kRunningValueRef));
        Text({left, y, middle, y + kLinePitch}, u"ACT", Fmt::kLeft | Fmt::kVCenter);
        char text[32];
        std::snprintf(text, sizeof text, "%d.%d s", running / 1000, (running % 1000) / 100);
        Text({middle, y, box.right - 4, y + kLinePitch}, U16(text), Fmt::kLeft | Fmt::kVCenter);
    }
    y += kLinePitch;
    selection.SetTextColor(m_textColour);
    Text({left, y, middle, y + kLinePitch}, u"TON", Fmt::kLeft | Fmt::kVCenter);
    Text({middle, y, box.right - 4, y + kLinePitch}, U16(LogicTimeText(gate.ton)), Fmt::kLeft | Fmt::kVCenter);
    y += kLinePitch;
    Text({left, y, middle, y + kLinePitch}, u"TOF", Fmt::kLeft | Fmt::kVCenter);
    Text({middle, y, box.right - 4, y + kLinePitch}, U16(LogicTimeText(gate.tof)), Fmt::kLeft | Fmt::kVCenter);
    const Point end{box.right + kStub, output.y};
    ActiveLine({box.right, output.y}, end, active);
    output = end;
}

void CLogicPainter::DrawConnections(const CLogicGate& gate, int inputY)
{
    int line = 0;
    for (int g = 0; g < gate.InputGroupCount(); ++g) {
        const LogicInputGroup& group = gate.Input(g);
        int i = static_cast<int>(group.signals.size());
        for (const CLogicGate* source : group.sources) {
            const Point to{gate.layout.rect.left, inputY + kLinePitch * (line + i++)};
            ActiveLine(source->layout.outputPoint, to, source->live.output.load() != 0);
        }
        line += group.lineCount + 1;
    }
}

// Puts one label per signal left of the gate. The rows keep step with the input lines as long as
// kLabelHeight equals kLinePitch.
void CLogicPainter::DrawInputLabels(const CLogicGate& gate, int x, int y)
{
    int row = y + CLogicGate::kFirstGroupOffset;
    for (int g = 0; g < gate.InputGroupCount(); ++g) {
        const LogicInputGroup& group = gate.Input(g);
        for (const CParameter* signal : group.signals) {
            const std::u16string text = U16(signal->GetDescription());
            const bool active = !m_printing && signal->Matrix().Has(MatrixItemState::kActive);
            // The width is estimated from the text length, not measured. At x = 200 ten characters
            // start at 110, while thirty would start at -30 and are held at 5.
            const int left = std::max(kLabelLeftmost, x - kLabelCharWidth * static_cast<int>(text.size()) - kLabelMargin);
            DrawLabelBox({left, row, x, row + kLabelHeight}, text, active, Fmt::kRight);
            if (m_printing) {
                const int lineY = row + kLabelHeight / 2;
                m_dc.MoveTo({x - kArrowBack, lineY - kArrowSpread});
                m_dc.LineTo({x, lineY});
                m_dc.LineTo({x - kArrowBack, lineY + kArrowSpread});
            }
            row += kLabelHeight;
        }
        // Skips the lines taken by source gates and the empty line between two groups.
        row += kLinePitch * (group.lineCount - static_cast<int>(group.signals.size())) + kLinePitch;
    }
}

// Draws the line to the vertical bus and one arrow with label per output. The returned rectangle
// includes the labels, but the gate's stored one is left without them.
Rect CLogicPainter::DrawOutputs(CLogicGate& gate, const CParameter* logicOutput)
{
    const bool active = gate.live.output.load() != 0;
    const Point from = gate.layout.outputPoint;
    Rect rect = gate.layout.rect;
    platform::CCanvasSelection selection(m_dc);
    selection.SetTextColor(active ? Ref(kStateTextRef) : platform::kBlack);
    const std::u16string name = logicOutput == nullptr ? u"!" : U16(logicOutput->GetDescription());
    Text({from.x - kNameLeft, from.y - kNameRise, from.x - kNameLeft + kBusOffset, from.y}, name, Fmt::kLeft | Fmt::kVCenter);
    const int bus = from.x + kBusOffset;
    ActiveLine(from, {bus, from.y}, active);
    const int count = std::max<int>(1, static_cast<int>(gate.Outputs().size()));
    int firstY = from.y - kLinePitch * (count - 1) / 2;
    const int span = kLinePitch * (count - 1);
    // The outputs are centred on the gate's output and then shifted into its height. The top limit
    // is applied last, so a stack that does not fit starts at the top and runs past the bottom.
    if (firstY + span > rect.bottom - kLinePitch / 2)
        firstY = rect.bottom - kLinePitch / 2 - span;
    firstY = std::max(firstY, rect.top + kLinePitch / 2);
    ActiveLine({bus, firstY}, {bus, firstY + span}, active);
    int y = firstY;
    for (const CParameter* output : gate.Outputs()) {
        const int end = bus + kOutputLine;
        ActiveLine({bus, y}, {end, y}, active);
        {
            platform::CCanvasSelection arrow(m_dc);
            arrow.SelectPen(SharedPens()[active ? kActivePen : kPlainPen]);
            m_dc.MoveTo({end - kArrowBack, y - kArrowSpread});
            m_dc.LineTo({end, y});
            m_dc.LineTo({end - kArrowBack, y + kArrowSpread});
        }
        const Rect label{end + kOutputLabelGap, y - kLabelHeight / 2, end + kOutputLabelGap + kOutputLabelWidth,
                         y + kLabelHeight / 2};
        DrawLabelBox(label, U16(output->GetDescription().empty() ? output->GetName() : output->GetDescription()),
                     active, Fmt::kLeft);
        rect.right = std::max(rect.right, label.right);
        y += kLinePitch;
    }
    return rect;
}

// On paper only the frame and black text are drawn. On screen the styled band goes down before the
// caption, which would otherwise be covered.
void CLogicPainter::DrawCaptionedBox(const Rect& rect, std::u16string_view caption, bool active)
{
    platform::CCanvasSelection selection(m_dc);
    selection.SelectBrush(platform::Brush::Null());
    m_dc.Rectangle(rect);
    selection.SetTextColor(m_printing ? platform::kBlack : Ref(kLabelTextRef));
    const Rect band{rect.left, rect.top, rect.right, rect.top + (caption.empty() ? kBareBand : kCaptionBand)};
    if (!m_printing)
        DrawStyledBox(m_dc, band, active ? kActiveStyle : kIdleStyle);
    Text(band, caption, Fmt::kCenter | Fmt::kVCenter);
}

void CLogicPainter::DrawLabelBox(const Rect& rect, std::u16string_view text, bool active, unsigned align)
{
    // Boxes lower than one label row are left out altogether, frame included.
    if (rect.Height() < kLabelHeight)
        return;
    platform::CCanvasSelection selection(m_dc);
    if (m_printing) {
        selection.SelectBrush(platform::Brush::Null());
        m_dc.Rectangle(rect);
    } else {
        DrawStyledBox(m_dc, rect, active ? kActiveStyle : kIdleStyle);
    }
    selection.SetTextColor(m_printing ? platform::kBlack : (active ? Ref(kStateTextRef) : Ref(kLabelTextRef)));
    Text({rect.left + 3, rect.top, rect.right - 3, rect.bottom}, text, align | Fmt::kVCenter);
}
