#pragma once
// A device without a relay for the logic group: an output matrix with four signal rows
// (OMC_Sig1..4, their element 7 giving the logic inputs), twenty logic output rows
// (OMC_Out1..20) and the outputs T1..T4, L1, L2; and a logic group with its program item of
// `capacity` elements, the status item, the twenty OMC_ items, the LogOutRedir items (values
// 0, 1, ...) and the LogInfo items.

#include "groups/LogicGroup.h"
#include "groups/OutputMatrixGroup.h"

#include "../model/PageFixtures.h"
#include "FakeHost.h"

#include "common/Utf8.h"
#include "model/Device.h"

#include <string>
#include <vector>

struct LogicFixtureShape {
    int elements = 12;        // of each matrix row
    int capacity = 400;
    int redirections = 20;
    int infos = 31;
    bool misnamedOutput = false;  // the third OMC_ item is named otherwise
};

struct LogicFixture {
    CDevice device;
    COutputMatrixGroup* matrix = nullptr;
    CLogicGroup* logic = nullptr;
    FakeHost host;

    explicit LogicFixture(const LogicFixtureShape& shape = {})
    {
        IHost::SetCurrent(&host);
        auto group = std::make_unique<COutputMatrixGroup>();
        group->SetName("OutputMatrix");
        AddRow(*group, "MatrixInfo", "", "1");
        AddRow(*group, "MatrixMasks", "", "15\r\n3\r\n0\r\n0\r\n0").SetLength(5);
        AddRow(*group, "MatrixOutputs", "", "T1\r\nT2\r\nT3\r\nT4\r\n1\r\nL1\r\nL2");
        AddRow(*group, "MatrixColumns", "", "C1");
        for (int n = 1; n <= 4; ++n)
            AddMatrixRow(*group, "OMC_Sig" + std::to_string(n), shape.elements);
        for (int n = 1; n <= 20; ++n)
            AddMatrixRow(*group, "OMC_Out" + std::to_string(n), shape.elements);
        matrix = static_cast<COutputMatrixGroup*>(device.AddGroup(std::move(group)));
        auto outputs = std::make_unique<CSubGroup>();
        for (const char* name : {"T1", "T2", "T3", "T4", "1", "L1", "L2"})
            AddRow(*outputs, name, name[0] == '1' ? "" : std::string("Output ") + name, "0");
        matrix->SetOutputList(std::move(outputs));

        auto made = std::make_unique<CLogicGroup>();
        made->SetName("Logic");
        made->SetDescription("Logic");
        AddRow(*made, "LogicVersion", "", "1");
        AddRow(*made, "LogicProgram", "", ValueLines(std::vector<std::string>(shape.capacity, "0")));
        AddRow(*made, "LogicStatus", "", "");
        for (int n = 1; n <= 20; ++n) {
            const bool misnamed = shape.misnamedOutput && n == 3;
            AddMatrixRow(*made, (misnamed ? "Out" : "OMC_Out") + std::to_string(n), shape.elements);
        }
        for (int n = 1; n <= shape.redirections; ++n)
            AddRow(*made, "LogOutRedir" + std::to_string(n), "", std::to_string(n - 1));
        for (int n = 1; n <= shape.infos; ++n)
            AddRow(*made, "LogInfo" + std::to_string(n), "", n == 1 ? "Start" : " ");
        logic = static_cast<CLogicGroup*>(device.AddGroup(std::move(made)));
    }
    ~LogicFixture() { IHost::SetCurrent(nullptr); }
    LogicFixture(const LogicFixture&) = delete;
    LogicFixture& operator=(const LogicFixture&) = delete;

    static CParameter& AddMatrixRow(CParamGroup& group, const std::string& name, int elements)
    {
        CParameter& row = AddRow(group, name, "Signal " + name, ValueLines(std::vector<std::string>(elements, "0")));
        row.SetLength(elements);
        return row;
    }

    CParameter& Program() { return *logic->GetParam(CLogicGroup::kProgramItem); }
    CParameter& Row(const std::string& name) { return *matrix->FindRowByName(name); }
    CParameter& Output(const std::string& name) { return *matrix->GetOutputList()->FindParam(name); }

    // The program's elements from 0; the rest of the item becomes 0.
    void SetProgram(const std::vector<int32_t>& code)
    {
        CParameter& program = Program();
        for (int i = 0; i < program.GetElementCount(); ++i)
            program.SetValueInt(i, i < static_cast<int>(code.size()) ? code[static_cast<std::size_t>(i)] : 0);
    }
    // Both lists of every item agree and no item is marked changed.
    void Settle()
    {
        for (CParamGroup* group : {static_cast<CParamGroup*>(matrix), static_cast<CParamGroup*>(logic)}) {
            for (const auto& item : group->Items()) {
                item->GetDeviceValueList().Assign(item->GetValueList());
                item->ClearWriteFlags(kWriteChanged);
            }
        }
    }
    // Every item's values and changed marks, to see that nothing was touched.
    std::string Snapshot() const
    {
        std::string text;
        for (const CParamGroup* group : {static_cast<const CParamGroup*>(matrix), static_cast<const CParamGroup*>(logic)}) {
            for (const auto& item : group->Items()) {
                text += item->GetName() + "=" + Utf16ToUtf8(item->GetValueList().GetText()) +
                        (item->TestWriteFlags(kWriteChanged) ? " *" : "") + "\n";
            }
        }
        return text;
    }
};
