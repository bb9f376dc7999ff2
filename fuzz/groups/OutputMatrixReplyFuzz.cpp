// Fuzzes what the output matrix makes of a relay's whole-matrix reply: the group's items come
// from the VALUE lines of a description, then the reply is applied and the connection services
// run over what it left. The input is the two texts separated by a NUL byte.

#include "../FuzzSupport.h"

#include "groups/OutputMatrixGroup.h"

#include <cstdint>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    COutputMatrixGroup matrix;
    matrix.SetName(COutputMatrixGroup::kBulkGroupName);
    matrix.ApplyInfoValue(nullptr, NextPart(input), true);
    const int applied = matrix.ApplyOutputMatrix(nullptr, nullptr, NextPart(input), false, (size & 1) != 0);
    Check(applied == 0 || applied == 1);
    for (const auto& item : matrix.Items()) {
        Check(item->GetDescription().size() <= CParamFormat::kMaxDescriptionBytes);
        Check(item->GetName().size() <= CParamValue::kMaxNameBytes);
    }
    matrix.AssignOutputKinds();
    std::vector<CParameter*> rows;
    const uint32_t mask = size > 4 ? static_cast<uint32_t>(data[size - 1]) << (data[size - 2] % 24) : 0;
    matrix.FindRowsWithBits(rows, data[0] % 20, mask);
    matrix.SetBitsInRows(rows, kRowLogicInputs, mask);
    matrix.ClearBitsInRows(rows, kRowLogicInputs, ~mask);
    if (!rows.empty()) {
        std::vector<CParameter*> connected;
        matrix.GetRowConnections(*rows.front(), connected);
        matrix.SetRowConnections(*rows.front(), connected);
    }
    matrix.ClearMatrixConnections();
    return 0;
}
