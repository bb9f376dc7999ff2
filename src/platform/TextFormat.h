#pragma once
// Format bits of CCanvas::DrawText. Their values are those the pages pass around (left 0, centred
// 1, right 2, vertical centre 4, ...), so that a format kept in a number means the same here.

namespace platform::TextFormat {

inline constexpr unsigned kTop = 0x0;
inline constexpr unsigned kLeft = 0x0;
inline constexpr unsigned kCenter = 0x1;
inline constexpr unsigned kRight = 0x2;
inline constexpr unsigned kVCenter = 0x4; // single lines only
inline constexpr unsigned kBottom = 0x8;  // single lines only
inline constexpr unsigned kWordBreak = 0x10;
inline constexpr unsigned kSingleLine = 0x20;
inline constexpr unsigned kExpandTabs = 0x40;
inline constexpr unsigned kNoClip = 0x100;
inline constexpr unsigned kCalcRect = 0x400; // measure only: the rectangle is fitted, nothing drawn
inline constexpr unsigned kNoPrefix = 0x800; // "&" is text; otherwise it underlines the next character
inline constexpr unsigned kEndEllipsis = 0x8000;

} // namespace platform::TextFormat
