// The XRio commands through the main window's menu against the simulated distance relay: the
// model read from the relay exported with the frame's option dialog, the file imported back
// unchanged, and the dialog's values kept by the frame from one use to the next.

#include "MenuWindowFixture.h"

#include "xrio/XRioExportDlg.h"
#include "xrio/XRioImportDlg.h"

#include <QFile>

#include <map>

namespace {

class XRioMenuThreads : public MenuWindowTest {
protected:
    // Every value of the document's model, by group and item.
    std::map<std::string, std::u16string> ModelValues()
    {
        std::map<std::string, std::u16string> values;
        CDevice& device = document.Device();
        for (int g = 0; g < device.GetGroupCount(); ++g) {
            const CParamGroup* group = device.GetGroup(g);
            for (const auto& item : group->Items())
                values[group->GetName() + "/" + item->GetName()] = item->GetValueList().GetText();
        }
        return values;
    }
    std::string ReadFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string("(none)");
    }
};

TEST_F(XRioMenuThreads, ExportFromTheRelayThenImportChangesNothing)
{
    StartRelay("distance-feeder.json");
    OpenWindowAndConnect();
    ASSERT_EQ(document.Device().FindParam("Z1R")->GetValue(1), u"6.00") << "the model is the relay's";
    const std::map<std::string, std::u16string> before = ModelValues();
    const QString target = temp.File("line.xrio");

    chooser.answers = {target};
    dialogs.Expect<CXRioExportDlg>([](CXRioExportDlg& d) {
        // A distance relay: the distance group is offered, the differential group is not.
        EXPECT_TRUE(d.ControlState(CXRioExportDlg::kIdLineLength)->enabled);
        EXPECT_FALSE(d.ControlState(CXRioExportDlg::kIdObjectType)->enabled);
        d.UserType(CXRioExportDlg::kIdLineLength, u"12");
        d.UserClick(CDialogModel::kIdOk);
    });
    ASSERT_TRUE(Trigger(FrameCmd::kExportXRio));
    ASSERT_EQ(host.Messages().size(), 1u) << Log();
    EXPECT_EQ(host.Messages()[0].text, "Export successful!");
    const std::string xrio = ReadFile(target);
    const size_t lineLength = xrio.find("<LINELENGTH ");
    ASSERT_NE(lineLength, std::string::npos);
    EXPECT_EQ(xrio.find("<Value>", lineLength), xrio.find("<Value>12</Value>", lineLength)) << "the dialog's length";
    EXPECT_NE(xrio.find("Block Id=\"ZM1\""), std::string::npos);

    chooser.answers = {target};
    dialogs.Expect<CXRioImportDlg>([](CXRioImportDlg& d) { d.UserClick(CDialogModel::kIdOk); });
    ASSERT_TRUE(Trigger(FrameCmd::kImportXRio));
    ASSERT_EQ(host.Messages().size(), 2u) << Log();
    EXPECT_EQ(host.Messages()[1].text, "Import successful!");
    EXPECT_EQ(ModelValues(), before);
    // Both work on the document: the relay is not written to.
    EXPECT_TRUE(SetCommands().empty()) << Log();

    // The frame keeps its dialog: the next export offers the line length entered before.
    chooser.answers = {temp.File("again.xrio")};
    dialogs.Expect<CXRioExportDlg>([](CXRioExportDlg& d) {
        EXPECT_EQ(d.ControlState(CXRioExportDlg::kIdLineLength)->text, u"12");
        d.UserClose();
    });
    ASSERT_TRUE(Trigger(FrameCmd::kExportXRio));
    EXPECT_FALSE(QFile::exists(temp.File("again.xrio")));
}

} // namespace
