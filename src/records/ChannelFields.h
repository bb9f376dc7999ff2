#pragma once
// Reading the fields of a channel configuration line.

#include <cstdint>
#include <string>
#include <string_view>

// A text field of at most `limit` bytes into `out`; false when it is longer.
bool ReadTextField(std::string_view field, std::size_t limit, std::string& out);
// Numbers by the line's scanf forms; false when the field does not begin with one.
bool ReadDoubleField(std::string_view field, double& value);
bool ReadLongField(std::string_view field, int64_t& value);
bool ReadUnsignedField(std::string_view field, uint64_t& value);
// A 64-bit number held within the 32-bit range.
int32_t ClampToInt32(int64_t value);
uint32_t ClampToUint32(uint64_t value);
