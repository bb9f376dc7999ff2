/*
 * Builds a mapping group in memory from given lines and reads the lines back as UTF-8, so that a
 * test can compare the mapping as text before and after an edit. The order of the items matters,
 * because the group finds the mapping by its index and the list number in a "D=" counts the items
 * from the first signal list. The standard mapping refers to codes of these lists, so a change to
 * a list also changes the texts and codes the tests expect.
 */
#pragma once
// A small IEC-103 mapping group as the relay describes it: a first item, the mapping, the command
// item and three signal lists (DIGITAL, ANALOG INTEGER, ANALOG FLOAT).

#include "../model/PageFixtures.h"

#include "common/Utf8.h"
#include "groups/Iec103Group.h"

#include <memory>
#include <string>
#include <vector>

// The first line is the heading and the codes start at 1. The flags differ on purpose: GEC, --C
// and GE- let a dialog gain or lose a flag when the signal changes.
inline const std::vector<std::string>& Iec103DigitalList()
{
    static const std::vector<std::string> lines = {"DIGITAL", "1: E=GEC D=Trip L1", "2: E=GEC D=Breaker open",
                                                   "3: E=--C D=Remote command", "4: E=GE- D=Start I>"};
    return lines;
}

inline std::unique_ptr<CIec103Group> MakeIec103Group(const std::vector<std::string>& mapping)
{
    auto group = std::make_unique<CIec103Group>();
    group->SetName("Iec103Map");
    group->SetDescription("IEC 60870-5-103 mapping");
    AddRow(*group, "I103Version", "Mapping version", "1");
    AddRow(*group, "I103Map", "IEC-103 mapping", ValueLines(mapping));
    AddRow(*group, "I103Cmd", "IEC-103 mapping command", "-");
    AddRow(*group, "I103Digital", "Digital signals", ValueLines(Iec103DigitalList()));
    // This is list 1 of a reference, and its codes start at 0, so D=1/0 is IL1.
    AddRow(*group, "I103Integer", "Analog integer signals",
           ValueLines({"ANALOG INTEGER", "0: D=IL1", "1: D=IL2", "2: D=IL3", "3: D=Io", "4: D=U12"}));
    AddRow(*group, "I103Float", "Analog float signals", ValueLines({"ANALOG FLOAT", "0: D=Frequency", "1: D=Power factor"}));
    return group;
}

// The empty first line makes a line's index equal to its number. Digital lines come before analog
// ones, and the analog numbers are unpadded, which shows whether an operation rewrote them.
inline const std::vector<std::string>& Iec103Mapping()
{
    static const std::vector<std::string> lines = {"",
                                                   "001: F=160 I=016 T=D E=GE- D=0/1",
                                                   "002: F=160 I=017 T=D E=GEC D=0/2",
                                                   "003: F=160 I=018 T=D E=--C D=0/3",
                                                   "4: F=160 I=144 T=A ASDU=3.1 D=1/0",
                                                   "5: F=160 I=145 T=A ASDU=3.3 D=1/1,2,255,3",
                                                   "6: F=160 I=146 T=A ASDU=4 D=2/0"};
    return lines;
}

// The mapping's lines as the group holds them now.
inline std::vector<std::string> MappingLines(const CIec103Group& group)
{
    // The result keeps the empty first line, so its indexes match those of the mapping.
    CTextLines lines = group.GetParam(CIec103Group::kMappingItem)->GetValueList();
    std::vector<std::string> out;
    for (int i = 0; i < lines.CountLines(); ++i)
        out.push_back(Utf16ToUtf8(lines.GetLine(i)));
    return out;
}
