// The font converter's window, run through the program's dialog host: every control has its
// widget, moving the height slider reaches the dialog and its value edit, the preview follows the
// character sliders, and the close box ends the dialog.

#include "loader/ui/BootHeaderView.h"

#include "common/ui/DialogView.h"
#include "common/ui/UiDialogHost.h"
#include "loader/FontConverterDlg.h"

#include "FakeHost.h"
#include "ModalWindowScript.h"
#include "TempFolder.h"

#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Dlg = CFontConverterDlg;

TEST(FontConverterView, SlidersReachTheDialogAndThePreviewFollows)
{
    TempFolder temp;
    CUiDialogHost dialogs;
    RegisterLoaderDialogViews(dialogs);
    IDialogHost::SetCurrent(&dialogs);
    ScopedFakeHost host;

    Dlg dlg(temp.File("Fonts"));
    WhenShown<CDialogView>([&](CDialogView& view) {
        for (const int id : dlg.ControlIds())
            EXPECT_NE(view.Control(id), nullptr) << id;
        auto* height = qobject_cast<QSlider*>(view.Control(Dlg::kIdHeight));
        ASSERT_NE(height, nullptr);
        EXPECT_EQ(height->minimum(), 8);
        EXPECT_EQ(height->maximum(), 128);
        height->setValue(30);
        EXPECT_EQ(dlg.CurrentFont().pixelSize(), 30);
        EXPECT_EQ(qobject_cast<QLineEdit*>(view.Control(Dlg::kIdHeightText))->text(), "30");
        auto* page = qobject_cast<QSlider*>(view.Control(Dlg::kIdPage));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->value(), 156);
        page->setValue(0);
        EXPECT_EQ(qobject_cast<QLineEdit*>(view.Control(Dlg::kIdCode))->text(), "0000");
        const QList<QLabel*> labels = view.findChildren<QLabel*>();
        const bool preview = std::any_of(labels.begin(), labels.end(), [&](QLabel* label) {
            return label->pixmap().toImage().convertToFormat(QImage::Format_RGB32) == dlg.Preview();
        });
        EXPECT_TRUE(preview) << "a label shows the drawing area";
        view.reject();  // the close box
    });
    EXPECT_EQ(dlg.DoModal(), Dlg::kIdCancel);
    IDialogHost::SetCurrent(nullptr);
}

} // namespace
