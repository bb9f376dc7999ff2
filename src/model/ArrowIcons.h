#pragma once
// The arrow markers that the special pages show on screen: 32 x 32 pictures with a transparent
// ground, drawn here rather than loaded. The up arrow stands on the bottom middle of its picture
// and the right arrow points at the middle of its right edge, where the printed line arrows are.

#include "model/SharedGdiObjects.h"

ArrowIconSet MakeArrowIcons();

// The two switch pictures of two-choice values, 32 x 32 like the arrows: a slot whose knob sits
// left (off, grey) or right (on, green), centred 18 pixels down, so that drawn 8 pixels above a
// row it sits in the row's middle.
ToggleIconSet MakeToggleIcons();
