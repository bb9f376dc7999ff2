// The windows of the device library's dialogs, run through the program's dialog host: every
// visible control has its widget with its template id, the device's name cannot be typed over, and
// a choice made in the window reaches the dialog object.

#include "app/library/ui/DeviceLibraryViews.h"

#include "app/library/AddDeviceDlg.h"
#include "app/library/DeviceLibraryDlg.h"
#include "app/library/NewProjectDlg.h"
#include "common/ui/DialogView.h"
#include "common/ui/UiDialogHost.h"
#include "platform/Profile.h"

#include "FakeHost.h"
#include "ModalWindowScript.h"
#include "TempFolder.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

// Runs the device library's dialogs in real windows against a throwaway library folder. SetUp
// points the current profile at that folder and makes a dialog host with the registered views
// current, so DoModal on a dialog object opens its window. Each test first leaves a WhenShown
// callback that acts on the window and closes it, then calls DoModal and checks the result.
class DeviceLibraryViews : public ::testing::Test {
protected:
    void SetUp() override
    {
        profile = platform::CProfile::FromFile(temp.File("zolt.ini"));
        profile->WriteString("Settings", "DeviceLibraryPath", temp.File("library"));
        platform::CProfile::SetCurrent(profile.get());
        RegisterDeviceLibraryViews(dialogs);
        IDialogHost::SetCurrent(&dialogs);
    }
    void TearDown() override
    {
        // Both globals hold plain pointers to members of this fixture, so they are cleared before
        // those members are destroyed.
        IDialogHost::SetCurrent(nullptr);
        platform::CProfile::SetCurrent(nullptr);
    }

    TempFolder temp;
    std::unique_ptr<platform::CProfile> profile;
    CUiDialogHost dialogs;
    ScopedFakeHost host;
};

TEST_F(DeviceLibraryViews, EveryControlHasItsWidget)
{
    CDeviceLibraryDlg library;
    CNewProjectDlg project;
    CAddDeviceDlg add;
    CDialogModel* const all[] = {&library, &project, &add};
    for (CDialogModel* dialog : all) {
        SCOPED_TRACE(dialog->TemplateId());
        ASSERT_TRUE(dialogs.HasView(dialog->TemplateId()));
        // Set before DoModal, which does not return until the callback has closed the window.
        WhenShown<CDialogView>([dialog](CDialogView& view) {
            EXPECT_EQ(view.windowTitle(), QString::fromStdU16String(dialog->Caption()));
            for (const int id : dialog->ControlIds()) {
                QWidget* widget = view.Control(id);
                ASSERT_NE(widget, nullptr) << "control " << id;
                // isVisibleTo leaves out whether the window itself is on screen and tells only
                // whether the control was hidden within it.
                EXPECT_EQ(widget->isVisibleTo(&view), dialog->ControlState(id)->visible) << id;
                if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
                    EXPECT_EQ(edit->isReadOnly(), dialog->ControlState(id)->readOnly) << id;
                }
            }
            view.reject();
        });
        EXPECT_EQ(dialog->DoModal(), kResultCancel);
    }
}

TEST_F(DeviceLibraryViews, AProjectChosenInTheWindowBecomesTheCurrentOne)
{
    // The folders directly under the library are the projects: North and South make the two
    // entries expected below, while Bay 1 lies a level deeper and is not counted.
    ASSERT_TRUE(QDir().mkpath(temp.File("library/North/Bay 1")));
    ASSERT_TRUE(QDir().mkpath(temp.File("library/South")));
    CDeviceLibraryDlg library;
    WhenShown<CDialogView>([](CDialogView& view) {
        auto* projects = qobject_cast<QComboBox*>(view.Control(CDeviceLibraryDlg::kIdProjects));
        ASSERT_NE(projects, nullptr);
        ASSERT_EQ(projects->count(), 2);
        projects->setCurrentIndex(0);
        // setCurrentIndex does not emit activated, which Qt keeps for a user's choice, so the
        // signal is raised by hand.
        projects->activated(0);
        auto* tree = qobject_cast<QComboBox*>(view.Control(CDeviceLibraryDlg::kIdTree));
        ASSERT_NE(tree, nullptr);
        EXPECT_EQ(tree->count(), 2);
        view.accept();
    });
    EXPECT_EQ(library.DoModal(), kResultOk);
    // Index 0 was North, and the choice is read back from the profile, not from the window.
    EXPECT_EQ(profile->GetString("Project", "CurrentProject"), "North");
}

} // namespace
