// CParamGroup: the row tables of the last page drawing and the hit test that maps a page point
// back to the item and the value cell drawn there.

#include "model/ParamGroup.h"

#include "model/PageRow.h"

#include <algorithm>

void CParamGroup::ClearRowTables()
{
    // One row per item, so that the items past the first kRowCount of a large group are found
    // as well; never fewer than kRowCount, which the special pages index by their own rows.
    const std::size_t rows = std::max<std::size_t>(kRowCount, m_items.size());
    m_rowTops.assign(rows, 0);
    m_cellEdges.assign(rows, std::array<int32_t, kCellsPerRow>{});
}

int32_t CParamGroup::GetRowTop(int row) const
{
    if (row < 0 || row >= GetRowTableSize())
        return 0;
    return m_rowTops[static_cast<std::size_t>(row)];
}

void CParamGroup::SetRowTop(int row, int32_t y)
{
    if (row >= 0 && row < GetRowTableSize())
        m_rowTops[static_cast<std::size_t>(row)] = y;
}

int32_t CParamGroup::GetCellEdge(int row, int cell) const
{
    if (row < 0 || row >= GetRowTableSize() || cell < 0 || cell >= kCellsPerRow)
        return 0;
    return m_cellEdges[static_cast<std::size_t>(row)][static_cast<std::size_t>(cell)];
}

void CParamGroup::SetCellEdge(int row, int cell, int32_t x)
{
    if (row >= 0 && row < GetRowTableSize() && cell >= 0 && cell < kCellsPerRow)
        m_cellEdges[static_cast<std::size_t>(row)][static_cast<std::size_t>(cell)] = x;
}

CParameter* CParamGroup::ParamFromPoint(int x, int y, int& element) const
{
    for (int j = 0; j < GetRowTableSize(); ++j) {
        const int32_t top = GetRowTop(j);
        CParameter* item = GetParam(j);
        if (!(top < y && y < top + kPageRowHeight) || item == nullptr)
            continue;
        // The cells of a row end where the table has no more of them.
        const int cells = std::min<int>(item->GetElementCount(), kCellsPerRow);
        int k = 0;
        while (GetCellEdge(j, k) < x && k < cells - 1)
            ++k;
        if (x < GetCellEdge(j, k)) {
            element = k;
            return item;
        }
    }
    return nullptr;
}
