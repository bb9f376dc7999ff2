#pragma once
// The state of one control of a dialog as its headless object keeps it: what the window shows of
// the control and what the user has changed in it. A view copies this into its widget and reports
// the user's acts back to the dialog object.

#include <cstdint>
#include <string>
#include <vector>

// Kinds of control that the dialog object treats differently; the view chooses its widget.
enum class DialogControlKind {
    Static,    // a label, a picture or a progress bar
    Button,    // a push button (also one that shows a check like a radio button)
    CheckBox,  // a click toggles its check
    Edit,
    List,      // a drop-down list or a list box
    Slider,    // a track bar: its range and position are `low`, `high` and `position`
};

struct DialogControl {
    DialogControlKind kind = DialogControlKind::Static;
    std::u16string text;               // a button's or label's caption, an edit's contents
    // Counts the changes of `text` made by the dialog object (not by typing), so that a view
    // overwrites what it shows (a translated caption, say) only when the dialog set a new text.
    uint32_t textRevision = 0;
    bool enabled = true;
    bool visible = true;
    bool checked = false;
    bool readOnly = false;             // an edit the user cannot type into
    bool password = false;             // an edit that shows its contents masked
    int maxLength = 0;                 // the longest text the user may type (0: no limit)
    std::vector<std::u16string> items; // a list's entries
    int selection = -1;                // a list's selected entry; below 0 none
    // A list box of several selected entries: their indexes in ascending order.
    bool multiSelect = false;
    std::vector<int> selections;
    int low = 0;                       // a progress bar's range and position
    int high = 100;
    int position = 0;
};
