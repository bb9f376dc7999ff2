// CParamGroup: the painters of the items that ask for more than a row of their own (table
// blocks, text lists, level bars, column blocks, phasor and characteristic diagrams, bar charts)
// and the basic measurement list beside the page. Until each painter draws its own picture, its
// item is shown as an ordinary row, so that its description and values are on the page.

#include "model/ParamGroup.h"

int CParamGroup::DrawTableBlock(PageContext& page, int row, int& index, int& width)
{
    return DrawOrdinaryRow(page, row, index, width);
}

int CParamGroup::DrawTextList(PageContext& page, int row, int index, int& width)
{
    return DrawOrdinaryRow(page, row, index, width);
}

int CParamGroup::DrawLevelBars(PageContext& page, int row, int index, int& width)
{
    return DrawOrdinaryRow(page, row, index, width);
}

int CParamGroup::DrawColumnBlock(PageContext& page, int row, int index, int& width)
{
    return DrawOrdinaryRow(page, row, index, width);
}

int CParamGroup::DrawPhasorDiagram(PageContext& page, int row, int index, int& width)
{
    return DrawOrdinaryRow(page, row, index, width);
}

int CParamGroup::DrawCharacteristic(PageContext& page, int row, int index, int& width, int /*slopes*/)
{
    return DrawOrdinaryRow(page, row, index, width);
}

void CParamGroup::DrawBarChart(PageContext& page, int row, int index, const CParameter* /*labels*/)
{
    int width = 470;
    DrawOrdinaryRow(page, row, index, width);
}

void CParamGroup::DrawHarmonicsChart(PageContext& page, int row, int index)
{
    int width = 470;
    DrawOrdinaryRow(page, row, index, width);
}

bool CParamGroup::DrawBasicMeasurements(PageContext& /*page*/, int /*x*/, int /*y*/)
{
    return false;
}

void CParamGroup::CreateDisplayItems() {}
