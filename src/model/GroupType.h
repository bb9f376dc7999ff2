#pragma once
// The group types: the number a group's menu line or info gives it, kept in its GroupType, saved
// in settings documents (ViewType) and in the old archive. One table says, for the types whose
// groups have a class of their own, the class, when the menu reading leaves the group's info for
// later, and how the old archive holds the group.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

enum GroupType : int32_t {
    kGroupTypePlain = 0,
    kGroupTypeOutputMatrix = 4,       // owns the matrix rows
    kGroupTypeMatrixSecondPage = 5,   // further pages over the type-4 rows
    kGroupTypeEventLog = 6,
    kGroupTypePlainReadNow = 9,       // menu line only: a plain group whose info is read at once
    kGroupTypePQDiagram = 10,
    kGroupTypeMatrixThirdPage = 16,
    kGroupTypeFrameOnly = 19,
    kGroupTypeLogic = 26,
    kGroupTypeMimic = 28,
    kGroupTypeIec103 = 31,
    kGroupTypePlainReadLater = 33,    // menu line only: a plain group read when it is shown
    kGroupTypeItemTable = 34,         // read with one bulk item table
    kGroupTypeArcUnits = 53,
    kGroupTypeCompareResult = 1000,
};

struct GroupTypeClass {
    GroupType type;
    std::string_view className;
    bool archiveReplacedAfterHeader;  // the old archive makes the class after the plain header
};

// The types whose groups have a class of their own, in type order.
std::span<const GroupTypeClass> GroupTypeClasses();
std::optional<GroupTypeClass> FindGroupTypeClass(int32_t type);

// Types 4, 5 and 16: the pages of the output matrix, found by type rather than by name.
bool IsOutputMatrixType(int32_t type);
// The menu reading leaves the info of these for later (the special types and the plain type 33).
bool IsGroupReadLater(int32_t type);
// The old archive's group record of these ends after its header: their class reads the rest.
bool HasArchiveLayoutOfItsOwn(int32_t type);
