#pragma once
// Where the splash window's pictures go: the top picture ("logo1.bmp") 10 pixels from the top,
// the bottom one ("logo2.bmp", or the built-in picture when neither file loads) 10 pixels below
// it, each centred; the window is 10 pixels wider and taller than them on each side, or as wide
// as the bottom picture when that is wider.

#include <QPoint>
#include <QSize>

#include <optional>

struct SplashLayout {
    QSize window;
    QPoint top;
    QPoint bottom;

    static SplashLayout Compute(std::optional<QSize> top, std::optional<QSize> bottom);
};
