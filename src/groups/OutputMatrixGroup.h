#pragma once
// The output matrix: which internal signals (the connection rows, items named "OMC_...") drive
// which outputs (relays, LEDs, further relay and virtual-output groups) and whether they latch.
// A group of type 4 owns the data: the masks of the outputs in use (item 1), the output list
// (item 2, the first sub-group, in runs of kinds separated by items named "1"), a second list of
// columns (item 3, the second sub-group) and the rows. Groups of types 5 and 16 are further pages
// over the same rows and work through the device's type-4 group.
//
// The whole matrix comes in one reply ("g OutputMatrix[1]", one line per item with back
// references) when the relay takes "sm"; otherwise, and whenever that reply cannot be used, the
// items are read one by one.

#include "groups/MatrixOutputKind.h"

#include "groups/MatrixClick.h"

#include "model/GroupType.h"
#include "model/GroupTypeRegistry.h"
#include "model/ParamGroup.h"
#include "model/SubGroup.h"

#include <cstdint>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class COutputMatrixGroup : public CParamGroup {
public:
    static constexpr int32_t kMatrixType = kGroupTypeOutputMatrix;
    static constexpr int32_t kBitsPageType = kGroupTypeMatrixSecondPage;
    static constexpr int32_t kSixteenPageType = kGroupTypeMatrixThirdPage;
    // The only group name whose matrix comes in one reply, and the item that carries it.
    static constexpr std::string_view kBulkGroupName = "OutputMatrix";
    static constexpr std::string_view kBulkItemName = "OutputMatrix[1]";
    static constexpr std::string_view kRowPrefix = "OMC_";
    static constexpr std::string_view kBlockStagesItem = "BlockStages";
    // The bulk reply: a buffer of 40000 bytes read up to 39992, lines taken while they start
    // before 39984; fewer than 10 lines are not a matrix.
    static constexpr std::size_t kBulkBufferSize = 40000;
    static constexpr std::size_t kBulkReadLimit = 39992;
    static constexpr std::size_t kBulkLineStartLimit = 39984;
    static constexpr int kBulkMinimumLines = 10;
    static constexpr int kBulkMaxValues = 20;
    static constexpr std::size_t kLongestBulkText = 219;
    // The active-signal list is read into 2048 bytes (limit 2046).
    static constexpr std::size_t kActiveReplySize = 2048;
    static constexpr int kMaxRows = 500;
    // Descriptions are read with these flags (readable, ordinary, not fault log, not event).
    static constexpr uint32_t kDescribeMask = 277;
    // The item positions of the type-4 group.
    static constexpr int kMaskItem = 1;
    static constexpr int kOutputListItem = 2;
    static constexpr int kColumnListItem = 3;
    // The output list's kind separator.
    static constexpr std::string_view kKindSeparator = "1";
    // A section code that leaves an item off the matrix pages.
    static constexpr int32_t kHiddenSection = 17;

    COutputMatrixGroup();

    // --- Reading ------------------------------------------------------------------------------
    // The whole matrix in one reply: 1 when it was applied, else 0. With `readDescriptions` the
    // rows take the first row's description as template; with `onlyIfUnchanged` nothing is
    // applied once the group holds unsaved edits.
    int ReadOutputMatrix(CComPort* port, CProgressLogDlg* progress, bool readDescriptions, bool onlyIfUnchanged);
    // The same for a reply already read; `port` (or none) is used only to describe the template.
    int ApplyOutputMatrix(CComPort* port, CProgressLogDlg* progress, std::string_view reply, bool readDescriptions,
                          bool onlyIfUnchanged);
    bool ReadParamInfos(CComPort* port, CProgressLogDlg* progress) override;
    // Mask 199 (the worker's poll): the active signals, never waiting for the port. Otherwise the
    // caller holds the port: the bulk read or the base refresh, "BlockStages" and the second list.
    int Refresh(CComPort* port, CProgressLogDlg* progress, bool descriptionsInstead, uint32_t mask) override;
    int ReadBlockStages(CComPort* port, CProgressLogDlg* progress);
    // The rows named by the device's active-signal item (the one after marker 40) get their
    // active flag; all lose it first, and without a port, an item or a reply none keeps it.
    void ReadActiveSignals(CComPort* port, CProgressLogDlg* progress);
    // An in-use output is active when an active row is connected to it.
    void UpdateActiveOutputs();
    void ClearActiveFlags();

    // Rows the last bulk read did not apply (their line was unusable or named no item); they are
    // read one by one. Empty after an item-by-item read.
    const std::vector<CParameter*>& RowsMissedByBulk() const { return m_missedRows; }
    // The unknown names of the last bulk read, reported once.
    const std::vector<std::string>& UnknownNames() const { return m_unknownNames; }

    // --- Rows, kinds and sub-groups ---------------------------------------------------------
    // The position of the first item named "OMC_...", or -1.
    int FindFirstConnection() const;
    // A type-4 group has its connection rows after the masks and the output list. One that has
    // not is no matrix: it is read, drawn and printed as a plain group of its items. The pages of
    // types 5 and 16 hold no items and always have it.
    bool HasMatrixShape() const;
    // The device's type-4 group (this one for type 4); none when the device has none.
    COutputMatrixGroup* MatrixGroup();
    CSubGroup* GetOutputList() const { return m_outputs.get(); }
    CSubGroup* GetColumnList() const { return m_columns.get(); }
    // Gives the group its sub-groups (a document, the old archive, a test); kinds are assigned
    // to the output list.
    void SetOutputList(std::unique_ptr<CSubGroup> outputs);
    void SetColumnList(std::unique_ptr<CSubGroup> columns);
    // Each output takes its kind name, its index in the kind and its in-use flag from the masks.
    void AssignOutputKinds();
    // The mask of outputs in use of a kind.
    int32_t KindMask(int kind) const;

    // The visible rows of a page of that type (4, 5, 16), with the filter: only rows with a
    // connection on that page. At most kMaxRows.
    const std::vector<CParameter*>& BuildRows(const CDevice* device, bool filter, int32_t pageType);
    const std::vector<CParameter*>& VisibleRows() const { return m_rows; }
    // Printing: the filtered rows of the page go onto sheets of kPrintRowsPerSheet rows, each
    // with the column heads (and on the type-4 page the legend). Sets the view's page extent to
    // one sheet (its rows x 23 + 140 high) and gives the number of sheets.
    static constexpr int kPrintRowsPerSheet = 45;
    int GetPrintPageCount(PageViewState& view);
    int GetPageCount() const override;

    // --- The pages (OutputMatrixDraw.cpp, OutputMatrixPages.cpp) ------------------------------
    // Sets the page kind to the group's type and draws the page through the type-4 group.
    bool Draw(PageContext& page) override;
    // On the type-4 group: the page of that type for the page's own group `pageGroup`.
    void DrawMatrix(PageContext& page, int32_t pageType, COutputMatrixGroup& pageGroup);
    // The number of set bits in the low 16 bits.
    static int CountBits(int32_t mask);
    // Per column of the page the rows whose bit is set, into the columns' counters.
    void CountColumnConnections(int32_t pageType, COutputMatrixGroup& pageGroup);
    // The stored column x of the last drawing, by slot (none: not drawn).
    const std::vector<std::optional<int32_t>>& ColumnPositions() const { return m_columnX; }
    // The row item of the last drawing at that position of the visible rows, and its centre y.
    int GetLastDrawnRow() const { return m_lastDrawnRow; }

    // --- Clicks on the pages (OutputMatrixClick.cpp) -------------------------------------------
    // A left-button release at a page point (window point plus scroll) on this group's page,
    // which must have been drawn: the cell changes by the rules of its page type. The view then
    // marks the document modified when `changed` and redraws.
    MatrixClick OnMatrixClick(platform::Point point);

    // The frame's Clear Matrix Connections: every writable row loses its connected and latched
    // bits of every kind it holds and is marked changed. The number of rows cleared.
    int ClearMatrixConnections();

    // --- Services of the logic editor, on the type-4 group -----------------------------------
    int GetConnectionWordBits();
    int FindRowsWithBits(std::vector<CParameter*>& rows, int element, uint32_t mask);
    int SetBitsInRows(const std::vector<CParameter*>& rows, int element, uint32_t mask);
    int ClearBitsInRows(const std::vector<CParameter*>& rows, int element, uint32_t mask);
    bool ListOutputs(std::vector<CParameter*>& outputs, bool namedOnly);
    void SetRowConnections(CParameter& row, const std::vector<CParameter*>& chosen);
    void GetRowConnections(const CParameter& row, std::vector<CParameter*>& outputs);
    CParameter* FindRowByName(std::string_view name);

    // --- Documents and the old archive ---------------------------------------------------------
    bool SaveToDocument(CSettingsTextFile& file) override;
    // The group's records, then up to two sub-group records; false for a third.
    bool LoadFromDocument(CSettingsTextFile& file) override;
    void LoadLayout(CArchiveReader& archive) override;
    void LoadFromArchive(CArchiveReader& archive) { LoadLayout(archive); }

