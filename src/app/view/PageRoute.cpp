/*
 * Looks the page kind up in one constant table to tell where a press, a move or a release goes. A
 * kind without a row counts as a page of plain rows, which takes the release alone.
 */
#include "app/view/PageRoute.h"

#include "model/GroupType.h"

#include <array>

namespace {

// The page kind is the type of the group that drew the page.
struct PageRoutes {
    GroupType kind;
    PageRoute buttonUp;
    PageRoute buttonDown;
};

// A page that must ignore the mouse needs a row with Nothing twice; without it, its releases would
// go to Plain.
constexpr std::array kRoutes{
    PageRoutes{kGroupTypeOutputMatrix, PageRoute::MatrixOutputs, PageRoute::Nothing},
    PageRoutes{kGroupTypeMatrixSecondPage, PageRoute::MatrixBits, PageRoute::Nothing},
    PageRoutes{kGroupTypeMatrixThirdPage, PageRoute::MatrixSixteen, PageRoute::Nothing},
    PageRoutes{kGroupTypePQDiagram, PageRoute::Nothing, PageRoute::Nothing},
    PageRoutes{kGroupTypeFrameOnly, PageRoute::Nothing, PageRoute::Nothing},
    PageRoutes{kGroupTypeLogic, PageRoute::Logic, PageRoute::Logic},
    PageRoutes{kGroupTypeMimic, PageRoute::Mimic, PageRoute::Mimic},
    PageRoutes{kGroupTypeIec103, PageRoute::Iec103, PageRoute::Nothing},
    PageRoutes{kGroupTypeArcUnits, PageRoute::ArcUnits, PageRoute::Nothing},
};

const PageRoutes* FindRoutes(int32_t pageKind)
{
    for (const PageRoutes& routes : kRoutes) {
        if (routes.kind == pageKind)
            return &routes;
    }
    return nullptr;
}

} // namespace

PageRoute RouteButtonUp(int32_t pageKind)
{
    const PageRoutes* routes = FindRoutes(pageKind);
    return routes != nullptr ? routes->buttonUp : PageRoute::Plain;
}

PageRoute RouteButtonDown(int32_t pageKind)
{
    const PageRoutes* routes = FindRoutes(pageKind);
    return routes != nullptr ? routes->buttonDown : PageRoute::Nothing;
}

PageRoute RouteMouseMove(int32_t pageKind)
{
    // Moves share the press column, so an editor that takes the press gets the drag as well.
    return RouteButtonDown(pageKind);
}
