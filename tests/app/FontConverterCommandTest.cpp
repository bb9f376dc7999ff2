// Tools/Font converter from the frame's command table: it runs without a connected relay, and
// its files go into "Fonts" under the user's data folder, not beside the program.

#include "DeviceFrameFixture.h"

#include "loader/FontConverterDlg.h"

#include <QDir>

namespace {

class FontConverterCommand : public DeviceFrameTest {
protected:
    bool StartsRelayInSetUp() const override { return false; }
};

TEST_F(FontConverterCommand, RunsTheConverterWhoseFilesGoIntoTheUsersFontsFolder)
{
    QString written;
    dialogs.Expect<CFontConverterDlg>([&written](CFontConverterDlg& dlg) {
        dlg.UserType(CFontConverterDlg::kIdFirst, u"41");
        dlg.UserType(CFontConverterDlg::kIdLast, u"42");
        dlg.UserClick(CFontConverterDlg::kIdRenderToFile);
        written = dlg.MakeFontFileName({}, dlg.CurrentFont(), 0x41, 0x42);
        dlg.UserClose();
    });
    ASSERT_FALSE(frame.IsConnected());
    ASSERT_TRUE(frame.OnCommand(FrameCmd::kFontConverter));
    EXPECT_EQ(QFileInfo(written).absolutePath(), QDir(temp.File("user/Fonts")).absolutePath());
    EXPECT_TRUE(QFile::exists(written)) << written.toStdString();
}

} // namespace
