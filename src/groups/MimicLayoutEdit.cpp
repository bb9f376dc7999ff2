// CMimicLayout: what the editor's mouse does to the elements and the panels' items.
#include "groups/MimicLayout.h"

#include "groups/DisplayCharSet.h"
#include "groups/MimicFramedObject.h"
#include "groups/MimicSymbolLibrary.h"
#include "groups/TextInputDlg.h"

#include "common/Utf8.h"
#include "model/DeviceText.h"
#include "model/Parameter.h"

#include <algorithm>

namespace {

// The row height and first row must equal the values used for drawing, or clicks would land on a
// different measurement line than the one shown.
constexpr int kTextRowHeight = 8;
constexpr int kFirstMeasurementRow = 2;
constexpr int kMaxObjectNumber = 32;
constexpr std::size_t kOfferedNumbers = 10;
// EditText stops gathering characters from a run once the text has this length.
constexpr std::size_t kMaxEditedText = 255;
constexpr int kLivePanelWidth = 150;
constexpr int kLiveEditorOffset = 140;
constexpr int kEditorTop = 7;
constexpr int kTextEditorInset = 10;
constexpr int kInsideEditorInset = 5; // LCD pixels left of the canvas's right edge
constexpr std::u16string_view kOff = u"-";
constexpr std::u16string_view kFirstMeasurement = u"IL1";
constexpr std::u16string_view kTextOff = u" ";
constexpr std::u16string_view kTextOn = u"SubLoc";

// Rounds towards minus infinity, where plain division rounds towards zero. With b = 4, -1 gives
// -((1 + 3) / 4) = -1 and -5 gives -2, so positions left of or above the canvas don't collapse
// onto pixel 0.
int FloorDiv(int a, int b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

bool Holds(const MimicSlots& slots, const CMimicItem* element)
{
    return element != nullptr &&
           std::any_of(slots.begin(), slots.end(), [element](const auto& slot) { return slot.get() == element; });
}

// Deleting an element leaves a null slot behind, so the free room is found by counting the
// occupied slots and not from the list's size.
bool HasFreeSlot(const MimicSlots& slots, int capacity)
{
    return std::count_if(slots.begin(), slots.end(), [](const auto& slot) { return slot != nullptr; }) < capacity;
}

// A changed value marks the item for the next write.
void SetItemValue(CParameter& item, int line, std::u16string_view text)
{
    // An unchanged value returns early, so the item is not queued for a needless write.
    if (item.GetValue(line) == text)
        return;
    item.SetValue(line, text);
    item.SetWriteFlags(kWriteChanged);
    item.ClearReadFlags(kReadSynchronised);
}

bool IsTextOn(const CParameter& item)
{
    const std::u16string value = item.GetValue(0);
    return !value.empty() && value != kTextOff;
}

} // namespace

platform::Point CMimicLayout::ToLcd(platform::Point page) const
{
    // Keeps the divisor at 1 or more, even if the scale is still zero.
    const int s = std::max(scale, 1);
    return {FloorDiv(page.x - screenRect.left, s), FloorDiv(page.y - screenRect.top, s)};
}

CMimicItem* CMimicLayout::ElementAt(platform::Point page)
{
    if (!InCanvas(page))
        return nullptr;
    const platform::Point p = ToLcd(page);
    for (const auto& element : m_framed) {
        // The cell rectangle is relative to the element, so it is taken at scale 1 and moved to
        // the element's LCD position before the test.
        if (element && element->IsShown() && element->GetCellRect(1).Offset(element->x, element->y).Contains(p))
            return element.get();
    }
    if (CMimicItem* object = FindAt(m_objects, p, *m_charSet))
        return object;
    return FindAt(m_characters, p, *m_charSet);
}

bool CMimicLayout::SelectAt(platform::Point page)
{
    // A click that hits nothing also clears the previous selection.
    selected = ElementAt(page);
    if (selected == nullptr)
        return false;
    const platform::Point p = ToLcd(page);
    // Remembers where inside the element it was grabbed, in LCD pixels. Grabbing an element at x =
    // 15 from x = 20 stores 5, so dragging to 30 puts it at 25 and it doesn't jump to the pointer.
    grabOffset = {p.x - selected->x, p.y - selected->y};
    return true;
}

// Destroys the element but keeps its slot as null. The selection is a plain pointer into these
// lists, so it has to be dropped along with the element. Framed elements are not searched.
void CMimicLayout::DeleteElement(const CMimicItem* element)
{
    for (MimicSlots* slots : {&m_characters, &m_objects}) {
        for (auto& slot : *slots) {
            if (slot.get() == element)
                slot.reset();
        }
    }
    if (selected == element)
        selected = nullptr;
}

bool CMimicLayout::EraseSelected()
{
    // Framed elements can be selected too, but they are in neither list and so can't be erased
    // here. A null selection also returns false.
    if (!Holds(m_characters, selected) && !Holds(m_objects, selected))
        return false;
    DeleteElement(selected);
    return true;
}

bool CMimicLayout::ToggleMeasurement(platform::Point page)
{
    for (std::size_t k = 0; k < measurementCells.size() && k < m_measurements.size(); ++k) {
        if (!measurementCells[k].Contains(page))
            continue;
        const Measurement& slot = m_measurements[k];
        // Any value other than "-" is switched off; from "-" the line always comes back as IL1,
        // not as the value it had before.
        SetItemValue(*slot.item, slot.line, slot.item->GetValue(slot.line) == kOff ? kFirstMeasurement : kOff);
        return true;
    }
    return false;
}

bool CMimicLayout::ToggleTextItem(platform::Point page)
{
    if (textItem == nullptr || !textCell.Contains(page))
        return false;
    SetItemValue(*textItem, 0, IsTextOn(*textItem) ? kTextOff : kTextOn);
    return true;
}

bool CMimicLayout::ToggleFramed(platform::Point page)
{
    for (const auto& element : m_framed) {
        if (!element || !element->HitButton(page))
            continue;
        // HitButton has already flipped the kind, so the value stored in the parameter below is
        // the new one.
        const auto& framed = static_cast<const CMimicObject&>(*element);
        if (framed.parameter != nullptr)
            StoreMimicElement(*framed.parameter, 0, framed.kind, false);
        return true;
    }
    return false;
}

// A selected character code takes precedence, and the library symbol is used only when that code
// is 0. The code kFirstPrintable places nothing.
bool CMimicLayout::PlaceAt(platform::Point page)
{
    if (!InCanvas(page))
        return false;
    const platform::Point p = ToLcd(page);
    const int code = m_charSet->GetSelectedCode();
    bool placed = false;
    if (code != 0 && code != kFirstPrintable)
        placed = PlaceGlyph(p, code);
    else if (code == 0 && m_library != nullptr && m_library->GetSelected() >= 0 &&
             m_library->GetSelected() < m_library->GetCount())
        placed = PlaceSymbol(p, m_library->GetSymbol(m_library->GetSelected()));
    // Both placing methods set the selection on success, so the new element can be dragged on
    // straight away with the same button press.
    if (placed)
        grabOffset = {p.x - selected->x, p.y - selected->y};
    return placed;
}

bool CMimicLayout::PlaceGlyph(platform::Point lcd, int code)
{
    CMimicItem* made = CreateElement(m_characters, kCharacterSlots, ElementType::Character);
    if (made == nullptr)
        return false;
    const GlyphBounds bounds = m_charSet->GetGlyphBounds(code);
    made->code = code;
    // Centres the glyph's visible pixels on the click, not its whole cell. With columns 0 to 4 and
    // rows 0 to 6, a click at (20, 10) gives x = 20 - 2 = 18 and y = 10 - 3 = 7.
    made->x = static_cast<int8_t>(lcd.x - (bounds.firstColumn + bounds.lastColumn) / 2);
    made->y = static_cast<int8_t>(lcd.y - (bounds.topRow + bounds.bottomRow) / 2);
    selected = made;
    return true;
}

bool CMimicLayout::PlaceSymbol(platform::Point lcd, const CMimicObject& symbol)
{
    std::deque<int> numbers = FreeNumbers();
    // The instance takes its object numbers from the front of the queue and comes back null when
    // they run out, in which case nothing is placed.
    std::unique_ptr<CMimicItem> instance = symbol.CreateInstance(numbers);
    if (!instance)
        return false;
    // A symbol with at least one object part goes to the objects; one without goes to the
    // characters and shares their capacity.
    const bool object = instance->CountObjectParts() > 0;
    MimicSlots& slots = object ? m_objects : m_characters;
    const int capacity = object ? kObjectSlots : kCharacterSlots;
    if (!HasFreeSlot(slots, capacity))
        return false;
    instance->x = static_cast<int8_t>(lcd.x);
    instance->y = static_cast<int8_t>(lcd.y);
    // The pointer is taken before ownership moves into the slot list, since the instance is empty
    // after the move.
    selected = instance.get();
    PlaceElement(slots, capacity, std::move(instance));
    return true;
}

// Offers the lowest unused numbers, at most ten of them. With 1 and 3 in use and 40 object
// parameters, the limit is 32 and the result is 2 and 4 to 12.
std::deque<int> CMimicLayout::FreeNumbers() const
{
    std::vector<int> used;
    CollectNumbersOfAll(m_objects, used);
    CollectNumbersOfAll(m_characters, used);
    std::deque<int> free;
    const int highest = std::min(objectParameterCount, kMaxObjectNumber);
    for (int n = 1; n <= highest && free.size() < kOfferedNumbers; ++n) {
        if (std::find(used.begin(), used.end(), n) == used.end())
            free.push_back(n);
    }
    return free;
}

// Characters and objects are destroyed, while framed elements stay in their slots and are only set
// to kind 0. That kind, an empty text and "-" for each measurement are also stored in the
// parameters, so the device data follows the cleared canvas.
void CMimicLayout::ClearDisplay()
{
    for (MimicSlots* slots : {&m_characters, &m_objects}) {
        for (auto& slot : *slots)
            slot.reset();
    }
    selected = nullptr;
    for (const auto& element : m_framed) {
        if (!element)
            continue;
        element->SetKind(0);
        if (CParameter* parameter = static_cast<const CMimicObject&>(*element).parameter)
            StoreMimicElement(*parameter, 0, 0, false);
    }
    if (textItem != nullptr)
        SetItemValue(*textItem, 0, u"");
    for (const Measurement& slot : m_measurements)
        SetItemValue(*slot.item, slot.line, kOff);
}

void CMimicLayout::CycleAllStates()
{
    for (MimicSlots* slots : {&m_objects, &m_characters}) {
        for (const auto& element : *slots) {
            if (element)
                element->CycleState();
        }
    }
}

bool CMimicLayout::DragTo(platform::Point page)
{
    if (selected == nullptr)
        return false;
    const platform::Point p = ToLcd(page);
    const platform::Rect cell = selected->GetCellRect(1);
    const GlyphBounds bounds = selected->GetGlyphBounds(*m_charSet);
    // The limits keep the element inside the display: with m_width 128, cell.left 0 and lastColumn
    // 4, x stays within 0 to 123. The inner max keeps the upper limit from falling below the lower
    // one for an element wider than the display, which std::clamp doesn't allow.
    const int x = std::clamp(p.x - grabOffset.x, -cell.left, std::max(-cell.left, m_width - bounds.lastColumn - 1));
    const int y = std::clamp(p.y - grabOffset.y, -cell.top, std::max(-cell.top, m_height - bounds.bottomRow - 1));
    // Returns false when the position is unchanged, for instance when the pointer moves within one
    // LCD pixel or the element is already held at an edge.
    if (x == selected->x && y == selected->y)
        return false;
    selected->x = static_cast<int8_t>(x);
    selected->y = static_cast<int8_t>(y);
    return true;
}

// Returns true whenever an object is selected, even if the point hits no numbered part and nothing
// changes.
bool CMimicLayout::RenumberObjectAt(platform::Point page)
{
    if (!Holds(m_objects, selected))
        return false;
    CMimicItem* hit = selected->HitTestDeep(ToLcd(page), *m_charSet);
    if (hit != nullptr && hit->IsObject()) {
        const auto& part = static_cast<const CMimicObject&>(*hit);
        if (part.IsObjectPart() && part.number > 0) {
            // The list includes the part's own number, so Renumber moves on to a different one.
            std::vector<int> used;
            CollectNumbersOfAll(m_objects, used);
            CollectNumbersOfAll(m_characters, used);
            hit->Renumber(used, std::min(objectParameterCount, kMaxObjectNumber));
        }
    }
    return true;
}

// Returns false only when the selection is not editable text; cancelling or entering nothing still
// returns true. The edited run is replaced by a new one and not changed in place.
bool CMimicLayout::EditText(bool removeOnCancel)
{
    CMimicItem* element = selected;
    if (!Holds(m_characters, element) || element->code < kFirstPrintable || element->code > kLastRunCharacter)
        return false;
    // A run keeps its first character in its own code and the rest in its children, which GetChild
    // ends with null.
    std::string text(1, static_cast<char>(element->code));
    for (int k = 0; const CMimicItem* part = element->GetChild(k); ++k) {
        if (text.size() >= kMaxEditedText)
            break;
        text.push_back(static_cast<char>(part->code));
    }
    UnescapeHexPairs(text);
    // The position is copied now because the element is destroyed before the new run is made.
    const platform::Point at{element->x, element->y};
    CTextInputDlg dialog;
    dialog.SetText(text);
    if (dialog.DoModal() != CDialogModel::kIdOk) {
        if (removeOnCancel)
            DeleteElement(element);
        return true;
    }
    // Deleting first frees the old slot, so an edit also succeeds when all character slots were
    // taken. It also means that confirming an empty text removes the run.
    DeleteElement(element);
    std::string entered;
    dialog.GetText(entered);
    CDisplayCharSet::MapNordicLetters(entered);
    if (entered.empty() || !HasFreeSlot(m_characters, kCharacterSlots))
        return true;
    std::vector<std::unique_ptr<CMimicItem>> characters;
    std::vector<const CMimicItem*> run;
    for (char c : entered) {
        // The cast through unsigned char keeps codes above 127 positive where char is signed.
        characters.push_back(std::make_unique<CMimicItem>(at.x, at.y, static_cast<unsigned char>(c)));
        // The run holds plain pointers into the characters vector, which must therefore outlive
        // the call to CreateTextRun.
        run.push_back(characters.back().get());
    }
    std::unique_ptr<CMimicObject> made = CreateTextRun(run);
    selected = made.get();
    PlaceElement(m_characters, kCharacterSlots, std::move(made));
    return true;
}

// Sets editor and line only when an item is returned. With live texts the click area is the strip
// right of the canvas; otherwise it is the canvas's right quarter, so a canvas from 0 to 256
// accepts x from 128 + 64 = 192 up to 255.
CParameter* CMimicLayout::HitTestMeasurement(platform::Point page, platform::Point& editor, int& line) const
{
    const int width = screenRect.Width();
    const int left = liveTexts != nullptr ? screenRect.right : (screenRect.left + screenRect.right) / 2 + width / 4;
    const int right = liveTexts != nullptr ? screenRect.right + kLivePanelWidth : screenRect.right;
    if (page.x < left || page.x >= right)
        return nullptr;
    const int band = kTextRowHeight * scale;
    for (std::size_t k = 0; k < m_measurements.size(); ++k) {
        const Measurement& slot = m_measurements[k];
        // Switched-off lines can be hit only in the live strip, since the canvas shows nothing to
        // click for them.
        if (liveTexts == nullptr && MeasurementLine(slot) == "-")
            continue;
        const int top = screenRect.top + band * (static_cast<int>(k) + kFirstMeasurementRow);
        if (page.y < top || page.y >= top + band)
            continue;
        editor = {liveTexts != nullptr ? screenRect.right + kLiveEditorOffset : screenRect.right - kInsideEditorInset * scale,
                  top + kEditorTop};
        line = slot.line;
        return slot.item;
    }
    return nullptr;
}

CParameter* CMimicLayout::HitTestTextItem(platform::Point page, platform::Point& editor, int& line) const
{
    if (textItem == nullptr)
        return nullptr;
    const std::u16string text = textItem->GetValue(0);
    if (text.empty())
        return nullptr;
    const int centre = (screenRect.left + screenRect.right) / 2;
    // The area grows by one cell per UTF-16 unit: 6 units at scale 4 make it 6 * 4 = 24 times
    // kCellWidth wide.
    const platform::Rect area{centre, screenRect.top, centre + static_cast<int>(text.size()) * kCellWidth * scale,
                              screenRect.top + kTextRowHeight * scale};
    if (!area.Contains(page))
        return nullptr;
    editor = {area.right - kTextEditorInset, area.top + kEditorTop};
    line = 0;
    return textItem;
}
