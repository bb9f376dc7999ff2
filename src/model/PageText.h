#pragma once
// UTF-8 texts of the model drawn on a canvas, converted by the program's own decoder. A text that
// holds characters but none that converts (nothing but stray continuation bytes, say) draws
// nothing at all.

#include "platform/Canvas.h"

#include <string_view>

// At (x, y), the top left of the text's cell, in the canvas's font, colour and background mode.
void DrawUtf8Text(platform::CCanvas& dc, int x, int y, std::string_view text);

// In the rectangle by TextFormat bits; returns what DrawText returns (0 when nothing converts).
// With kCalcRect the rectangle is fitted to the text.
int DrawUtf8TextRect(platform::CCanvas& dc, std::string_view text, platform::Rect& rect, unsigned format);
int DrawUtf8TextRect(platform::CCanvas& dc, std::string_view text, const platform::Rect& rect, unsigned format);
