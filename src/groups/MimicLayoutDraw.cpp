// CMimicLayout: the editor's canvas at its scale and the side panels around it.
#include "groups/MimicLayout.h"

#include "groups/DisplayCharSet.h"

#include "common/Utf8.h"
#include "model/Parameter.h"
#include "platform/TextFormat.h"

namespace {

// The panel gaps and widths are screen pixels and are not multiplied by the scale, so the side
// panels keep their width when the canvas grows.
constexpr int kPanelGap = 10;
constexpr int kMeasurementPanelWidth = 150;
constexpr int kTextPanelWidth = 160;
constexpr int kFramedButtonWidth = 120;
constexpr int kNumberGap = 2;
// A state glyph this wide puts the object's number further right.
constexpr int kWideStateGlyph = 179;
constexpr int kWideNumberOffset = 11;
constexpr int kTextRowHeight = 8; // LCD pixels of a display text row
// The first measurement line sits below two text rows: at scale 4 it starts 8 * 4 * 2 = 64 screen
// pixels under the canvas's top edge.
constexpr int kFirstMeasurementRow = 2;
constexpr unsigned kPanelText = platform::TextFormat::kCenter | platform::TextFormat::kVCenter |
                                platform::TextFormat::kSingleLine | platform::TextFormat::kNoPrefix;
constexpr std::string_view kPanelArrow = "<- ";

void DrawText(platform::CCanvas& dc, platform::Rect rect, std::string_view text, unsigned format)
{
    dc.DrawText(Utf8ToUtf16(text), rect, format);
}

// The cell is inverted before its edge is drawn, so the sunken border looks the same whether the
// cell is inverted or not.
void PanelCell(platform::CCanvas& dc, platform::Rect cell, std::string_view text, bool inverted)
{
    DrawText(dc, cell, text, kPanelText);
    if (inverted)
        dc.InvertRect(cell);
    dc.DrawEdge(cell, platform::Edge::kSunken, platform::Edge::kRect);
}

// The object numbers of an object and its object parts, beside their state glyphs.
void DrawNumbers(platform::CCanvas& dc, const CMimicItem& element, platform::Point origin, int scale)
{
    if (!element.IsObject())
        return;
    const auto& object = static_cast<const CMimicObject&>(element);
    // Part positions are relative to their parent, so this point serves as the origin for the
    // recursion below.
    const platform::Point at{origin.x + object.x * scale, origin.y + object.y * scale};
    if (object.number > 0 && object.IsObjectPart()) {
        // Only the first state's glyph decides the offset, so the number stays put while the
        // object cycles its states. At scale 4 a wide glyph puts it 11 * 4 + 2 = 46 screen pixels
        // right of the object's origin.
        const int offset = object.states[0] == kWideStateGlyph ? kWideNumberOffset : CMimicItem::kCellWidth;
        dc.TextOut({at.x + offset * scale + kNumberGap, at.y}, Utf8ToUtf16(std::to_string(object.number)));
    }
    for (const auto& part : object.parts)
        DrawNumbers(dc, *part, at, scale);
}

// A null item reads as an empty string, which DrawTextItem takes as nothing to draw.
std::string ValueText(const CParameter* item, int line)
{
    return item == nullptr ? std::string{} : Utf16ToUtf8(item->GetValue(line));
}

} // namespace

std::string CMimicLayout::MeasurementLine(const Measurement& slot)
{
    return ValueText(slot.item, slot.line);
}

void CMimicLayout::DrawCanvas(platform::CCanvas& dc, const platform::Rect& canvas, int drawScale)
{
    // ToLcd and the hit tests work from this rectangle and scale, so mouse positions are read
    // against the canvas as it was last drawn.
    screenRect = canvas;
    scale = drawScale;
    const platform::Point origin{canvas.left, canvas.top};
    const platform::Brush previous = dc.SelectBrush(platform::Brush::Solid(platform::kBlack));
    dc.SetBkMode(platform::BkMode::Transparent);
    // Later layers cover earlier ones: characters, then objects, then framed elements. ElementAt
    // searches these lists in the reverse order so that a click finds the topmost one.
    DrawAll(m_characters, dc, *m_charSet, origin, scale);
    DrawTextItem(dc);
    for (const auto& element : m_objects) {
        if (!element || !element->IsShown())
            continue;
        element->Draw(dc, *m_charSet, origin, scale);
        DrawNumbers(dc, *element, origin, scale);
    }
    for (const auto& element : m_framed) {
        if (element && element->IsShown())
            element->Draw(dc, *m_charSet, origin, scale);
    }
    DrawMeasurements(dc);
    if (!printing) {
        DrawMeasurementPanel(dc);
        DrawTextPanel(dc);
        DrawFramedPanel(dc);
    }
    dc.SelectBrush(previous);
}

