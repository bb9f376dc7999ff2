#pragma once
// A vertical scroll bar beside a panel stack, as the stack sees it: the record view owns the
// widget, the stack sets its range and place and reads its position. Ranges behave as a slider's
// do: a minimum above the maximum raises the maximum to it, and the position stays inside.

#include "platform/CanvasTypes.h"

class IStackScrollBar {
public:
    virtual ~IStackScrollBar() = default;
    virtual void SetRange(int minimum, int maximum) = 0;
    virtual void SetPageStep(int page) = 0;
    virtual int Minimum() const = 0;
    virtual int Maximum() const = 0;
    virtual int Position() const = 0;
    virtual void SetPosition(int position) = 0;
    virtual int Width() const = 0;
    // Moves the bar to `rect` and shows it.
    virtual void Place(const platform::Rect& rect) = 0;
};
