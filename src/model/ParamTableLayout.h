#pragma once
// The table of marker 38: the items up to the end marker 255 laid out in columns, each item's
// elements one cell below the other, under the descriptions of the items that open the columns.
// A first column of switches may decide which rows are shown. A click on a cell opens the view's
// in-place editor on it; the editing goes on down the column.

#include "model/ParamDisplayItem.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

class CParamTableLayout : public CParamDisplayItem {
public:
    static constexpr int kMaxColumns = 20;
    static constexpr int kMaxRows = 180;

    bool Build(const std::vector<std::unique_ptr<CParameter>>& items, int& index) override;
    int Draw(platform::CCanvas& dc, int scrollX, int scrollY, int row, int& width, const platform::Font& font,
             const platform::Pen& pen, const platform::Brush& brush, bool printing) override;
    bool OnClick(int x, int y) override;
    bool NextEditableCell() override;
    int GetParamCount() const override { return m_built ? m_covered : 0; }
    void ExportText(std::string& out) const override;
    void ForgetItems(const std::vector<const CParameter*>& items) override;

    // Opens the editor on the cell of model row `row` in `column`; false when there is no such
    // cell or no view to edit in.
    bool EditCell(int row, int column);
    // The larger of 470 and the columns' widths, for a table of 1 to 19 columns and 1 to 179 rows.
    int GetTableWidth() const;
    int GetColumnCount() const { return m_columnCount; }
    int GetRowCount() const { return m_rowCount; }
    const std::string& GetHeader(int column) const { return m_headers.at(static_cast<std::size_t>(column)); }
    int GetColumnWidth(int column) const { return m_widths.at(static_cast<std::size_t>(column)); }
    // The cell being edited: its column and row.
    std::optional<std::pair<int, int>> GetEditingCell() const { return m_editing; }
    // The text padded with blanks to the column's export width.
    std::string PadCellText(std::string_view text, int column) const;

private:
    struct Cell {
        CParameter* item = nullptr;
        int element = 0;
    };
    const Cell* CellAt(int column, int row) const;
    void Clear();
    bool HasEnableColumn() const;
    int FirstDrawnColumn() const { return m_enableColumn ? 1 : 0; }
    bool IsRowShown(int row) const;
    bool IsRowActive(int row) const;
    int ShownRowsBefore(int row) const;
    std::string CellText(const Cell& cell) const;

    std::array<std::array<Cell, kMaxRows>, kMaxColumns> m_cells{};
    std::array<std::string, kMaxColumns> m_headers;
    std::array<int, kMaxColumns> m_widths{};
    int m_columnCount = 0;
    int m_rowCount = 0;
    int m_covered = 0;
    bool m_built = false;
    int m_firstRowY = 0;
    bool m_enableColumn = false;
    int m_scrollX = 0;
    int m_scrollY = 0;
    std::optional<std::pair<int, int>> m_editing;
};
