#include "app/view/PageRoute.h"

PageRoute RouteButtonUp(int32_t pageKind)
{
    switch (pageKind) {
    case 4: return PageRoute::MatrixOutputs;
    case 5: return PageRoute::MatrixBits;
    case 16: return PageRoute::MatrixSixteen;
    case 10:
    case 19: return PageRoute::Nothing;
    case 26: return PageRoute::Logic;
    case 28: return PageRoute::Mimic;
    case 31: return PageRoute::Iec103;
    case 53: return PageRoute::ArcUnits;
    default: return PageRoute::Plain;
    }
}

PageRoute RouteButtonDown(int32_t pageKind)
{
    switch (pageKind) {
    case 26: return PageRoute::Logic;
    case 28: return PageRoute::Mimic;
    default: return PageRoute::Nothing;
    }
}

PageRoute RouteMouseMove(int32_t pageKind)
{
    return RouteButtonDown(pageKind);
}
