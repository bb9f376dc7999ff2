/*
 * Answers questions about group types from one constant table, searched by number. A type missing
 * from it has no class of its own, and the predicates add their exceptions for types 33 and 1000
 * on top of that lookup.
 */
#include "model/GroupType.h"

#include <algorithm>
#include <array>

namespace {

// The count must match the rows: a larger one would leave zeroed entries, and type 0 would then be
// found as a class of its own.
constexpr std::array<GroupTypeClass, 11> kClasses = {{
    {kGroupTypeOutputMatrix, "COutputMatrixGroup", true},
    {kGroupTypeMatrixSecondPage, "COutputMatrixGroup", true},
    {kGroupTypeEventLog, "CEventLogGroup", true},
    {kGroupTypePQDiagram, "CPQDiagramGroup", true},
    {kGroupTypeMatrixThirdPage, "COutputMatrixGroup", true},
    {kGroupTypeFrameOnly, "CFrameOnlyGroup", true},
    {kGroupTypeLogic, "CLogicGroup", false},
    {kGroupTypeMimic, "CMimicGroup", false},
    {kGroupTypeIec103, "CIec103Group", false},
    {kGroupTypeArcUnits, "CArcUnitGroup", false},
    {kGroupTypeCompareResult, "CCompareResultGroup", false},
}};

} // namespace

std::span<const GroupTypeClass> GroupTypeClasses()
{
    return kClasses;
}

std::optional<GroupTypeClass> FindGroupTypeClass(int32_t type)
{
    const auto found = std::find_if(kClasses.begin(), kClasses.end(),
                                    [type](const GroupTypeClass& entry) { return entry.type == type; });
    return found != kClasses.end() ? std::optional(*found) : std::nullopt;
}

bool IsOutputMatrixType(int32_t type)
{
    return type == kGroupTypeOutputMatrix || type == kGroupTypeMatrixSecondPage || type == kGroupTypeMatrixThirdPage;
}

// Type 33 counts though it has no row, and 1000 does not though it has one; 26 counts through its
// row, while 0, 9 and 34 have none.
bool IsGroupReadLater(int32_t type)
{
    return type == kGroupTypePlainReadLater || (type != kGroupTypeCompareResult && FindGroupTypeClass(type));
}

// Differs from IsGroupReadLater only for type 33, which gives false here.
bool HasArchiveLayoutOfItsOwn(int32_t type)
{
    return type != kGroupTypeCompareResult && FindGroupTypeClass(type).has_value();
}
