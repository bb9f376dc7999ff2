#pragma once
// The Edit commands of the matrix and event pages: clearing the output matrix's connections of the
// current matrix page and the event log's list. Each runs once at a time: the message pumping of
// a long wait could otherwise start it again.

#include "platform/Semaphore.h"

#include <cstdint>

class CFrameCommandHandlers;
class CMainFrame;

class CGroupClearCommands {
public:
    // How long the clearing waits for the worker's job on the model to end.
    static constexpr uint32_t kModelWaitMs = 15000;

    explicit CGroupClearCommands(CMainFrame& frame) : m_frame(frame) {}

    void OnClearMatrix();
    void OnClearEventBuffer();

private:
    CMainFrame& m_frame;
    platform::CSemaphore m_clearMatrixGuard{1, 1};
    platform::CSemaphore m_clearEventsGuard{1, 1};
};

void RegisterGroupClearCommands(CFrameCommandHandlers& handlers, CGroupClearCommands& commands);
