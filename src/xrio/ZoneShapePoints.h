#pragma once
// The point rules of the zone-shape script in C++, rule for rule and in the same order, so that
// the rules can be run and tested here: no compiler for the script's language is at hand.

#include <string_view>
#include <vector>

// A line of a zone's generic shape: through (x, y) of the R-X plane at `angle` degrees.
struct ZoneShapePoint {
    double x = 0;
    double y = 0;
    double angle = 0;
};

// The script's getPoints over the texts of the zone's custom values: reach X and R (Ohm), line
// and load angle (degrees), load resistance, operation ("Undir", "Forward", "Reverse") and load
// blocking ("Yes"/"No"). Points whose numbers are not finite are left out.
std::vector<ZoneShapePoint> GetZoneShapePoints(std::string_view x, std::string_view r, std::string_view alpha,
                                               std::string_view loadR, std::string_view beta, std::string_view dir,
                                               std::string_view showLoadBlock);
