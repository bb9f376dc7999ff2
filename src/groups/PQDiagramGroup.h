#pragma once
// The P-Q diagram group (type 10): the ordinary item rows and below them a diagram of items 1 to
// 9: the circle of the base value (item 1), the two power axes, the operating point (items 3 and
// 4) as an arrow, the limit of item 2, the hatched limit areas of items 6 and 7 and the purple
// region bounded by items 8 and 9. The profile value "PQDiagram" (Settings, default 1) chooses
// the orientation. Values are whole numbers: a fraction is dropped. A part whose items are
// missing, or that would divide by a base value of 0, is left out.

#include "model/GroupType.h"
#include "model/GroupTypeRegistry.h"
#include "model/ParamGroup.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class CPQDiagramGroup : public CParamGroup {
public:
    static constexpr int32_t kGroupType = kGroupTypePQDiagram;
    static constexpr platform::Point kOrigin{180, 405};
    static constexpr int kScale = 120;
    static constexpr int kPageHeight = 600;

    CPQDiagramGroup();

    bool Draw(PageContext& page) override;
    void DrawDiagram(PageContext& page);

    // The whole number at the start of a value text, with its sign.
    static int32_t WholeValue(std::u16string_view text);
    // The head of the operating point's arrow for the point `p`: its two ends.
    static std::pair<platform::Point, platform::Point> ArrowHead(platform::Point p);

private:
    // Item k's value, when the item exists.
    std::optional<int32_t> Value(int k) const;
    // Item k's text "label=value unit", cut to `most` characters when given.
    std::string ItemText(int k, std::size_t most = std::string::npos) const;
    std::string Label(int k) const;
};

void RegisterPQDiagramGroup(CGroupTypeRegistry& registry = CGroupTypeRegistry::Instance());
