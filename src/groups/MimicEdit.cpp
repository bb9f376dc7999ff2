// CMimicGroup: the editor's mouse: picking, placing, dragging, erasing and the panels, and the
// values the view edits in place.
#include "groups/MimicGroup.h"

#include "common/Host.h"
#include "common/MessageCatalog.h"
#include "common/Utf8.h"

namespace {

constexpr int kEraseCode = ' ';

// Both OK and Yes count as consent; any other answer leaves the display as it is.
bool AskClearDisplay()
{
    MessageBoxContent content;
    content.lines[0] = Utf8ToUtf16(CMimicGroup::kClearQuestion);
    content.icon = kIconQuestion;
    content.okMode = true;
    content.no = false;
    content.defaultButton = kButtonYes;
    // No caption of its own: the box shows the program's title.
    const int answer = IHost::Current().AskQuestion(content);
    return answer == kResultOk || answer == kResultYes;
}

} // namespace

// The first area that claims the point ends the press: picker, palette, an element on the canvas,
// the panels, placing, then the empty canvas. The result tells only whether the press was
// processed, so a click that hits nothing still gives true.
bool CMimicGroup::OnLButtonDown(int x, int y)
{
    if (!m_valid.load() || m_readOnly.load())
        return false;
    const platform::Point p{x, y};
    return WithModel([&](Model& model) {
        CMimicLayout& layout = model.layout;
        m_dragging = m_moved = m_placedNew = false;
        // Set even for a mere choice in the picker; the next write then stores the layout before
        // it compares values.
        m_edited = true;
        layout.selected = nullptr;
        m_mouse = p;
        // Picker and palette exclude each other: a choice in one clears the other's, so a single
        // thing is selected for placing.
        if (model.charSet.HitTestPicker(x, y)) {
            model.library.SetSelected(-1);
            return;
        }
        if (model.library.HitTestPalette(p)) {
            model.charSet.ClearSelection();
            return;
        }
        if (layout.InCanvas(p) && layout.SelectAt(p)) {
            // The erased element may be the one m_hover points at, so the pointer is dropped first
            // and then looked up anew from what remains at the point.
            if (model.charSet.GetSelectedCode() == kEraseCode && layout.EraseSelected())
                m_hover = nullptr;
            else
                m_dragging = true;
            m_hover = layout.ElementAt(p);
            return;
        }
        if (layout.ToggleMeasurement(p) || layout.ToggleTextItem(p) || layout.ToggleFramed(p))
            return;
        if (layout.PlaceAt(p)) {
            m_dragging = true;
            // Makes OnLButtonUp open the text edit for the new element even if the mouse has
            // moved.
            m_placedNew = true;
            m_hover = layout.selected;
            return;
        }
        if (layout.InCanvas(p)) {
            m_hover = nullptr;
            if (AskClearDisplay())
                layout.ClearDisplay();
            SetForceWrite(true);
            return;
        }
        // With a live objects item the next drawing would set the states from its values again, so
        // cycling is for layouts without one.
        if (layout.liveObjects == nullptr)
            layout.CycleAllStates();
    });
}

// A read-only page still follows the hover element; only dragging is barred there.
bool CMimicGroup::OnMouseMove(int x, int y)
{
    if (!m_valid.load())
        return false;
    const platform::Point p{x, y};
    bool repaint = false;
    WithModel([&](Model& model) {
        CMimicLayout& layout = model.layout;
        m_mouse = p;
        m_moved = true;
        // Leaving the canvas ends the drag and drops the selection, so coming back with the button
        // still down does not resume it.
        if (!layout.InCanvas(p)) {
            repaint = m_hover != nullptr;
            m_dragging = false;
            layout.selected = nullptr;
            m_hover = nullptr;
            return;
        }
        // While something is selected it stays the hover element, even when dragged across another
        // one.
        CMimicItem* hover = layout.selected != nullptr ? layout.selected : layout.ElementAt(p);
        repaint = hover != m_hover;
        m_hover = hover;
        if (m_dragging && !m_readOnly.load())
            repaint = layout.DragTo(p) || repaint;
    });
    return repaint;
}

bool CMimicGroup::OnLButtonUp(int x, int y)
{
    if (!m_valid.load() || m_readOnly.load())
        return false;
    const platform::Point p{x, y};
    bool store = true;
    const bool handled = WithModel([&](Model& model) {
        CMimicLayout& layout = model.layout;
        m_edited = true;
        m_hover = layout.ElementAt(p);
        m_dragging = false;
        if (m_placedNew) {
            m_placedNew = false;
            layout.EditText(true);
        } else if (!m_moved && layout.selected != nullptr &&
                   (layout.RenumberObjectAt(p) || layout.EditText(false))) {
            store = false;
        }
        layout.selected = nullptr;
        // The dialog may have deleted what the mouse pointed at.
        m_hover = layout.ElementAt(p);
    });
    // When a read holds the page, the lambda has not run, so handled is false and nothing is
    // stored.
    if (handled && store)
        StoreLayout();
    return handled;
}

// Measurement lines are tried before the text line. The editor position has a meaning only with a
// non-null result: after a miss it holds no target, and on an invalid or read-only page it is not
// written at all.
CParameter* CMimicGroup::HitTestEditableItem(int x, int y, int& editorX, int& editorY, int& line)
{
    CParameter* hit = nullptr;
    if (m_valid.load() && !m_readOnly.load()) {
        WithModel([&](Model& model) {
            platform::Point editor;
            const platform::Point p{x, y};
            hit = model.layout.HitTestMeasurement(p, editor, line);
            if (hit == nullptr)
                hit = model.layout.HitTestTextItem(p, editor, line);
            editorX = editor.x;
            editorY = editor.y;
        });
    }
    if (hit == nullptr)
        m_edited = true;
    return hit;
}

// While a read holds the page WithModel runs nothing, and the previous edited item stays set.
void CMimicGroup::SetEditedItem(CParameter* item)
{
    WithModel([&](Model& model) { model.layout.editedItem = item; });
}
