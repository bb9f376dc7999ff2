#pragma once
// What the caption pane shows of the device above the page: the device header (name and type,
// custom name, sub and main location) and the list of the disturbance records the relay holds.
// The caption pane passes the device's texts, so these draw from whatever holds them.

#include "platform/Canvas.h"

#include <string>

struct DeviceHeaderTexts {
    std::string deviceName;
    std::string deviceType;
    std::string customName;
    std::string subLocation;
    std::string mainLocation;
};

// At x 20, or 35 while the parameter view prints: "name type" in the header font at y 5, the
// other three in the header-line font at y 25, 45 and 65. The text colour ends black.
void DrawDeviceHeader(platform::CCanvas& dc, const DeviceHeaderTexts& texts, bool printing);

// "AVAILABLE RECORDS:" at (400, 5) and the lines of the record list text from (530, 5) on, 15
// pixels apart: "None" for a text shorter than 6 characters, and after the last line
// "  <---- " and the program's name.
void DrawRecordList(platform::CCanvas& dc, const std::string& recordList, const std::string& programName);
