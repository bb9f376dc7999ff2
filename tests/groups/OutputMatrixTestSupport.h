#pragma once
// The output matrix against the simulated relays of sim/devices/matrix-10.json and matrix-12.json:
// the whole model read over TCP, and a text of everything the matrix group holds, to compare two
// reads with each other.

#include "groups/OutputMatrixGroup.h"

#include "../model/GroupTestSupport.h"
#include "../model/WholeModelRead.h"
#include "FakeHost.h"

#include "commands/MatrixCommands.h"

#include <algorithm>
#include <string>

// Rows, markers and lists as the group holds them: per item its name, description, LENGTH,
// format, current and device values; per output its description, kind, index and in-use flag.
inline std::string MatrixDump(const COutputMatrixGroup& group)
{
    std::string out;
    for (const auto& item : group.Items()) {
        out += item->GetName() + "|" + item->GetDescription() + "|" + std::to_string(item->GetLength()) + "|" +
               Utf16ToUtf8(item->GetFormatText().GetText()) + "|" + Utf16ToUtf8(item->GetValueList().GetText()) +
               "|" + Utf16ToUtf8(item->GetDeviceValueList().GetText()) + "\n";
    }
    if (const CSubGroup* outputs = group.GetOutputList()) {
        for (const auto& item : outputs->Items()) {
            const MatrixItemState& state = item->Matrix();
            out += "output " + item->GetName() + "|" + item->GetDescription() + "|" + state.kindName + "|" +
                   std::to_string(state.kindIndex) + "|" + (state.Has(MatrixItemState::kInUse) ? "in use" : "-") +
                   "\n";
        }
    }
    if (const CSubGroup* columns = group.GetColumnList()) {
        for (const auto& item : columns->Items())
            out += "column " + item->GetName() + "|" + item->GetDescription() + "\n";
    }
    return out;
}

inline int CountCommands(const std::vector<std::string>& commands, std::string_view prefix)
{
    return static_cast<int>(
        std::count_if(commands.begin(), commands.end(), [&](const std::string& c) { return c.starts_with(prefix); }));
}

// Faults of the whole-matrix answer, one changed from none.
inline sim::MatrixFaults MatrixFault(const std::function<void(sim::MatrixFaults&)>& change)
{
    sim::MatrixFaults faults;
    change(faults);
    return faults;
}

class MatrixRelayTest : public GroupTest {
protected:
    void SetUp() override
    {
        GroupTest::SetUp();
        RegisterModelGroupTypes();
        RegisterOutputMatrixGroup();
    }

    // The relay of a matrix fixture; `faults` shape its whole-matrix answer, `multiSet` whether
    // it takes "sm".
    void StartMatrixRelay(const std::string& file, const sim::MatrixFaults& faults = {}, bool multiSet = true)
    {
        std::optional<sim::CSimDevice> device = ShippedRelayDevice(file);
        ASSERT_TRUE(device.has_value());
        device->multiSet = multiSet;
        Serve(std::move(*device), [&](sim::CCommandTable& table) { sim::RegisterMatrixCommands(table, faults); });
        ASSERT_TRUE(OpenTcp());
    }

    // The relay served so far gives way to a new one.
    void RestartMatrixRelay(const std::string& file, const sim::MatrixFaults& faults = {}, bool multiSet = true)
    {
        tcp.Close();
        port.Close();
        relay.reset();
        StartMatrixRelay(file, faults, multiSet);
    }

    // The whole model as connecting reads it, over TCP; the device's type-4 group.
    COutputMatrixGroup* ReadModel(CDevice& device)
    {
        tcp.DetectSetMultiple();
        EXPECT_TRUE(ReadWholeModel(device, tcp, &dlg));
        return dynamic_cast<COutputMatrixGroup*>(device.FindGroupByType(COutputMatrixGroup::kMatrixType));
    }

    // Every item of the group holds what the relay holds: description, LENGTH and values.
    void ExpectMatchesRelay(const COutputMatrixGroup& group)
    {
        relay->WithDevice([&](sim::CSimDevice& device) {
            for (const auto& item : group.Items()) {
                if (item->IsMarker())
                    continue;
                SCOPED_TRACE(item->GetName());
                const sim::CSimItem* held = device.FindItem(item->GetName());
                ASSERT_NE(held, nullptr);
                EXPECT_EQ(item->GetDescription(), held->description);
                EXPECT_EQ(item->GetLength(), held->length);
                EXPECT_EQ(item->GetValueList().GetText(), Joined(held->values));
            }
        });
    }
};
