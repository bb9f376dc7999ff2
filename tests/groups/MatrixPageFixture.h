#pragma once
// Connection rows made as a relay describes them, and a small device with the three matrix pages:
// masks 0x0003, 0x0001, 0, 0, 0 (relays T1 and T2, LED L1 in use), rows whose cells show every
// state, a type-5 page over three columns (the middle one named "1") and a type-16 page of five
// items (the third named "1").

#include "groups/OutputMatrixGroup.h"

#include "../model/PageFixtures.h"

#include "model/Device.h"

#include <string>
#include <vector>

inline std::string Values(const std::vector<int>& values)
{
    std::vector<std::string> lines;
    for (int v : values)
        lines.push_back(std::to_string(v));
    return ValueLines(lines);
}

// A row whose current and device values are `values`; writable from the matrix pages.
inline CParameter& AddConnectionRow(CParamGroup& group, const std::string& name, const std::vector<int>& values,
                                    const std::string& description = {})
{
    CParameter& row = AddRow(group, name, description.empty() ? "Signal " + name.substr(4) : description,
                             Values(values));
    row.SetLength(static_cast<int32_t>(values.size()));
    row.SetElementCount(static_cast<int32_t>(values.size()));
    return row;
}

inline std::vector<std::string> NamesOf(const std::vector<CParameter*>& items)
{
    std::vector<std::string> names;
    for (const CParameter* item : items)
        names.push_back(item->GetName());
    return names;
}

// The page y of a row's centre in the last drawing of its page, 0 when it was not drawn.
inline int32_t RowCentre(const COutputMatrixGroup& matrix, const CParameter& row)
{
    for (int i = 0; i < matrix.GetItemCount(); ++i) {
        if (matrix.Items()[static_cast<std::size_t>(i)].get() == &row)
            return matrix.GetRowTop(i);
    }
    return 0;
}

// The write flags a matrix page asks of a row (mask 101).
inline constexpr uint32_t kPageWritable = kWriteWritable | kWriteWithChanges | kWriteInPlace | kWriteOrdinary;

struct MatrixPages {
    CDevice device;
    COutputMatrixGroup* matrix = nullptr;
    COutputMatrixGroup* bits = nullptr;
    COutputMatrixGroup* five = nullptr;

    // `rows` more rows "OMC_Extra<n>" with a connection each, for the long pages.
    explicit MatrixPages(int extraRows = 0)
    {
        auto group = std::make_unique<COutputMatrixGroup>();
        group->SetName("OutputMatrix");
        group->SetDescription("Output matrix");
        AddRow(*group, "MatrixInfo", "", "2");
        AddRow(*group, "MatrixMasks", "", Values({3, 1, 0, 0, 0})).SetLength(5);
        AddRow(*group, "MatrixOutputs", "", "T1\r\nT2\r\nT3\r\n1\r\nL1\r\nL2\r\n1\r\nF1\r\n1\r\nR1\r\n1\r\nV1");
        AddRow(*group, "MatrixColumns", "", "VO1\r\n1\r\nVO3");
        // Device values first; the current values then differ where a cell shows a change.
        Row(*group, "OMC_StartA", "Start A", {0, 3, 0, 1, 0, 0b011, 0b01}, {1, 3, 0, 1, 0, 0b101, 0b11});
        Row(*group, "OMC_TripB", "Trip B", {1, 3, 1, 0, 0, 0b100, 0b10000}, {1, 1, 0, 1, 0, 0b001, 0});
        Row(*group, "OMC_AlarmC", "Alarm C", {0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0})
            .Matrix()
            .Set(MatrixItemState::kActive, true);
        Row(*group, "OMC_BlockD", "Block D", {0, 2, 0, 0, 0, 1, 1}, {0, 2, 0, 0, 0, 1, 1})
            .ClearWriteFlags(kPageWritable);
        for (int n = 1; n <= extraRows; ++n) {
            const int relay = n % 2 == 0 ? 1 : 2;
            Row(*group, "OMC_Extra" + std::to_string(n), "Extra signal " + std::to_string(n),
                {0, relay, 0, 0, 0, 0, 0}, {0, relay, 0, 0, 0, 0, 0});
        }
        matrix = static_cast<COutputMatrixGroup*>(device.AddGroup(std::move(group)));

        auto outputs = std::make_unique<CSubGroup>();
        for (const char* name : {"T1", "T2", "T3", "1", "L1", "L2", "1", "F1", "1", "R1", "1", "V1"}) {
            CParameter& output = AddRow(*outputs, name, name[0] == '1' ? "" : std::string("Output ") + name, "0");
            if (name[0] != '1')
                output.SetLabel(name);
        }
        matrix->SetOutputList(std::move(outputs));
        matrix->GetOutputList()->FindParam("L1")->Matrix().Set(MatrixItemState::kActive, true);
        auto columns = std::make_unique<CSubGroup>();
        AddRow(*columns, "VO1", "Virtual input 1", "0").SetLabel("In$201");
        AddRow(*columns, "1", "", "0");
        AddRow(*columns, "VO3", "Virtual input 3", "0").SetLabel("In$203");
        matrix->SetColumnList(std::move(columns));

        bits = AddPage("MatrixBits", "Virtual inputs", COutputMatrixGroup::kBitsPageType);
        five = AddPage("MatrixFive", "Blockings", COutputMatrixGroup::kSixteenPageType);
        for (const char* name : {"BL1", "BL2", "1", "BL4", "BL5"})
            AddRow(*five, name, name[0] == '1' ? "" : std::string("Block$20") + name[2], "0");
    }

    CParameter& Row(const std::string& name) { return *matrix->FindRowByName(name); }

private:
    static CParameter& Row(CParamGroup& group, const std::string& name, const std::string& description,
                           const std::vector<int>& device, const std::vector<int>& current)
    {
        std::vector<int> deviceValues = device;
        std::vector<int> values = current;
        // Ten elements, as the older relays' rows.
        deviceValues.resize(10, 0);
        values.resize(10, 0);
        CParameter& row = AddConnectionRow(group, name, deviceValues, description);
        for (std::size_t i = 0; i < values.size(); ++i)
            row.SetValueInt(static_cast<int>(i), values[i]);
        row.SetWriteFlags(kPageWritable);
        return row;
    }

    COutputMatrixGroup* AddPage(const std::string& name, const std::string& title, int32_t type)
    {
        auto page = std::make_unique<COutputMatrixGroup>();
        page->SetGroupType(type);
        page->SetName(name);
        page->SetDescription(title);
        return static_cast<COutputMatrixGroup*>(device.AddGroup(std::move(page)));
    }
};
