// The groups that "Show Output Matrix" and "Show phasor diagram" bring up.

#include "../model/PageFixtures.h"

#include "app/view/GroupShortcuts.h"
#include "model/Device.h"

#include <gtest/gtest.h>

TEST(GroupShortcuts, MatchingGroupsFromGroupOneInListOrder)
{
    CDevice device;
    const std::pair<const char*, const char16_t*> groups[] = {
        {"ZC_DiagBuff", u"4"},  // group 0 is never brought up
        {"Matrix", u"4"},     {"Prot", u"0"},        {"ZC_DiagBuf", u"1"},
        {"Matrix2", u"4"},    {"ZC_DiagBuffL1", u"0"}, {"ZC_DiagBuff", u"14"},
    };
    for (const auto& [name, type] : groups)
        device.AddGroup(MakeGroup(name, name))->SetValue(0, type);
    auto names = [](const std::vector<CParamGroup*>& found) {
        std::vector<std::string> out;
        for (const CParamGroup* g : found)
            out.push_back(g->GetName());
        return out;
    };
    // The last one is the one left current.
    EXPECT_EQ(names(CGroupShortcuts::OutputMatrixGroups(device)), (std::vector<std::string>{"Matrix", "Matrix2"}));
    EXPECT_EQ(names(CGroupShortcuts::PhasorGroups(device)),
              (std::vector<std::string>{"ZC_DiagBuffL1", "ZC_DiagBuff"}));
    EXPECT_TRUE(CGroupShortcuts::IsEnabled(false, true));
    EXPECT_FALSE(CGroupShortcuts::IsEnabled(true, true));
    EXPECT_FALSE(CGroupShortcuts::IsEnabled(false, false));
}
