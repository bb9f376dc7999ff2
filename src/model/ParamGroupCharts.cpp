// CParamGroup: the charts of the page, each described by its item: the labelled and the
// harmonics bar charts, the phasor diagram and the characteristic diagram; and the basic
// measurement list beside the page.

#include "model/ParamGroup.h"

#include "model/BarChart.h"
#include "model/BasicMeanList.h"
#include "model/CharacteristicDiagram.h"
#include "model/Device.h"
#include "model/PageRow.h"
#include "model/PhasorDiagram.h"

#include <string>
#include <vector>

namespace {

constexpr int kChartHeight = 200;
// A labelled chart without a following item counts in 10 ms steps.
constexpr int kDefaultLabels = 16;
constexpr std::size_t kMaxChoiceLabels = 20;
constexpr std::size_t kChoiceRoom = 512;

std::vector<std::string> BarLabels(const CParameter* labels)
{
    std::vector<std::string> texts;
    if (labels != nullptr) {
        texts = labels->CopyEnumChoices(0xFFFFFFFF, kChoiceRoom);
        if (texts.size() > kMaxChoiceLabels)
            texts.resize(kMaxChoiceLabels);
        return texts;
    }
    for (int k = 0; k < kDefaultLabels; ++k)
        texts.push_back(std::to_string(10 * k) + "ms");
    return texts;
}

} // namespace

int CParamGroup::DrawPhasorDiagram(PageContext& page, int row, int index, int& width)
{
    const std::u16string text = m_items[static_cast<std::size_t>(index)]->GetValue(0);
    return CPhasorDiagram(text).Draw(page.dc, row, width, page.Printing());
}

int CParamGroup::DrawCharacteristic(PageContext& page, int row, int index, int& width, int slopes)
{
    const std::u16string text = m_items[static_cast<std::size_t>(index)]->GetValue(0);
    if (text.empty())
        return 0;
    return CCharacteristicDiagram(text, slopes == 2).Draw(page.dc, row, width, page.Printing());
}

void CParamGroup::DrawBarChart(PageContext& page, int row, int index, const CParameter* labels)
{
    const CParameter& item = *m_items[static_cast<std::size_t>(index)];
    const std::vector<std::string> texts = BarLabels(labels);
    CBarChart chart;
    if (!chart.Load(item, 0, item.GetDescription(), item.GetUnit(), &texts))
        return;
    const int y = PageRowTop(row);
    chart.Draw(page.dc, {10, y, item.GetElementCount() * 50 + 10, y + kChartHeight}, page.Printing());
}

void CParamGroup::DrawHarmonicsChart(PageContext& page, int row, int index)
{
    const CParameter& item = *m_items[static_cast<std::size_t>(index)];
    const bool wide = item.GetLength() == 128;
    // Harmonics 2 to 15, or all bars by number on the wide chart.
    std::vector<std::string> texts;
    for (int k = 2; k <= 15; ++k)
        texts.push_back(std::to_string(k));
    CBarChart chart;
    if (!chart.Load(item, 2, item.GetDescription(), "%", wide ? nullptr : &texts))
        return;
    const int y = PageRowTop(row);
    chart.Draw(page.dc, {10, y, wide ? 1880 : 470, y + kChartHeight}, page.Printing());
}

bool CParamGroup::DrawBasicMeasurements(PageContext& page, int x, int y)
{
    CDevice* device = GetDevice();
    return device != nullptr && device->GetBasicMeanList().Draw(page.dc, x, y);
}
