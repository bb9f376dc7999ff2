#pragma once
// The dialog "Boot Pending": the device must be restarted for its changes to take effect; the user
// restarts it now or later. "Boot later" first shrinks the window towards the toolbar button that
// reminds of the pending restart, then closes it.

#include "common/DialogModel.h"

#include <optional>
#include <string_view>
#include <vector>

class CBootPendingDlg : public CDialogModel {
public:
    static constexpr int kTemplateId = 207;
    static constexpr int kIdBootNow = 1010;
    static constexpr int kIdBootLater = 1011;
    // The message, which has no id of its own.
    static constexpr std::u16string_view kMessageText = u"The device has to be restarted for all changes to take effect.";

    // Where the window shrinks to: a 24 x 24 square at (445, 40) of the screen, or of the main
    // window's normal position while that is shown normally.
    static constexpr DialogPoint kTargetCorner{445, 40};
    static constexpr int kTargetSize = 24;
    static constexpr int kShrinkSteps = 20;
    static constexpr uint32_t kStepPauseMs = 10;

    CBootPendingDlg();

    bool IsBootNow() const { return m_bootNow; }

    // The main window's normal top-left corner, when it is shown normally (set by the view).
    void SetOwnerOrigin(std::optional<DialogPoint> origin) { m_ownerOrigin = origin; }

    // The window's rectangles of the shrinking, one a step: each edge moves from `from` towards
    // `to` in equal steps of a fixed-point number with six fraction bits.
    static std::vector<DialogRect> ShrinkSteps(const DialogRect& from, const DialogRect& to);

protected:
    void OnInitDialog() override;
    void OnCommand(int id) override;

private:
    void ShrinkTowardsToolbar();

    bool m_bootNow = false;
    std::optional<DialogPoint> m_ownerOrigin;
};
