#pragma once
// Where the parameter view sends the mouse input of a page, by the page kind that the group's
// drawing left: the plain rows, the output-matrix pages the view edits itself, or the editor of
// a special group. The P-Q diagram (10) and the frame-only page (19) take no mouse input.

#include <cstdint>

enum class PageRoute {
    Nothing,
    Plain,
    MatrixOutputs,   // kind 4: the connections of signals to outputs
    MatrixBits,      // kind 5: the bits of the second list
    MatrixSixteen,   // kind 16
    Logic,           // kind 26
    Mimic,           // kind 28
    Iec103,          // kind 31
    ArcUnits,        // kind 53: the unit table, then the plain rows as well
};

// A left-button release.
PageRoute RouteButtonUp(int32_t pageKind);
// A left-button press and a mouse move: only the logic and mimic editors take them.
PageRoute RouteButtonDown(int32_t pageKind);
PageRoute RouteMouseMove(int32_t pageKind);
