#pragma once
// The two editor controls of the parameter view as the editing logic drives them: an edit box and
// a drop-down list, placed over the value being edited. The widget implements it with real
// controls; headless runs have none and read the editor's own state instead.

#include <string>
#include <vector>

// A control's place in window pixels.
struct EditorRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const EditorRect&) const = default;
};

class IParamViewEditorControls {
public:
    virtual ~IParamViewEditorControls() = default;

    // The absolute height of the edit box's font; 0 when it has none.
    virtual int EditFontHeight() const = 0;
    // Shown at `place` on top, focused, holding `text` all selected with the caret in view.
    virtual void ShowEditBox(const EditorRect& place, const std::u16string& text) = 0;
    // The text replaced as if typed (the box is modified).
    virtual void ReplaceEditText(const std::u16string& text) = 0;
    // Shown at `place` with the entries, `selected` chosen (-1: none).
    virtual void ShowList(const EditorRect& place, const std::vector<std::u16string>& entries, int selected) = 0;
    virtual void SelectListEntry(int index) = 0;
    virtual void HideEditors() = 0;
    // The page is drawn again.
    virtual void Repaint() = 0;
};
