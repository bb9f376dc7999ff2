#pragma once
// What a group's page drawing reads of the parameter view and writes back into it. The view owns
// one and hands it, with the canvas, to the group it draws; the special groups and the painters
// receive the same pair. Drawing runs on the user-interface thread only.

#include "model/GroupType.h"
#include "platform/Canvas.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

struct PageViewState {
    // The kind of the page drawn last, by which the view routes its mouse input: 0 plain rows,
    // else the special group's type (4, 5, 16, 10, 19, 26, 28, 31, 53).
    int32_t pageKind = kGroupTypePlain;
    // The page's extent; a drawing only ever enlarges it (the arc-protection page sets it).
    int32_t pageWidth = 0;
    int32_t pageHeight = 0;
    // Printing: the page then leaves out backgrounds, boxes, icons and coloured texts.
    bool printing = false;
    int32_t printPage = 0; // the job's page being printed, from 1
    // The item at which the next printed page goes on; 0 once the group is complete.
    int32_t printContinuationRow = 0;
    // Printing: the page rows one sheet holds (0: no limit). A sheet that is full ends before the
    // next item, which becomes the continuation row, so a long group goes onto several sheets
    // instead of being shrunk onto one.
    int32_t printSheetRows = 0;
    platform::Point scroll;  // the view's scroll position, page pixels
    platform::Rect client;   // the view's client rectangle
    bool drawEdge = true;    // Settings "DrawEdge": the 3-D frames around blocks of rows
    bool connected = false;  // the main window is connected to a relay

    // Asks the communication worker to read the groups still flagged not yet read.
    std::function<void()> requestFlaggedGroupsRead;
    // The page font, for the view's in-place editors to match the page.
    std::function<void(const platform::Font&)> setEditorFont;

    void GrowPage(int32_t width, int32_t height)
    {
        pageWidth = std::max(pageWidth, width);
        pageHeight = std::max(pageHeight, height);
    }

    // A message met while drawing, for the view to show once its paint is over: a message box
    // opened inside a paint would paint the page again beneath itself, and again for every
    // paint. Each text is reported once for as long as this view state lives.
    void ReportAfterPaint(std::string text)
    {
        if (reported.insert(text).second)
            pendingReports.push_back(std::move(text));
    }
    // The messages not shown yet, in the order they were met.
    std::vector<std::string> TakeReports() { return std::exchange(pendingReports, {}); }

    std::vector<std::string> pendingReports;
    std::set<std::string> reported;
};

// The canvas and the view state of one page drawing.
struct PageContext {
    platform::CCanvas& dc;
    PageViewState& view;

    bool Printing() const { return view.printing; }
};
