#pragma once
// One cell of an output-matrix page: its state from the current value (what the user edits) and
// the device value of a row, and its symbol: an icon on screen, outline circles on paper.

#include "platform/Canvas.h"

#include <cstdint>

class CParameter;

enum class MatrixCellState {
    Empty,            // not connected, nor on the relay
    Connected,        // as on the relay
    ConnectedChanged, // connected, not yet so on the relay
    Latched,
    LatchedChanged,
    Removed,          // connected on the relay, no longer here
};

// Bit `bit` of the connected element and of the latched element of a row.
MatrixCellState ConnectionCellState(const CParameter& row, int connected, int latched, uint32_t bit);
// A cell with only the connected states: bit `bit` of one element.
MatrixCellState SingleBitCellState(const CParameter& row, int element, uint32_t bit);

// The cell's symbol centred at (x, y).
void DrawMatrixCell(platform::CCanvas& dc, int x, int y, MatrixCellState state, bool printing);
// The printed marks: three circles for a connection, five for a latched one.
void DrawConnectedMark(platform::CCanvas& dc, int x, int y);
void DrawLatchedMark(platform::CCanvas& dc, int x, int y);
