#pragma once
// The parameter view's in-place editor as the display items of a group page reach it: a table
// layout opens it on the cell clicked, a keypad takes clicks only while a view is there. The view
// installs itself; headless runs and tests keep the default, which has no view.

class CParameter;

namespace shell {

class IPageEditor {
public:
    // The editor in use; never null.
    static IPageEditor& Current();
    // Installs it (null: back to the default). The caller keeps it alive while installed.
    static void SetCurrent(IPageEditor* editor);

    virtual ~IPageEditor() = default;

    // A parameter view is there to edit in.
    virtual bool IsAvailable() const = 0;
    // Opens the editor on element `element` of `item`, its right edge at `rightX` and its top at
    // `topY` (window pixels), `width` pixels wide.
    virtual void BeginEdit(CParameter& item, int element, int rightX, int topY, int width) = 0;
};

class CNoPageEditor : public IPageEditor {
public:
    bool IsAvailable() const override { return false; }
    void BeginEdit(CParameter&, int, int, int, int) override {}
};

} // namespace shell
