/*
 * Works out from the table of kinds which elements a connection row of a given length has, and
 * which kind an element's connected bits belong to.
 */
#include "groups/MatrixOutputKind.h"

bool MatrixKindPresent(int kind, int32_t length)
{
    if (kind < 0 || kind >= kMatrixKindCount)
        return false;
    return length >= kMatrixKinds[static_cast<std::size_t>(kind)].needsLength;
}

bool MatrixElementPresent(int element, int32_t length)
{
    if (element < 0 || element >= length)
        return false;
    // Length 15 reaches element 14, yet the 8XXRELAY pair needs 16, so 14 counts as absent.
    for (int kind = 0; kind < kMatrixKindCount; ++kind) {
        const MatrixKindInfo& info = kMatrixKinds[static_cast<std::size_t>(kind)];
        if (element == info.connected || element == info.latched)
            return MatrixKindPresent(kind, length);
    }
    return true;
}

std::optional<int> KindOfConnectedElement(int element)
{
    for (int kind = 0; kind < kMatrixKindCount; ++kind) {
        if (kMatrixKinds[static_cast<std::size_t>(kind)].connected == element)
            return kind;
    }
    return std::nullopt;
}
