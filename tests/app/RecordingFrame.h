/*
 * Replaces the frame's timers and status line with plain containers: no timer ever fires, and a
 * test reads which ones are set and which texts were shown, oldest first.
 */
#pragma once
// The frame's timers and status bar as tests record them.

#include "app/frame/FrameTimers.h"
#include "app/frame/FrameView.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class RecordingTimers : public IFrameTimers {
public:
    // Setting a running timer again replaces its period.
    void SetTimer(int id, uint32_t periodMs) override { running[id] = periodMs; }
    void KillTimer(int id) override { running.erase(id); }
    std::map<int, uint32_t> running;
};

class StatusView : public CNoFrameView {
public:
    void SetStatusText(const std::string& text) override { statuses.push_back(text); }
    std::vector<std::string> statuses;
};