void CMimicLayout::DrawTextItem(platform::CCanvas& dc) const
{
    const std::string text = ValueText(textItem, 0);
    if (text.empty())
        return;
    const int centre = (screenRect.left + screenRect.right) / 2;
    dc.TextOut({centre + kCellWidth * scale, screenRect.top}, Utf8ToUtf16(text));
}

void CMimicLayout::DrawMeasurements(platform::CCanvas& dc) const
{
    int shown = 0;
    for (std::size_t k = 0; k < m_measurements.size(); ++k) {
        const Measurement& slot = m_measurements[k];
        const std::string line = MeasurementLine(slot);
        // A line reading "-" is switched off. The item being edited is left out as well.
        if (line == "-" || (editedItem != nullptr && slot.item == editedItem))
            continue;
        const int top = screenRect.top + kTextRowHeight * scale * (static_cast<int>(k) + kFirstMeasurementRow);
        platform::Rect band{screenRect.left, top, screenRect.right, top + kTextRowHeight * scale};
        const std::string text = liveTexts != nullptr ? ValueText(liveTexts, shown) : "<" + line + ">";
        DrawText(dc, band, text, platform::TextFormat::kRight | platform::TextFormat::kSingleLine |
                                     platform::TextFormat::kNoPrefix);
        ++shown;
    }
}

void CMimicLayout::DrawMeasurementPanel(platform::CCanvas& dc)
{
    measurementCells.clear();
    const int left = screenRect.right + kPanelGap;
    for (std::size_t k = 0; k < m_measurements.size(); ++k) {
        const Measurement& slot = m_measurements[k];
        const int top = screenRect.top + kTextRowHeight * scale * (static_cast<int>(k) + kFirstMeasurementRow);
        const platform::Rect cell{left, top, left + kMeasurementPanelWidth, top + kTextRowHeight * scale};
        // A cell is stored for every slot, switched off or not, because ToggleMeasurement uses the
        // index of the cell it hits as the slot index.
        measurementCells.push_back(cell);
        const std::string line = MeasurementLine(slot);
        const std::string& label = slot.item->GetLabel();
        std::string text = label.empty() ? std::string{} : std::string(kPanelArrow);
        // A line that is on shows its value; one that is off shows the label, or the description
        // when the label is empty.
        if (line != "-")
            text += line;
        else
            text += label.empty() ? slot.item->GetDescription() : label;
        PanelCell(dc, cell, text, line != "-");
    }
}

void CMimicLayout::DrawTextPanel(platform::CCanvas& dc)
{
    // Emptied first so that no rectangle from an earlier drawing survives when there is no text
    // item.
    textCell = {};
    if (textItem == nullptr)
        return;
    const int left = screenRect.right + kPanelGap;
    textCell = {left, screenRect.top, left + kTextPanelWidth, screenRect.top + kTextRowHeight * scale};
    const std::string value = ValueText(textItem, 0);
    // A single space counts as off, just like an empty value, because ToggleTextItem writes a
    // space to switch the text off.
    PanelCell(dc, textCell, std::string(kPanelArrow) + textItem->GetDescription(), !value.empty() && value != " ");
}

void CMimicLayout::DrawFramedPanel(platform::CCanvas& dc)
{
    int left = screenRect.left;
    const int top = screenRect.bottom + kPanelGap;
    int n = 0;
    for (const auto& element : m_framed) {
        // Null slots are skipped before the counter advances, so they neither use up a button nor
        // leave a gap in the row.
        if (!element || n++ >= kFramedSlots)
            continue;
        const platform::Rect button{left, top, left + kFramedButtonWidth, top + kTextRowHeight * scale + kPanelGap};
        // The element keeps its button rectangle, which HitButton later tests clicks against.
        element->SetButtonRect(button);
        PanelCell(dc, button, element->GetLabel(), element->IsShown());
        left += kFramedButtonWidth;
    }
}
