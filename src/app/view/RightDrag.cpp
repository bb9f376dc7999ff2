/*
 * Turns right-button mouse movement into scroll positions. Begin stores for each axis an origin
 * from which the scaled mouse coordinate counts, and Move adds the current coordinate and clamps
 * the sum through Follow, which may shift the origin.
 */
#include "app/view/RightDrag.h"

#include "app/view/PageScroll.h"

#include <algorithm>

void CRightDrag::Begin(int hPos, int vPos, int x, int y)
{
    m_active = true;
    // At hPos 100 and x 20 the origin is 40; a mouse at 25 then asks for 40 + 75 = 115.
    m_originX = hPos - 3 * x;
    m_originY = vPos - 6 * y;
}

int CRightDrag::Follow(int& origin, int offset, int pageExtent, int clientExtent)
{
    const int maximum = PageScroll::MaxPosition(pageExtent, clientExtent);
    const int wanted = origin + offset;
    const int position = std::clamp(wanted, 0, maximum);
    // Past an end the origin moves with the mouse, so that turning back moves the page at once.
    origin += position - wanted;
    return position;
}

void CRightDrag::Move(int x, int y, int pageWidth, int pageHeight, int clientWidth, int clientHeight, int& hPos,
                      int& vPos)
{
    if (!m_active)
        return;
    const bool across = PageScroll::HasBar(pageWidth, clientWidth);
    const bool down = PageScroll::HasBar(pageHeight, clientHeight);
    if (!across && !down)
        return;
    if (across)
        hPos = Follow(m_originX, 3 * x, pageWidth, clientWidth);
    if (down)
        vPos = Follow(m_originY, 6 * y, pageHeight, clientHeight);
}
