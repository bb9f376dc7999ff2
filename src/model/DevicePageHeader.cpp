/*
 * Draws the device captions and the record list at fixed pixel positions straight onto the canvas
 * it is given. Both functions set colour, background mode and font themselves before the first
 * text, so neither relies on what was drawn earlier or on the other having run.
 */
#include "model/DevicePageHeader.h"

#include "common/LineTools.h"
#include "model/PageText.h"
#include "model/SharedGdiObjects.h"
#include "platform/CanvasSelection.h"

namespace {

constexpr platform::Colour kHeaderColour{15, 15, 15};
constexpr std::size_t kShortestRecordList = 6;

} // namespace

void DrawDeviceHeader(platform::CCanvas& dc, const DeviceHeaderTexts& texts, bool printing)
{
    const int x = printing ? 35 : 20;
    dc.SetTextColor(kHeaderColour);
    dc.SetBkMode(platform::BkMode::Transparent);
    {
        // The selection lives only in this block and ends before the colour is set back.
        platform::CCanvasSelection selection(dc);
        selection.SelectFont(PageFonts().header);
        DrawUtf8Text(dc, x, 5, texts.deviceName + " " + texts.deviceType);
        selection.SelectFont(PageFonts().headerLine);
        DrawUtf8Text(dc, x, 25, texts.customName);
        DrawUtf8Text(dc, x, 45, texts.subLocation);
        DrawUtf8Text(dc, x, 65, texts.mainLocation);
    }
    dc.SetTextColor(platform::kBlack);
}

void DrawRecordList(platform::CCanvas& dc, const std::string& recordList, const std::string& programName)
{
    dc.SetTextColor(platform::kBlack);
    dc.SetBkMode(platform::BkMode::Transparent);
    platform::CCanvasSelection selection(dc);
    selection.SelectFont(PageFonts().page);
    DrawUtf8Text(dc, 400, 5, "AVAILABLE RECORDS:");
    // The size counts bytes of the whole text, line ends included: five bytes still give "None",
    // six are split into lines.
    if (recordList.size() < kShortestRecordList) {
        DrawUtf8Text(dc, 530, 5, "None  <---- " + programName);
        return;
    }
    const std::vector<std::string_view> lines = SplitLines(recordList);
    int y = 5;
    for (std::size_t i = 0; i < lines.size(); ++i, y += 15) {
        std::string text(lines[i]);
        // Comparing i + 1 avoids subtracting from an unsigned size. With three lines the rows lie
        // at y 5, 20 and 35, and the one at 35 gets the marker.
        if (i + 1 == lines.size())
            text += "  <---- " + programName;
        DrawUtf8Text(dc, 530, y, text);
    }
}
