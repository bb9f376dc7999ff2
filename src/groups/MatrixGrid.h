#pragma once
// The bit-matrix picture of marker 33 inside an ordinary group page: columns are items that each
// address one bit of a row item (their element 1 the element index, element 2 the bit number),
// rows are the items after marker 37, or the output matrix's connection rows after marker 39.
// A click toggles the addressed bit of the row under it.

#include "model/ParamDisplayItem.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

class CDevice;

class CMatrixGrid : public CParamDisplayItem {
public:
    static constexpr int kMaxColumns = 256;
    static constexpr int kMaxRows = 1024;
    // The write test a row must pass before a click changes it.
    static constexpr uint32_t kClickWriteMask = 33;

    // `device` gives the "Show only used matrix signals" option and the output matrix's rows.
    explicit CMatrixGrid(const CDevice* device = nullptr) : m_device(device) {}

    // The next build leaves out rows without a set or changed bit, as the printed page does.
    void SetPrinting(bool on) { m_printing = on; }

    bool Build(const std::vector<std::unique_ptr<CParameter>>& items, int& index) override;
    int Draw(platform::CCanvas& dc, int scrollX, int scrollY, int row, int& width, const platform::Font& font,
             const platform::Pen& pen, const platform::Brush& brush, bool printing) override;
    bool OnClick(int x, int y) override;
    void ForgetItems(const std::vector<const CParameter*>& items) override;

    // The items from `from` up to the next marker other than 1.
    static int CountColumnItems(const std::vector<std::unique_ptr<CParameter>>& items, int from);
    // The row or column at a page point of the last drawing, or none.
    std::optional<int> RowFromPoint(int y) const;
    std::optional<int> ColumnFromPoint(int x) const;
    // Per column: 1 when the bit is set, plus 2 when it differs from the device (0 for a column
    // whose address is invalid or that has no description).
    std::vector<int> GetRowBitStates(const CParameter& row);
    // The message box of an invalid address.
    static std::string BitErrorText(const CParameter& row, const CParameter& column);
    void ReportBitError(const CParameter& row, const CParameter& column) const;

    const std::vector<CParameter*>& Columns() const { return m_columns; }
    const std::vector<CParameter*>& Rows() const { return m_rows; }

private:
    struct Address {
        int element = 0;
        int bit = 0;
    };
    // The column's address in that row, or none when invalid.
    static std::optional<Address> AddressIn(const CParameter& row, const CParameter& column);
    bool Compact() const;
    bool RowHasBits(const CParameter& row);
    void AddMatrixRows();
    // An invalid address met while building or drawing: reported once for each row and column.
    void NoteBitError(const CParameter& row, const CParameter& column);
    void DrawFrame(platform::CCanvas& dc, int top, int right, int rowsUsed, const platform::Brush& brush);
    void DrawRowBits(platform::CCanvas& dc, const CParameter& row, int y, const platform::Pen& pen);

    const CDevice* m_device = nullptr;
    bool m_printing = false;
    std::vector<CParameter*> m_columns;
    std::vector<CParameter*> m_rows;
    std::set<std::string> m_reported;
    int m_firstRowY = 0;
    int m_firstColumnX = 0;
    bool m_drawn = false;
};
