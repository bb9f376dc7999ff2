#pragma once
// The elements that give the group pages their look: shaded boxes, the light value bands, the
// three-dimensional frame around a block of rows, the rounded section bar and the two arrow
// markers. All draw with the shared objects and put back every pen, brush, font and text colour
// they select. The group's own drawing operations call these under its names (DrawBox,
// DrawRowBoxes, ...); "printing" is the parameter view's printing flag.

#include "platform/Canvas.h"

#include <string_view>

// A box of style 0 to 7 (the table below) with its shadow along the bottom and, except for
// styles 2 and 3, along the left; styles 6 and 7 have no shadow. Another style draws nothing.
//   style  outline pen / fill brush  shadow
//   0      1 / 1                     dark (pen 11)
//   1, 5   20 / 11                   1 dark, 5 grey (pen 12)
//   2      6 / 7                     dark
//   3      9 / 9                     dark
//   4      3 / 3                     grey
//   6      20 / 11                   none
//   7      21 / 12                   none
void DrawStyledBox(platform::CCanvas& dc, const platform::Rect& rect, int style);

namespace PagePrimitives {

// As DrawStyledBox without the left shadow line; style 3 is not a style here and draws nothing.
void DrawBox(platform::CCanvas& dc, const platform::Rect& rect, int style);

// With `header` a box of style 0 and the rectangle moves down a row; then `count` boxes of
// styles 6, 7, 6, ... one row apart.
void DrawRowBoxes(platform::CCanvas& dc, platform::Rect rect, bool header, int count);

// `count` light bands from page row `row` on, each from x b - 10 to a + b + 4 with a darker line
// along its bottom.
void DrawValueBoxes(platform::CCanvas& dc, int row, int count, int a, int b);

// The bands of the value column from row `first` to `last`, from x 460 to width + 4.
void DrawEditColumn(platform::CCanvas& dc, int first, int last, int width);

// The three-dimensional frame around the rows `first` to `last`, from x 10 to width + 24.
void DrawRowFrame(platform::CCanvas& dc, int first, int last, int width);

// The rounded section bar at page row `row` from x 10 to width + 24, with the UTF-8 `text`
// centred in it; an empty text makes a thin bar.
void DrawSectionHeader(platform::CCanvas& dc, int row, int width, std::string_view text, bool printing);

// The markers of the special pages at a page point: lines with the current pen when printing,
// the arrow icons on screen.
void DrawArrowUp(platform::CCanvas& dc, int x, int y, bool active, bool printing);
void DrawArrowRight(platform::CCanvas& dc, int x, int y, bool active, bool printing);

} // namespace PagePrimitives
