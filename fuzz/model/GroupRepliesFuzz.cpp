// Fuzzes what a group makes of a relay's replies: the VALUE lines of its description, an item
// table and a bulk value reply, one after the other on the same group. The input is the three
// texts separated by NUL bytes.

#include "../FuzzSupport.h"

#include "model/ParamGroup.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void CheckItems(const CParamGroup& group)
{
    for (const auto& item : group.Items()) {
        Check(item->GetName().size() <= CParamValue::kMaxNameBytes);
        Check(item->GetDescription().size() <= CParamFormat::kMaxDescriptionBytes);
        Check(item->GetElementCount() >= 0 && item->GetElementCount() <= CParamFormat::kMaxElements);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    CParamGroup group;
    group.SetName("Grp");
    const int info = group.ApplyInfoValue(nullptr, NextPart(input), (size & 1) != 0);
    Check(info == 0 || info == 1);
    CheckItems(group);
    const int table = group.ApplyItemTable(nullptr, nullptr, NextPart(input), (size & 2) != 0);
    Check(table == 0 || table == 1);
    CheckItems(group);
    group.MergeBulkValues(nullptr, nullptr, NextPart(input), (size & 4) != 0 ? CParamGroup::kPollMask : 0);
    CheckItems(group);
    group.FoldIndexedItems();
    group.ReapplyAttributes(nullptr);
    for (const auto& item : group.Items())
        group.GetItemSection(item->GetName());
    return 0;
}
