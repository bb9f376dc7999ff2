#pragma once
// Paints the logic page: blocks as columns, each gate as its symbol with its input lines, delay
// box and outputs, the first block's signal labels and info boxes, and the connection lines.
// Drawing records every gate's rectangle, input origin and output point, each block's rectangle
// and each info box; the mouse editing hit-tests against them until the next drawing.

#include "groups/LogicGroup.h"

#include "platform/Canvas.h"

#include <string>
#include <string_view>

// The text of a delay of `ms` milliseconds: "1500 ms", "60 s", "2 min", "~25 s", "~21 min".
std::string LogicTimeText(int32_t ms);

class CLogicPainter {
public:
    // The page's colours, as the relay tool's drawing defines them (0x00BBGGRR).
    static constexpr uint32_t kStateTextRef = 0x8000;
    static constexpr uint32_t kUnusedTextRef = 200;
    static constexpr uint32_t kRunningValueRef = 32740;
    static constexpr uint32_t kLabelTextRef = 986895;
    static constexpr uint32_t kDragLineRef = 0xFF0000;

    static constexpr int kPageTop = 50;
    static constexpr int kFirstBlockX = 200;
    static constexpr int kBlockGap = 90;
    static constexpr int kInputOffset = 38;

    CLogicPainter(platform::CCanvas& dc, bool printing, CLogicGroup::Model& model, bool redirection);

    // Draws a block at (x, top); returns its rectangle.
    platform::Rect DrawBlock(CLogicBlock& block, int x, int top, bool first);
    // The gate at (x, y); its rectangle.
    platform::Rect DrawGate(CLogicGate& gate, int x, int y);
    void DrawInputLabels(const CLogicGate& gate, int x, int y);
    // The outputs right of an output gate; the rectangle with them.
    platform::Rect DrawOutputs(CLogicGate& gate, const CParameter* logicOutput);
    platform::Rect DrawInfo(CLogicElementGroup& info, int x, int y);

private:
    void DrawConnections(const CLogicGate& gate, int inputY);
    // A box with its input lines from x; returns the box. `lineY` is the first line's height.
    platform::Rect DrawPlainBox(int x, int boxLeft, int lineY, int lines, std::u16string_view caption);
    platform::Rect DrawWideBox(CLogicGate& gate, int x, int lineY, int lines);
    void DrawDelay(CLogicGate& gate, platform::Point& output, bool active);
    void DrawCaptionedBox(const platform::Rect& rect, std::u16string_view caption, bool active);
    void DrawLabelBox(const platform::Rect& rect, std::u16string_view text, bool active, unsigned align);
    void Line(platform::Point from, platform::Point to);
    void ActiveLine(platform::Point from, platform::Point to, bool active);
    void Text(const platform::Rect& rect, std::u16string_view text, unsigned format);
    const CParameter* NextLogicOutput();

    platform::CCanvas& m_dc;
    bool m_printing;
    CLogicGroup::Model& m_model;
    platform::Colour m_textColour;
    std::size_t m_outputCursor = 0;
    bool m_redirection = false;
};
