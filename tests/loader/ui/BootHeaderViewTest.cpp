// The window of the boot header dialog, run through the program's dialog host: every field has
// its widget, the block's values are shown, what is typed is stored on OK, and a serial number that
// is no number keeps the window open with the block untouched.

#include "loader/ui/BootHeaderView.h"

#include "common/ui/DialogView.h"
#include "common/ui/UiDialogHost.h"
#include "loader/BootHeaderDlg.h"

#include "FakeHost.h"
#include "ModalWindowScript.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <array>

namespace {

using Dlg = CBootHeaderDlg;

void Click(CDialogView& view, int id)
{
    auto* button = qobject_cast<QAbstractButton*>(view.Control(id));
    ASSERT_NE(button, nullptr) << id;
    button->click();
}

void Retype(CDialogView& view, int id, const QString& text)
{
    auto* edit = qobject_cast<QLineEdit*>(view.Control(id));
    ASSERT_NE(edit, nullptr) << id;
    edit->selectAll();
    edit->del();
    TypeInto(edit, text);
}

class BootHeaderView : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterLoaderDialogViews(dialogs);
        IDialogHost::SetCurrent(&dialogs);
        block.fill(0xFF);
        block[5] = 100;  // serial number 0xFFFFFF64
        block[120] = 0;
        block[121] = 0x40;
        block[122] = 0;
        block[123] = 0;
    }
    void TearDown() override { IDialogHost::SetCurrent(nullptr); }

    CUiDialogHost dialogs;
    ScopedFakeHost host;
    std::array<uint8_t, 256> block{};
};

TEST_F(BootHeaderView, ShowsTheBlockAndStoresWhatIsTyped)
{
    Dlg dlg;
    dlg.SetHeader(block);
    WhenShown<CDialogView>([&](CDialogView& view) {
        for (const int id : dlg.ControlIds())
            EXPECT_NE(view.Control(id), nullptr) << id;
        EXPECT_EQ(qobject_cast<QLineEdit*>(view.Control(Dlg::kIdSerialNumber))->text(), "4294967140");
        EXPECT_EQ(qobject_cast<QLabel*>(view.Control(Dlg::kIdFlashSize))->text(), "4096 kbytes");
        Retype(view, Dlg::kIdSerialNumber, "12x");
        Click(view, Dlg::kIdOk);
        EXPECT_TRUE(view.isVisible());  // refused: the window stays
        Retype(view, Dlg::kIdSerialNumber, "300");
        Retype(view, Dlg::kIdOrderCode, "ZOLT-OC");
        Click(view, Dlg::kIdOk);
    });
    EXPECT_EQ(dlg.DoModal(), Dlg::kIdOk);
    EXPECT_EQ(std::vector<uint8_t>(block.begin() + 2, block.begin() + 6), (std::vector<uint8_t>{0, 0, 1, 0x2C}));
    EXPECT_EQ(std::string(block.begin() + 88, block.begin() + 95), "ZOLT-OC");
    EXPECT_EQ(block[119], 0);
    ASSERT_EQ(host.Messages().size(), 1u);
    EXPECT_EQ(host.Messages()[0].text, std::string(Dlg::kBadSerialText));
}

} // namespace
