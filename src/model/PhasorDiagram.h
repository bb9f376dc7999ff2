#pragma once
// The phasor diagram of an item: its value text names a title, the diagram's size and the
// phasors (name, colour, amplitude, angle, and in version 2 a divisor and a unit), with an
// optional scale or "AutoMax" before any of them. Drawn as a disc with spokes, an arrow per
// phasor and a legend line per phasor beside the disc.

#include "platform/Canvas.h"

#include <optional>
#include <string>
#include <string_view>

// A line from `centre` at `angle` radians over the half sizes (dx, dy), with a solid pen of that
// width and colour (none: the pen selected), and with `head` two strokes of an arrow head.
void DrawPhasor(platform::CCanvas& dc, platform::Point centre, double angle, int dx, int dy, int penWidth,
                std::optional<platform::Colour> colour, bool head);
// The disc of W x H around `centre` with 12 spokes and the labels of the four quarters.
void DrawPhasorGrid(platform::CCanvas& dc, platform::Point centre, int width, int height, bool printing);
// The largest amplitude of the phasors in `text` (the fields after "AutoMax"), in version 2 each
// divided by its divisor when that is above 1; 0 when there is none.
double PhasorAutoMax(std::u16string_view text, int version, std::u16string_view separator);
// Digits after the first ".".
int CountDecimals(std::u16string_view text);

class CPhasorDiagram {
public:
    // An empty text draws nothing.
    explicit CPhasorDiagram(std::u16string_view text) : m_text(text) {}

    // Draws from page row `row` on and returns the rows used; sets the page width.
    int Draw(platform::CCanvas& dc, int row, int& width, bool printing) const;

private:
    std::u16string_view m_text;
};
