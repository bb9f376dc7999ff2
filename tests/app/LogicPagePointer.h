#pragma once
// The user's mouse on the logic page through the parameter view's entry points, with the page
// drawn again after each act as the view does, and the points of a gate a user aims at.

#include "app/view/ParamViewCore.h"
#include "groups/LogicGate.h"
#include "platform/RecordingCanvas.h"

#include <string>
#include <vector>

class LogicPagePointer {
public:
    explicit LogicPagePointer(CParamViewCore& core) : m_core(core) {}

    // The page as the view draws it: its calls.
    std::vector<std::string> Draw()
    {
        platform::CRecordingCanvas dc;
        m_core.OnDraw(dc);
        return dc.Calls();
    }
    void Press(platform::Point p)
    {
        m_core.LogicButtonDown(p);
        Draw();
    }
    void Move(platform::Point p)
    {
        m_core.LogicMouseMove(p);
        Draw();
    }
    void Release(platform::Point p)
    {
        m_core.LogicButtonUp(p);
        Draw();
    }
    void Click(platform::Point p)
    {
        Press(p);
        Release(p);
    }

    // In window points of a view that is not scrolled.
    static platform::Point Body(const CLogicGate& gate)
    {
        return {(gate.layout.rect.left + gate.layout.outputPoint.x) / 2, gate.layout.inputOrigin.y};
    }
    static platform::Point OutputEnd(const CLogicGate& gate)
    {
        return {gate.layout.outputPoint.x - 5, gate.layout.inputOrigin.y};
    }
    static platform::Point InputEnd(const CLogicGate& gate)
    {
        return {gate.layout.rect.left + 5, gate.layout.inputOrigin.y};
    }

private:
    CParamViewCore& m_core;
};
