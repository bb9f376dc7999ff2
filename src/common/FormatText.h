#pragma once
// A printf-style pattern filled into a string of whatever length it needs.

#include <string>

[[gnu::format(printf, 1, 2)]] std::string FormatText(const char* format, ...);
