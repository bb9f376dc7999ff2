#pragma once
// What the marker codes carry from one item to the next while one loop walks a group's items:
// the last code passed in and how many items in a row it has been passed with, and the condition
// block of marker 13. Each loop keeps its own, so that two groups handled on different threads do
// not share a half-finished block.

#include <cstdint>
#include <optional>

class CParameter;

struct CTypeCodeRun {
    std::optional<int32_t> lastCode;
    int32_t position = 0;
    CParameter* conditionItem = nullptr;  // the item the block depends on
    int32_t conditionValue = 0;
    bool conditionPending = false;        // the condition item is known, its value not yet
};
