#pragma once
// A shape of straight figures to be filled and outlined as one, for example a hatched region
// bounded by lines that also appear elsewhere on the page.

#include "platform/CanvasTypes.h"

#include <vector>

namespace platform {

class CCanvasPath {
public:
    struct Figure {
        std::vector<Point> points;
        bool closed = false;
        friend bool operator==(const Figure&, const Figure&) = default;
    };

    // Begins a new figure at `p`.
    void MoveTo(Point p) { m_figures.push_back({{p}, false}); }
    // Extends the current figure, or begins one at `p` when there is none.
    void LineTo(Point p)
    {
        if (m_figures.empty() || m_figures.back().closed)
            MoveTo(p);
        else
            m_figures.back().points.push_back(p);
    }
    // Joins the current figure's last point to its first.
    void Close()
    {
        if (!m_figures.empty())
            m_figures.back().closed = true;
    }
    bool IsEmpty() const { return m_figures.empty(); }
    const std::vector<Figure>& Figures() const { return m_figures; }

private:
    std::vector<Figure> m_figures;
};

} // namespace platform
