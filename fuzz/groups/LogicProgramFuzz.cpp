// Fuzzes the rebuild of the programmable logic from the relay's items: the program item (the code
// of every block), the function status item and the output redirections, beside an output matrix
// with twenty logic output rows. The input is the three values, separated by NUL bytes, one
// element a line. A rebuild must end in a model or in an invalid program; a model that is stored
// keeps the program item's size, and what it wrote, built and stored again, stays as it was.

#include "../FuzzSupport.h"

#include "groups/LogicGroup.h"
#include "groups/OutputMatrixGroup.h"
#include "model/Device.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace {

constexpr int kRowElements = 12;

void AddRow(CParamGroup& group, const std::string& name, std::string_view value, int elements = 0)
{
    CParameter* item = group.AddTextItem(name, "Signal " + name, value, 0);
    if (item != nullptr && elements > 0)
        item->SetLength(elements);
}

std::string Zeros(int count)
{
    std::string text = "0";
    for (int i = 1; i < count; ++i)
        text += "\r\n0";
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    CDevice device;
    auto matrix = std::make_unique<COutputMatrixGroup>();
    matrix->SetName("OutputMatrix");
    AddRow(*matrix, "MatrixInfo", "1");
    AddRow(*matrix, "MatrixMasks", "15\r\n3\r\n0\r\n0\r\n0", 5);
    AddRow(*matrix, "MatrixOutputs", "T1\r\nT2\r\n1\r\nL1");
    AddRow(*matrix, "MatrixColumns", "C1");
    for (int n = 1; n <= 4; ++n)
        AddRow(*matrix, "OMC_Sig" + std::to_string(n), Zeros(kRowElements), kRowElements);
    for (int n = 1; n <= 20; ++n)
        AddRow(*matrix, "OMC_Out" + std::to_string(n), Zeros(kRowElements), kRowElements);
    device.AddGroup(std::move(matrix));

    auto made = std::make_unique<CLogicGroup>();
    made->SetName("Logic");
    AddRow(*made, "LogicVersion", "1");
    AddRow(*made, "LogicProgram", NextPart(input));
    AddRow(*made, "LogicStatus", NextPart(input));
    for (int n = 1; n <= 20; ++n)
        AddRow(*made, "OMC_Out" + std::to_string(n), Zeros(kRowElements), kRowElements);
    for (int n = 1; n <= 20; ++n)
        AddRow(*made, "LogOutRedir" + std::to_string(n), NextPart(input));
    for (int n = 1; n <= CLogicGroup::kInfoCount; ++n)
        AddRow(*made, "LogInfo" + std::to_string(n), n == 1 ? "Start" : " ");
    auto* logic = static_cast<CLogicGroup*>(device.AddGroup(std::move(made)));

    const int programSize = logic->GetParam(CLogicGroup::kProgramItem)->GetElementCount();
    logic->BuildModel();
    logic->ReadFunctionSettings();
    Check(logic->BlockCount() >= 0 && logic->BlockCount() <= CLogicGroup::kMaxBlocks);
    if (logic->BlockCount() == 0)
        return 0;
    const CLogicGroup::StoreResult stored = logic->StoreModel();
    Check(logic->GetParam(CLogicGroup::kProgramItem)->GetElementCount() == programSize);
    if (stored == CLogicGroup::StoreResult::Stored) {
        const std::u16string program = logic->GetParam(CLogicGroup::kProgramItem)->GetValueList().GetText();
        logic->BuildModel();
        Check(logic->StoreModel() == CLogicGroup::StoreResult::Stored);
        Check(logic->GetParam(CLogicGroup::kProgramItem)->GetValueList().GetText() == program);
    }
    return 0;
}
