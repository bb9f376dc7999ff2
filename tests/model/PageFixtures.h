#pragma once
// Small groups for the page drawing tests: items made as a relay would describe them, and a
// recorded drawing of a group's page.

#include "model/ParamGroup.h"
#include "platform/RecordingCanvas.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// An item with a value of UTF-8 lines (one element per line) that agrees with the device,
// writable at the current level unless said otherwise; a unit sets the unit flag.
inline CParameter& AddRow(CParamGroup& group, std::string_view name, std::string_view description,
                          std::string_view value, std::string_view unit = {}, uint32_t flags = 0,
                          bool writable = true)
{
    CParameter& item = *group.AddTextItem(name, description, value, flags | (unit.empty() ? 0u : uint32_t{kTypeHasUnit}));
    item.SetUnit(unit);
    item.GetDeviceValueList().Assign(item.GetValueList());
    if (writable)
        item.SetWriteFlags(kWriteWritable);
    return item;
}

// Element texts as one value: CR LF between them.
inline std::string ValueLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i)
        text += (i == 0 ? "" : "\r\n") + lines[i];
    return text;
}

// Whether a recorded drawing holds that whole call.
inline bool HasCall(const std::string& calls, const std::string& line)
{
    return calls.find(line + "\n") != std::string::npos;
}

inline std::unique_ptr<CParamGroup> MakeGroup(std::string_view name, std::string_view title)
{
    auto group = std::make_unique<CParamGroup>();
    group->SetName(name);
    group->SetDescription(title);
    return group;
}

// The calls of one drawing of the group with the view state given.
inline std::string RecordPage(CParamGroup& group, PageViewState& view)
{
    platform::CRecordingCanvas dc;
    PageContext page{dc, view};
    group.Draw(page);
    return dc.Text();
}

inline std::string RecordPage(CParamGroup& group)
{
    PageViewState view;
    return RecordPage(group, view);
}
