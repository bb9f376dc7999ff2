#pragma once
// The six matrix pictures of the output-matrix pages, 32 x 32 with a transparent ground, drawn
// here rather than loaded: a cell's symbol is centred at (15, 15), since the pages draw a picture
// with its top left 15 pixels left of and above the cell's centre. Made once for the program.

#include "platform/Bitmap.h"

struct MatrixIconSet {
    platform::CBitmap connected;
    platform::CBitmap latched;
    platform::CBitmap connectedChanged;
    platform::CBitmap latchedChanged;
    platform::CBitmap removed;
    platform::CBitmap columnInUse;
};

MatrixIconSet MakeMatrixIcons();
// The program's set, made on first use.
const MatrixIconSet& MatrixIcons();
