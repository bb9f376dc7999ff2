/*
 * Computes bars, ranges and wheel steps from the extents passed in, keeping no state.
 */
#include "app/view/PageScroll.h"

#include <algorithm>

namespace PageScroll {

bool HasBar(int pageExtent, int clientExtent) { return pageExtent > clientExtent + kBarMargin; }

int MaxPosition(int pageExtent, int clientExtent) { return std::max(0, pageExtent - clientExtent); }

int AfterWheel(int position, int delta, int pageHeight, int clientHeight)
{
    if (!HasBar(pageHeight, clientHeight))
        return position;
    // A positive delta moves up: from 100, a delta of 120 gives 40.
    return std::clamp(position - delta / 2, 0, MaxPosition(pageHeight, clientHeight));
}

} // namespace PageScroll
