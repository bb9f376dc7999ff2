#pragma once
// The bar behind a basic measurement: the value against the range 0 to a maximum, the stretch above
// the nominal value hatched with a white line at the nominal; frequencies (style 5) as a small
// marker within 400 mHz of the nominal (the maximum is then the top of that span). Styles 0 to 5
// choose the bar's colours by quantity.

#include "platform/Canvas.h"

void DrawMeasurementBar(platform::CCanvas& dc, const platform::Rect& rect, int nominal, int value, int maximum,
                        int style);
