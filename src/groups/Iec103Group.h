#pragma once
// The IEC-103 mapping of a relay (group type 31). Item 1 holds one line per 103 point, digital
// lines first (Iec103MappingLine), item 2 is the command item through which one mapping line is
// written at a time, items 3 to 10 are the signal lists ("DIGITAL", "ANALOG INTEGER" or "ANALOG
// FLOAT" on line 0, then "code: ..." lines). The page draws the mapping as two tables with a
// "New item" row each; a click opens a line in its dialog or adds a line. Reading, documents and
// the archive are the plain group's.

#include "groups/Iec103SignalEntry.h"
#include "model/GroupType.h"
#include "model/GroupTypeRegistry.h"
#include "model/ParamGroup.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CIec103Group : public CParamGroup {
public:
    static constexpr int32_t kGroupType = kGroupTypeIec103;
    static constexpr int kMappingItem = 1;
    static constexpr int kCommandItem = 2;
    static constexpr int kFirstListItem = 3;
    static constexpr int kListCount = 8;
    // A mapping line shorter than this ends the list when writing and adding.
    static constexpr std::size_t kShortestLine = 20;
    // The capacities of the signal tables (an end entry included).
    static constexpr int kDigitalDialogCapacity = 500;
    static constexpr int kAnalogTableCapacity = 200;
    static constexpr int kDefaultLineCapacity = 2;
    static constexpr std::string_view kDigitalList = "DIGITAL";
    static constexpr std::string_view kAnalogIntegerList = "ANALOG INTEGER";
    static constexpr std::string_view kAnalogFloatList = "ANALOG FLOAT";

    CIec103Group();

    int CompareSettings(CComPort* port, CProgressLogDlg* progress, uint32_t readMask, uint32_t writeMask,
                        CCompareResultGroup* result) override;
    bool WriteChanges(CComPort* port, CProgressLogDlg* progress, int mode, CChangeLog* changeLog) override;
    void DrawPage(PageContext& page) override;

    // Only the mapping is compared; a difference adds the group's title to the result.
    bool CompareWithDevice(CComPort* port, CProgressLogDlg* progress, uint32_t readMask, uint32_t writeMask,
                           CCompareResultGroup* result);
    // Writes the changed mapping lines (every line unless `mode` is 0) one at a time through the
    // command item, every line after the first analog one written too, then the "CLEAR" line.
    // Only the lines the relay took become its lines; false when one was refused or the write
    // stopped.
    bool WriteToDevice(CComPort* port, CProgressLogDlg* progress, int mode);
    void DrawBody(PageContext& page);

    // A release at a page point: adds a line in a "New item" row or opens the line's dialog.
    // True when the mapping may have changed.
    bool OnClick(int x, int y);
    bool AddAnalogItem();
    bool AddDigitalItem();
    std::string MakeDefaultLine(int number, int fun, int inf, char type) const;

    // The line of list `list` (0 to 7) whose leading number is `code`; none when not found.
    std::optional<std::u16string> FindListEntry(int list, int code) const;
    std::vector<Iec103SignalEntry> ListDigitalSignals(int capacity) const;
    std::vector<Iec103SignalEntry> ListAnalogSignals(bool floats, int capacity) const;
    // What the tables show of a signal reference (see the drawing).
    std::u16string GetDigitalSignalName(int list, int code) const;
    void AppendMeasurandName(std::u16string& out, int list, int code) const;

    int GetAnalogNewRowY() const { return m_analogNewRowY; }
    int GetDigitalNewRowY() const { return m_digitalNewRowY; }

    // The mapping's lines from the first (an empty line 0 skipped) while they are long enough,
    // with their indexes.
    struct IndexedLine {
        int index;
        std::string text;
    };
    std::vector<IndexedLine> LongLines() const;

private:
    const CParameter* ListItem(int list) const;
    std::string ListKind(int list) const;
    void OpenLine(int index);
    bool WriteLine(CComPort& port, CProgressLogDlg* progress, CParameter& command, const std::string& line, bool analog);

    int m_analogNewRowY = -1;
    int m_digitalNewRowY = -1;
};

void RegisterIec103Group(CGroupTypeRegistry& registry = CGroupTypeRegistry::Instance());
