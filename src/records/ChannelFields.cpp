#include "records/ChannelFields.h"

#include <algorithm>
#include <cstdio>
#include <limits>

bool ReadTextField(std::string_view field, std::size_t limit, std::string& out)
{
    if (field.size() > limit)
        return false;
    out = field;
    return true;
}

bool ReadDoubleField(std::string_view field, double& value)
{
    return std::sscanf(std::string(field).c_str(), "%lG", &value) == 1;
}

bool ReadLongField(std::string_view field, int64_t& value)
{
    long v = 0;
    if (std::sscanf(std::string(field).c_str(), "%18ld", &v) != 1)
        return false;
    value = v;
    return true;
}

bool ReadUnsignedField(std::string_view field, uint64_t& value)
{
    unsigned long v = 0;
    if (std::sscanf(std::string(field).c_str(), "%18lu", &v) != 1)
        return false;
    value = v;
    return true;
}

int32_t ClampToInt32(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

uint32_t ClampToUint32(uint64_t value)
{
    return static_cast<uint32_t>(std::min<uint64_t>(value, std::numeric_limits<uint32_t>::max()));
}