private:
    // The device's type-4 group without keeping it.
    const COutputMatrixGroup* FindMatrixGroup() const;
    std::vector<CParameter*> CollectRows(const CDevice* device, bool filter, int32_t pageType) const;
    // Drawing, one page type each, on the type-4 group.
    struct PageLayout;
    void DrawOutputMatrix(PageContext& page, PageLayout& layout);
    void DrawWideMatrix(PageContext& page, PageLayout& layout, COutputMatrixGroup& pageGroup);
    void DrawFiveColumnMatrix(PageContext& page, PageLayout& layout, COutputMatrixGroup& pageGroup);
    void DrawLegend(PageContext& page, const PageLayout& layout);
    void DrawRows(PageContext& page, PageLayout& layout, const std::function<void(CParameter&, int32_t)>& cells);
    void DrawColumnHead(PageContext& page, const PageLayout& layout, int32_t x, std::string_view text, bool highlight);
    void DrawOutputCells(PageContext& page, const PageLayout& layout, CParameter& row, int32_t y);
    // The legend's two texts, looked up once.
    const std::array<std::string, 2>& LegendTexts();
    // The columns of the type-5 and type-16 pages and their bits.
    std::vector<CParameter*> PageColumns(int32_t pageType, COutputMatrixGroup& pageGroup) const;
    static bool PageBit(const CParameter& row, int32_t pageType, int column, bool device);
    // The clicks, one page type each.
    MatrixClick ClickOutputMatrix(platform::Point point);
    MatrixClick ClickPageBits(platform::Point point, int32_t pageType, COutputMatrixGroup& pageGroup);
    void RebuildLogicModel();

    // The connection rows from the first one on, markers left out.
    std::vector<CParameter*> ConnectionRows() const;
    bool IsConnectionRow(const CParameter& item) const;
    // One line of the bulk reply, at `line` (its number from 0).
    struct BulkRead;
    enum class LineResult { Applied, Skipped, BadFormat };
    LineResult ApplyBulkLine(std::string_view text, int line, BulkRead& read);
    CParameter* FindBulkItem(std::string_view field, int line, BulkRead& read);
    void ReportUnknownNames(const BulkRead& read);
    // A reference resolved for a text or the values: none when it names no item, or (`stale`)
    // a row that this read did not apply.
    CParameter* ResolveFromRead(std::string_view text, std::string& digits, int line, const BulkRead& read,
                                bool& stale) const;
    // The sub-group of item `position`: its item table, else its value lines.
    // None when the relay refused one of its item names: the item is no list of the relay's items.
    std::unique_ptr<CSubGroup> MakeSubGroup(int position, CComPort* port, CProgressLogDlg* progress);
    void ReportShapeProblem(CProgressLogDlg* progress, std::string_view english, std::string_view finnish) const;
    // Reads (with descriptions) the rows the bulk read missed; false when the port stopped.
    bool ReadMissedRows(CComPort* port, CProgressLogDlg* progress, bool descriptions);
    void RenameColumns(CComPort* port, CProgressLogDlg* progress);
    void ReplaceSubGroup(std::unique_ptr<CSubGroup>& slot, std::unique_ptr<CSubGroup> made);
    bool RowPassesFilter(const CParameter& row, int32_t pageType) const;
    // Sets or clears bits of one element of one row; true when it changed.
    static bool ChangeBits(CParameter& row, int element, uint32_t mask, bool set);
    void WriteRowMasks(CParameter& row, const std::array<int32_t, kMatrixKindCount>& masks);
    static void MarkChanged(CParameter& row);

    std::unique_ptr<CSubGroup> m_outputs;
    std::unique_ptr<CSubGroup> m_columns;
    std::vector<CParameter*> m_rows;
    std::vector<CParameter*> m_missedRows;
    std::vector<std::string> m_unknownNames;
    std::vector<std::optional<int32_t>> m_columnX;
    int m_lastDrawnRow = -1;
    int32_t m_lastDrawnY = 0;
    int32_t m_headTop = 0; // the scroll y of the last drawing, where column heads begin
    std::optional<std::array<std::string, 2>> m_legend;
};

// The output matrix's class, under its types 4, 5 and 16 and its name, in the group-type registry,
// and the matrix grid as the display item of marker 33.
void RegisterOutputMatrixGroup(CGroupTypeRegistry& registry = CGroupTypeRegistry::Instance());
