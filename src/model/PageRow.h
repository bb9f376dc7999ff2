#pragma once
// The layout unit of every group page: rows of 20 pixels, row r from page y 20r + 60 to 20r + 80.

inline constexpr int kPageRowHeight = 20;
inline constexpr int kPageFirstRowY = 60;

constexpr int PageRowTop(int row) { return kPageRowHeight * row + kPageFirstRowY; }
