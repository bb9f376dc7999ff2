#pragma once

// A drag with the right button held: the page follows the mouse three pixels across and six down
// per pixel moved, and a drag past either end goes on from that end.
class CRightDrag {
public:
    void Begin(int hPos, int vPos, int x, int y);
    void End() { m_active = false; }
    bool IsActive() const { return m_active; }
    // The new positions for the mouse at (x, y); each axis moves only when its bar is present.
    void Move(int x, int y, int pageWidth, int pageHeight, int clientWidth, int clientHeight, int& hPos, int& vPos);

private:
    static int Follow(int& origin, int offset, int pageExtent, int clientExtent);

    bool m_active = false;
    int m_originX = 0;
    int m_originY = 0;
};
