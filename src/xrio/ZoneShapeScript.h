#pragma once
// The zone-shape script that the export embeds in the file header: the test-set software compiles
// it and evaluates the shape lines' formulas with it. Fixed data, written unchanged; its point
// rules are mirrored, rule for rule, by GetZoneShapePoints beside it.

#include <string_view>

std::string_view ZoneShapeScript();
