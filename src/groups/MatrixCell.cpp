/*
 * Works out how one matrix cell looks by comparing the edited value of a row with its device
 * value, then draws the result. The two state functions turn bits into a MatrixCellState, and
 * DrawMatrixCell turns that state into an icon on screen or into concentric circles on paper.
 * Nothing is kept between calls, so a cell's state has to be worked out again after its row
 * changes.
 */
#include "groups/MatrixCell.h"

#include "groups/MatrixIcons.h"

#include "model/Parameter.h"
#include "platform/CanvasSelection.h"

#include <initializer_list>

namespace {

// An icon's top left lies this far left of and above the cell's centre.
constexpr int kIconOffset = 15;

bool Bit(int32_t word, uint32_t bit)
{
    return (static_cast<uint32_t>(word) & bit) != 0;
}

// The null brush leaves the circles unfilled, so they can be drawn in any order without covering
// each other. Diameter 7 gives a box from x - 3 to x + 4.
void Circles(platform::CCanvas& dc, int x, int y, std::initializer_list<int> diameters)
{
    platform::CCanvasSelection selection(dc);
    selection.SelectBrush(platform::Brush::Null());
    for (const int d : diameters) {
        const int left = x - d / 2;
        const int top = y - d / 2;
        dc.Ellipse({left, top, left + d, top + d});
    }
}

} // namespace

// The latched bit counts only together with the connected bit. A cell connected here but connected
// and latched on the device is ConnectedChanged, because the latch differs.
MatrixCellState ConnectionCellState(const CParameter& row, int connected, int latched, uint32_t bit)
{
    const bool c = Bit(row.GetValueInt(connected), bit);
    const bool l = Bit(row.GetValueInt(latched), bit);
    const bool deviceC = Bit(row.GetDeviceValueInt(connected), bit);
    const bool deviceL = Bit(row.GetDeviceValueInt(latched), bit);
    if (c && l)
        return l == deviceL ? MatrixCellState::Latched : MatrixCellState::LatchedChanged;
    if (c)
        return c == deviceC && l == deviceL ? MatrixCellState::Connected : MatrixCellState::ConnectedChanged;
    return deviceC ? MatrixCellState::Removed : MatrixCellState::Empty;
}

MatrixCellState SingleBitCellState(const CParameter& row, int element, uint32_t bit)
{
    const bool current = Bit(row.GetValueInt(element), bit);
    const bool device = Bit(row.GetDeviceValueInt(element), bit);
    if (current)
        return device ? MatrixCellState::Connected : MatrixCellState::ConnectedChanged;
    return device ? MatrixCellState::Removed : MatrixCellState::Empty;
}

void DrawConnectedMark(platform::CCanvas& dc, int x, int y)
{
    Circles(dc, x, y, {7, 5, 3});
}

void DrawLatchedMark(platform::CCanvas& dc, int x, int y)
{
    Circles(dc, x, y, {11, 9, 5, 3, 1});
}

void DrawMatrixCell(platform::CCanvas& dc, int x, int y, MatrixCellState state, bool printing)
{
    if (state == MatrixCellState::Empty)
        return;
    // Paper shows the edited state alone: changed cells look like unchanged ones, and removed
    // connections leave no mark.
    if (printing) {
        if (state == MatrixCellState::Latched || state == MatrixCellState::LatchedChanged)
            DrawLatchedMark(dc, x, y);
        else if (state != MatrixCellState::Removed)
            DrawConnectedMark(dc, x, y);
        return;
    }
    const MatrixIconSet& icons = MatrixIcons();
    const platform::CBitmap* icon = nullptr;
    switch (state) {
    case MatrixCellState::Connected: icon = &icons.connected; break;
    case MatrixCellState::ConnectedChanged: icon = &icons.connectedChanged; break;
    case MatrixCellState::Latched: icon = &icons.latched; break;
    case MatrixCellState::LatchedChanged: icon = &icons.latchedChanged; break;
    case MatrixCellState::Removed: icon = &icons.removed; break;
    // Already returned above; every other state sets the icon, so it is not null when drawn.
    case MatrixCellState::Empty: return;
    }
    dc.DrawIcon({x - kIconOffset, y - kIconOffset}, *icon);
}
