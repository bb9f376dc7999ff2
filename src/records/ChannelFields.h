#pragma once
// Reading the fields of a channel configuration line.

#include <cstdint>
#include <string>
#include <string_view>

// A text field (a name, phase, circuit or unit) as the model keeps it: "$2C" and "$24" written
// by AppendTextField become ',' and '$' again, and bytes that are not UTF-8 (names of cp1251,
// GBK or Latin-1 files) are made UTF-8 by the text helpers' repair. False when the result has
// more than `limit` characters.
bool ReadTextField(std::string_view field, std::size_t limit, std::string& out);
// Appends a text field so that ReadTextField gives it back: a comma, which would split the field,
// is written "$2C", and a '$' that would read as one of the two escapes is written "$24".
void AppendTextField(std::string& out, std::string_view text);
// Numbers by the line's scanf forms; false when the field does not begin with one.
bool ReadDoubleField(std::string_view field, double& value);
bool ReadLongField(std::string_view field, int64_t& value);
bool ReadUnsignedField(std::string_view field, uint64_t& value);
// A 64-bit number held within the 32-bit range.
inline int32_t ClampToInt32(int64_t value)
{
    return value < INT32_MIN ? INT32_MIN : value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
}
uint32_t ClampToUint32(uint64_t value);

// A name, label or unit of a relay's record reply: "$XX" escapes become their bytes, the device's
// 7-bit character set becomes UTF-8 when `convert`, and the text is cut to `limit` characters.
std::string DeviceChannelText(std::string_view word, bool convert, std::size_t limit);
