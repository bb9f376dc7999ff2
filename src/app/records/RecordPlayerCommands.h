#pragma once
// "Send record data to device": the loaded record resampled and coded into slot 0 of the relay's
// signal player under the port lock, and on success the virtual measurement view put into
// record playback for that slot.

#include "platform/Semaphore.h"

class CFrameCommandHandlers;
class CMainFrame;

class CRecordPlayerCommands {
public:
    static constexpr int kSendRecordOperation = 42;
    static constexpr int kPlaybackSlot = 0;

    explicit CRecordPlayerCommands(CMainFrame& frame) : m_frame(frame) {}

    void OnSendRecordToDevice();

private:
    CMainFrame& m_frame;
    // Tried without waiting: a second start while the first pumps messages does nothing.
    platform::CSemaphore m_sendGuard{1, 1};
};

void RegisterRecordPlayerCommands(CFrameCommandHandlers& handlers, CRecordPlayerCommands& commands);
