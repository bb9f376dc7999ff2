#pragma once
// Everything a canvas remembers between calls: the selected objects, colours and modes, the
// current position, the mapping from logical to device units and the clip region (kept in device
// units, so that a later change of the mapping does not move it), with a stack for SaveDC.

#include "platform/DrawingObjects.h"

#include <QRegion>

#include <optional>
#include <vector>

namespace platform {

enum class MapMode { Text, Isotropic, Anisotropic };
enum class BkMode { Transparent, Opaque };
enum class FillMode { Alternate, Winding };

// Logical to device: d = (l - window origin) * viewport extent / window extent + viewport origin.
struct CanvasMapping {
    MapMode mode = MapMode::Text;
    Point windowOrg;
    Point viewportOrg;
    Size windowExt{1, 1};
    Size viewportExt{1, 1};

    double ScaleX() const;
    double ScaleY() const;
    Point ToDevice(Point logical) const;
    Point ToLogical(Point device) const;
    Rect ToDevice(const Rect& logical) const;
    Rect ToLogical(const Rect& device) const;
    // An isotropic mapping keeps one scale for both axes: the larger one is brought down to the
    // smaller by shortening its viewport extent, keeping the extent's sign.
    void AdjustIsotropic();
};

struct CanvasState {
    Pen pen;
    Brush brush;
    Font font;
    Colour textColour = kBlack;
    Colour bkColour = kWhite;
    BkMode bkMode = BkMode::Opaque;
    FillMode fillMode = FillMode::Alternate;
    Point position;
    CanvasMapping mapping;
    std::optional<QRegion> clip; // device units; none: the whole device
};

class CCanvasStateStack {
public:
    CanvasState& Current() { return m_current; }
    const CanvasState& Current() const { return m_current; }
    // Saves the state; returns the depth of the saved state (1 for the first).
    int Save();
    // Restores saved state `level` (a positive depth from Save, or -n for the n-th last) and drops
    // the states saved after it. False, changing nothing, for a level that was not saved.
    bool Restore(int level);
    int Depth() const { return static_cast<int>(m_saved.size()); }

private:
    CanvasState m_current;
    std::vector<CanvasState> m_saved;
};

} // namespace platform
