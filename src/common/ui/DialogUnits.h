#pragma once
// A dialog template's units in pixels: a 4 x 8 character cell of 6 x 13 pixels.

constexpr int DialogUnitsX(int units)
{
    return units * 6 / 4;
}

constexpr int DialogUnitsY(int units)
{
    return units * 13 / 8;
}
