#pragma once
// The caption pane apart from being a widget: its nine folder buttons (their folders, captions,
// enabling and which one reads bold), the group-list row remembered per folder, and the texts of
// the device header it draws above the parameter row.

#include "model/DevicePageHeader.h"

#include <QString>

#include <array>
#include <span>

class CDevice;
class CGroupViewCore;
class CLanguageTable;

class CCaptionViewCore {
public:
    static constexpr int kFolders = 9;
    // The logo drawn in the top-right corner, from the current folder.
    static constexpr const char* kLogoFile = "logo3.bmp";

    // The buttons left to right: control id, folder, caption of the template, x in dialog units.
    struct FolderButton {
        int control;
        int folder;
        const char* caption;
        int x;
    };
    static std::span<const FolderButton> Buttons();
    // The folder a button's command passes; 0 for another control.
    static int FolderOfControl(int control);
    // The caption of folder 1..9: the translation's "Folders" item folder - 1 for 1..7 where the
    // table (the program's when none is given) has it, else the template's.
    static QString FolderCaption(int folder, const CLanguageTable* table);

    // The buttons stay disabled until a connection or an opened document finds that the folder
    // view applies.
    void EnableFolderButtons(bool enable) { m_buttonsEnabled = enable; }
    bool AreFolderButtonsEnabled() const { return m_buttonsEnabled; }

    void RememberFolderRow(int folder, int row);
    // The remembered row, 0 for none and for a folder outside 1..9.
    int GetFolderRow(int folder) const;
    // The group that the list's row table holds at the remembered row (row 0 when none is
    // remembered); 0 for a folder outside 1..9.
    int GetFolderGroup(int folder, const CGroupViewCore& list) const;
    void ResetFolderRows() { m_rows.fill(0); }

    // The header of the parameter row.
    static DeviceHeaderTexts HeaderTexts(const CDevice& device);

private:
    bool m_buttonsEnabled = false;
    std::array<int, kFolders> m_rows{};
};
