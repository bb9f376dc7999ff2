#pragma once
// The characteristic diagram of an item: a differential characteristic in "%In" over "xIn" with
// one or two slopes and the measured points per phase, all read from the item's value text:
// "title;x label;W;y label;H;;level;turn;slope[;turn 2;slope 2][;;L;label;...][;;x;y;colour]...".

#include "platform/Canvas.h"

#include <string>
#include <string_view>
#include <vector>

// A step for axis labels that suits values up to `largest`: 1, 2, 5, 10, ... 2000.
double NiceAxisStep(double largest);

class CCharacteristicDiagram {
public:
    CCharacteristicDiagram(std::u16string_view text, bool twoSlopes);

    // Draws from page row `row` on and returns the rows used; widens the page.
    int Draw(platform::CCanvas& dc, int row, int& width, bool printing) const;

private:
    struct Point {
        double x = 0; // xIn times 100
        double y = 0; // %In
        platform::Colour colour;
    };
    // Where the plot goes, once its scale is known.
    struct Plot {
        double largestX = 0, largestY = 0, sx = 0, sy = 0;
        int axisY = 0; // the x axis
    };

    void ReadSections(std::u16string_view rest);
    // The characteristic's level at x.
    double LevelAt(double x) const;
    bool HasSecondTurn() const { return m_twoSlopes && m_secondPair; }
    double LastTurn() const { return HasSecondTurn() ? m_turn2 : m_turn; }
    double LastSlope() const { return HasSecondTurn() ? m_slope2 : m_slope; }
    double LevelAtLastTurn() const;
    bool ComputeScale(Plot& plot, int top) const;
    void DrawLegend(platform::CCanvas& dc, int top, int axisY) const;
    void DrawCharacteristic(platform::CCanvas& dc, const Plot& plot, int bottom) const;
    void DrawGridLabels(platform::CCanvas& dc, const Plot& plot, int bottom) const;
    void DrawPoints(platform::CCanvas& dc, const Plot& plot, int top) const;

    bool m_twoSlopes;
    std::string m_title, m_xLabel, m_yLabel;
    int m_width = 0;
    int m_height = 0;
    bool m_hasCharacteristic = false;
    bool m_secondPair = false;
    double m_level = 0;  // m, %In
    double m_turn = 0;   // o, xIn times 100
    double m_slope = 0;  // t, percent
    double m_turn2 = 0;  // u
    double m_slope2 = 0; // t2
    std::vector<std::string> m_labels;
    std::vector<Point> m_points;
};
