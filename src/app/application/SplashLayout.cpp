/*
 * Computes the splash window's size and picture positions from the picture sizes alone. For a top
 * of 300x100 and a bottom of 320x90 the window is 320x220, with the pictures at (10, 10) and (0,
 * 120).
 */
#include "app/application/SplashLayout.h"

#include <algorithm>

SplashLayout SplashLayout::Compute(std::optional<QSize> top, std::optional<QSize> bottom)
{
    SplashLayout layout;
    int width = top ? top->width() + 20 : 10;
    int height = top ? top->height() + 20 : 10;
    // Starting from height 10, a lone bottom picture of 320x90 gives a window of 320x110.
    if (bottom) {
        height += bottom->height() + 10;
        width = std::max(width, bottom->width());
    }
    layout.window = QSize(width, height);
    if (top)
        layout.top = QPoint((width - top->width()) / 2, 10);
    if (bottom)
        layout.bottom = QPoint((width - bottom->width()) / 2, top ? 10 + top->height() + 10 : 10);
    return layout;
}
