// Fuzzes the parser of a relay's answer to "? <name>": whatever the relay sends, the record keeps
// within the widths of its fields.

#include "../FuzzCheck.h"
#include "comm/ComPort.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CComPort port;
    ItemDescription record;
    const std::string_view reply(reinterpret_cast<const char*>(data), size);
    if (port.ParseItemDescription("Item", reply, record, nullptr)) {
        Check(!record.range.empty() && record.range.size() <= ItemDescription::kRangeWidth);
        Check(record.length >= 0 && record.length <= ItemDescription::kLongestLength);
        Check(record.description.size() <= ItemDescription::kDescriptionWidth);
        Check(record.unit.size() <= ItemDescription::kUnitWidth);
        Check(record.label.size() <= ItemDescription::kLabelWidth);
        Check(record.access.size() <= ItemDescription::kAccessWidth);
    }
    return 0;
}
