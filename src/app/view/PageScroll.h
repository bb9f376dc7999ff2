#pragma once
// The parameter view's own scrolling: the wheel and the drag with the right button, in page
// pixels. A scroll bar is present when the page is larger than the client area plus 20 pixels.

namespace PageScroll {

inline constexpr int kBarMargin = 20;

bool HasBar(int pageExtent, int clientExtent);
// The largest scroll position of a bar.
int MaxPosition(int pageExtent, int clientExtent);
// The vertical position after a wheel turn of `delta` (120 a notch): half the delta, within the
// bar's range; the position itself without a bar.
int AfterWheel(int position, int delta, int pageHeight, int clientHeight);

} // namespace PageScroll
