#pragma once
// Numbers read from item texts for drawing, and drawing positions made from them. The texts come
// from the relay, so a position is kept inside what a canvas can take whatever they hold.

#include <cstdint>
#include <optional>
#include <string_view>

// The number at the start of the text as "%lf" reads it; none when there is none.
std::optional<double> ScanDouble(std::string_view text);
std::optional<double> ScanDouble(std::u16string_view text);
// The same for "%d" (the nearest 32-bit value when out of range).
std::optional<int> ScanInt(std::string_view text);
std::optional<int> ScanInt(std::u16string_view text);

// A page coordinate from a computed value: truncated towards zero and kept within
// +-kPixelLimit; not-a-number gives 0.
inline constexpr int kPixelLimit = 1'000'000;
int ToPixel(double value);
// The same bounds for an integer result (sizes read from a relay's text).
int ToPixel(int64_t value);
