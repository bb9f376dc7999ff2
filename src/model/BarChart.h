#pragma once
// A bar chart of an array item: one bar per element from a first element on, on an axis scaled to
// the largest value, with a title, bar labels and axis labels. Made on the stack for one drawing.

#include "platform/Canvas.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CParameter;

class CBarChart {
public:
    static constexpr int kMaxBars = 128;
    static constexpr std::size_t kTitleBytes = 127;
    static constexpr std::size_t kUnitBytes = 15;
    static constexpr std::size_t kLabelChars = 4;

    // The axis drawn: from `bottom` (always 0) to `top`, a grid line every `step`.
    struct Axis {
        int64_t top = 0;
        int64_t bottom = 0;
        int64_t step = 1;
    };

    CBarChart() = default;

    // Takes the elements from `first` to the item's LENGTH - 1 as integers. Labels are the first
    // characters of the texts given, as long as there are texts; without any, the element
    // numbers. False when that makes no bar or more than kMaxBars.
    bool Load(const CParameter& item, int first, std::string_view title, std::string_view unit,
              const std::vector<std::string>* labels);
    // Nothing in a rectangle 40 pixels high or less. Printed, without its backgrounds.
    void Draw(platform::CCanvas& dc, const platform::Rect& rect, bool printing);

    // The axis for the values loaded: a "%" unit has fixed steps, any other a top half as much
    // again as the largest value.
    Axis Scale() const;
    int64_t GetScaleReference() const { return m_scaleReference; }
    const std::string& GetLabel(int bar) const { return m_labels.at(static_cast<std::size_t>(bar)); }

private:
    void DrawGrid(platform::CCanvas& dc) const;
    void DrawBars(platform::CCanvas& dc, bool printing) const;
    void DrawLabels(platform::CCanvas& dc, bool printing) const;
    void DrawAxisLabels(platform::CCanvas& dc, bool printing) const;
    platform::Rect Slot(int bar, const platform::Rect& strip) const;

    int64_t m_scaleReference = 1;
    Axis m_axis;
    int m_count = 0;
    int m_first = 0;
    std::string m_title;
    std::string m_unit;
    std::array<std::string, kMaxBars> m_labels;
    const CParameter* m_item = nullptr;
    platform::Rect m_plot, m_titleStrip, m_labelStrip, m_axisStrip;
};
