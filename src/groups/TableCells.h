#pragma once
// The cells of the special groups' tables: a column's edges and head, a centred or left-aligned
// text in a page row, and the line count of a value list.

#include "common/TextLines.h"
#include "model/PageRow.h"
#include "platform/Canvas.h"
#include "platform/TextFormat.h"

#include <string_view>

namespace TableCells {

// The geometry both tables share: rows from x 20 to 500 on value bands 480 wide, the head row's
// box from x 10, the page 550 wide with a margin of 110 below the rows.
inline constexpr int kTableWidth = 480;
inline constexpr int kTableLeft = 20;
inline constexpr int kTableRight = 500;
inline constexpr int kBoxLeft = 10;
inline constexpr int kPageWidth = 550;
inline constexpr int kPageMargin = 110;
inline constexpr int kHeadBoxStyle = 1;

struct Column {
    int left;
    int right;
    std::u16string_view head;
};

inline constexpr unsigned kCentred =
    platform::TextFormat::kCenter | platform::TextFormat::kVCenter | platform::TextFormat::kSingleLine;
inline constexpr unsigned kLeftAligned = platform::TextFormat::kVCenter | platform::TextFormat::kSingleLine;

inline void Cell(platform::CCanvas& dc, int row, int left, int right, std::u16string_view text, unsigned format = kCentred)
{
    platform::Rect box{left, PageRowTop(row), right, PageRowTop(row + 1)};
    dc.DrawText(text, box, format);
}

inline int LineCount(const CTextLines& lines)
{
    CTextLines counted = lines;
    return counted.CountLines();
}

} // namespace TableCells
