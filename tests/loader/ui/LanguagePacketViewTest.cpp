// The window of the language packet conversion dialog, run through the program's dialog host:
// every control has its widget, the remembered values are shown, a packet file name too short
// keeps the window open, and what is typed is stored in the profile on OK.

#include "loader/ui/BootHeaderView.h"

#include "common/ui/DialogView.h"
#include "common/ui/UiDialogHost.h"
#include "loader/LanguagePacketDlg.h"
#include "platform/Profile.h"

#include "FakeHost.h"
#include "ModalWindowScript.h"
#include "TempFolder.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

using Dlg = CLanguagePacketDlg;

void Retype(CDialogView& view, int id, const QString& text)
{
    auto* edit = qobject_cast<QLineEdit*>(view.Control(id));
    ASSERT_NE(edit, nullptr) << id;
    edit->selectAll();
    edit->del();
    TypeInto(edit, text);
}

void Click(CDialogView& view, int id)
{
    auto* button = qobject_cast<QAbstractButton*>(view.Control(id));
    ASSERT_NE(button, nullptr) << id;
    button->click();
}

TEST(LanguagePacketView, ShowsTheRememberedFilesAndStoresWhatIsTyped)
{
    TempFolder temp;
    std::unique_ptr<platform::CProfile> profile = platform::CProfile::FromFile(temp.File("profile.ini"));
    platform::CProfile::SetCurrent(profile.get());
    profile->WriteString("File", "LastTxtFile", "/data/finnish_1.2.txt");
    CUiDialogHost dialogs;
    RegisterLoaderDialogViews(dialogs);
    IDialogHost::SetCurrent(&dialogs);
    ScopedFakeHost host;

    Dlg dlg(nullptr);
    WhenShown<CDialogView>([&](CDialogView& view) {
        for (const int id : dlg.ControlIds())
            EXPECT_NE(view.Control(id), nullptr) << id;
        EXPECT_EQ(qobject_cast<QLineEdit*>(view.Control(Dlg::kIdTextFile))->text(), "/data/finnish_1.2.txt");
        Retype(view, Dlg::kIdFirmwareFile, "/data/feeder.zef");
        Retype(view, Dlg::kIdLanguageFile, "a.z");
        Click(view, Dlg::kIdOk);
        EXPECT_TRUE(view.isVisible()) << "a file name too short is refused";
        Retype(view, Dlg::kIdLanguageFile, "/data/finnish_1.2.zlf");
        Retype(view, Dlg::kIdVersion, "1.2");
        Retype(view, Dlg::kIdLanguage, "Suomi");
        Click(view, Dlg::kIdOk);
    });
    EXPECT_EQ(dlg.DoModal(), Dlg::kIdOk);
    EXPECT_EQ(Dlg::GetLastZefFile(), "/data/feeder.zef");
    EXPECT_EQ(Dlg::GetLastZlfFile(), "/data/finnish_1.2.zlf");
    EXPECT_EQ(Dlg::GetZlfFileVersion(), "1.2");
    EXPECT_EQ(Dlg::GetZlfFileLanguage(), "Suomi");

    IDialogHost::SetCurrent(nullptr);
    platform::CProfile::SetCurrent(nullptr);
}

} // namespace
