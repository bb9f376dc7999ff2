// The two XRio commands run headless: scripted file dialogs and option dialogs, the result
// messages, and the options reaching the file.

#include "XRioExportSupport.h"

#include "app/ScriptFileChooser.h"

#include "FakeDialogHost.h"
#include "FakeHost.h"
#include "TempFolder.h"

#include "common/Utf8.h"
#include "model/Parameter.h"
#include "xrio/XRioCommands.h"
#include "xrio/XRioExportDlg.h"
#include "xrio/XRioImportDlg.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// The surroundings of one test: a device document opened from a fixture, the fakes for messages
// and dialogs, and a temporary folder. The chooser takes its paths from `answers`; with none
// queued the file dialog counts as cancelled. Members are constructed in this order and destroyed
// in reverse, so the document is there before the fakes and outlives them.
struct Scene {
    explicit Scene(const char* fixture) : document(fixture) {}
    ActiveXRioDocument document;
    ScopedFakeHost host;
    ScopedFakeDialogHost dialogs;
    ScriptFileChooser chooser;
    TempFolder folder;
};

// Reads one element of Z1R as UTF-8, so that it compares with plain literals. The fixture has to
// contain the parameter, because the result of the lookup is dereferenced directly.
std::string Z1R(Scene& scene, int element)
{
    return Utf16ToUtf8(scene.document.Device().FindParam("Z1R")->GetValue(element));
}

} // namespace

TEST(XRioCommands, CancelAtEachStepWritesAndReadsNothing)
{
    // The first round queues no path, so both commands stop at the file dialog. The second queues
    // one path for each command, so both get as far as the option dialog, which is then closed.
    for (const bool atFile : {true, false}) {
        SCOPED_TRACE(atFile ? "file dialog" : "option dialog");
        Scene scene("distance-relay.zf2");
        const QString target = scene.folder.File("out.xrio");
        if (!atFile)
            scene.chooser.answers = {target, target};
        scene.dialogs.Expect<CXRioExportDlg>([](CXRioExportDlg& d) { d.UserClose(); });
        CXRioExportDlg exportDlg;
        CXRioImportDlg importDlg;
        EXPECT_EQ(RunXRioExport(scene.chooser, exportDlg), XRioCommandOutcome::Cancelled);
        // In the file dialog round the export script has not run, since the command ended before
        // its option dialog. It is dropped here so that the import script is the one left waiting.
        scene.dialogs.ClearScripts();
        scene.dialogs.Expect<CXRioImportDlg>([](CXRioImportDlg& d) { d.UserClose(); });
        EXPECT_EQ(RunXRioImport(scene.chooser, importDlg), XRioCommandOutcome::Cancelled);
        // In the second round the export was given this path and still must not create the file
        // before its options are confirmed.
        EXPECT_FALSE(QFile::exists(target));
        // Cancelling is an outcome of its own, not a failure, and so it shows no message.
        EXPECT_TRUE(scene.host.Messages().empty());
        // Cancelling the file dialog shows no option dialog.
        EXPECT_EQ(scene.dialogs.Runs().size(), atFile ? 0u : 2u);
        // An assertion that stops the test, because the checks below index both requests.
        ASSERT_EQ(scene.chooser.requests.size(), 2u);
        for (const FileDialogRequest& request : scene.chooser.requests) {
            EXPECT_EQ(request.defaultExtension, "xrio");
            ASSERT_EQ(request.filters.size(), 1u);
            EXPECT_EQ(request.filters[0].first, "XRio Files (*.xrio)");
            EXPECT_EQ(request.filters[0].second, "*.xrio");
            EXPECT_FALSE(request.overwritePrompt);
        }
        // Requests are recorded in call order: the export asks for a file to save, then the import
        // for one to open.
        EXPECT_EQ(scene.chooser.requests[0].kind, FileDialogRequest::Kind::Save);
        EXPECT_EQ(scene.chooser.requests[1].kind, FileDialogRequest::Kind::Open);
    }
}

TEST(XRioCommands, ExportTakesTheDialogsValuesAndReports)
{
    Scene scene("distance-relay.zf2");
    const QString target = scene.folder.File("out.xrio");
    // One answer for each of the two exports in this test.
    scene.chooser.answers = {target, target};
    CXRioExportDlg dialog;
    // The entry 150 lies above the limit of 100, so OK leaves the dialog open; 2 is then accepted
    // and OK ends it. Both steps happen within a single run of the dialog.
    scene.dialogs.Expect<CXRioExportDlg>([](CXRioExportDlg& d) {
        // A device with distance but no differential protection.
        EXPECT_TRUE(d.ControlState(CXRioExportDlg::kIdTimeTolRel)->enabled);
        EXPECT_FALSE(d.ControlState(CXRioExportDlg::kIdObjectType)->enabled);
        d.UserType(CXRioExportDlg::kIdTimeTolRel, u"150");
        d.UserClick(CDialogModel::kIdOk);
        EXPECT_FALSE(d.IsEnded());
        d.UserType(CXRioExportDlg::kIdTimeTolRel, u"2");
        d.UserClick(CDialogModel::kIdOk);
    });
    EXPECT_EQ(RunXRioExport(scene.chooser, dialog), XRioCommandOutcome::Succeeded);
    const std::vector<FakeHost::Message> messages = scene.host.Messages();
    // The bad entry is reported twice, once when it is typed and once when OK checks it again. The
    // success message comes third.
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].text, "Please enter a number between 0 and 100.");
    EXPECT_EQ(messages[2].text, "Export successful!");
    EXPECT_EQ(messages[2].icon, SystemIcon::Information);

    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const XmlDoc doc = ParseBlock(file.readAll().toStdString());
    const std::string tolerances = "/XRio/RIO/DISTANCE/PROTECTIONDEVICE/TOLERANCES/";
    // 10 mOhm reach the file as 0.01 Ohm.
    EXPECT_EQ(XPathTexts(doc.get(), tolerances + "ZTOLABS/Value"), std::vector<std::string>{"0.010000"});
    // The typed 2 is written with two decimals, whereas the absolute impedance tolerance above has
    // six.
    EXPECT_EQ(XPathTexts(doc.get(), tolerances + "TTOLREL/Value"), std::vector<std::string>{"2.00"});

    // The next export offers the values entered.
    scene.dialogs.Expect<CXRioExportDlg>([](CXRioExportDlg& d) {
        EXPECT_EQ(d.ControlState(CXRioExportDlg::kIdTimeTolRel)->text, u"2");
        d.UserClose();
    });
    // The same dialog object is used again, since the values entered live in it. This run is
    // closed without a second export.
    EXPECT_EQ(RunXRioExport(scene.chooser, dialog), XRioCommandOutcome::Cancelled);
}

TEST(XRioCommands, ExportAndImportFailuresAreReported)
{
    Scene scene("transformer-relay.zf2");
    // The answers are used in order, the first by the export and the second by the import. The
    // folder "missing" is not created, so the export cannot open its target, and the import finds
    // no file.
    scene.chooser.answers = {scene.folder.File("missing/out.xrio"), scene.folder.File("missing.xrio")};
    CXRioExportDlg exportDlg;
    CXRioImportDlg importDlg;
    // The opposite of the distance relay: here the differential controls are enabled and the
    // distance ones are not.
    scene.dialogs.Expect<CXRioExportDlg>([](CXRioExportDlg& d) {
        EXPECT_FALSE(d.ControlState(CXRioExportDlg::kIdTimeTolRel)->enabled);
        EXPECT_TRUE(d.ControlState(CXRioExportDlg::kIdObjectType)->enabled);
        d.UserClick(CDialogModel::kIdOk);
    });
    scene.dialogs.Expect<CXRioImportDlg>([](CXRioImportDlg& d) { d.UserClick(CDialogModel::kIdOk); });
    // Both option dialogs are confirmed with OK, so the failures come from the file work and not
    // from a cancel.
    EXPECT_EQ(RunXRioExport(scene.chooser, exportDlg), XRioCommandOutcome::Failed);
    EXPECT_EQ(RunXRioImport(scene.chooser, importDlg), XRioCommandOutcome::Failed);
    const std::vector<FakeHost::Message> messages = scene.host.Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, "Export failed!");
    EXPECT_EQ(messages[1].text, "Import failed!");
    EXPECT_EQ(messages[0].icon, SystemIcon::None);
    EXPECT_EQ(messages[1].icon, SystemIcon::None);
}

TEST(XRioCommands, ImportTakesTheDialogsValuesAndNamesClampedParameters)
{
    Scene scene("distance-relay.zf2");
    const QString path = scene.folder.File("in.xrio");
    {
        // The inner block closes the file at its end, so the text is on disk before the import
        // opens it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The transformer data give the ratio: 20000/100 is 200 for the voltage, 400/1 is 400 for
        // the current, and 200/400 is 0.5 for impedances.
        file.write("<XRio><CUSTOM><Block Id=\"GEN\"><Parameter Id=\"GEN_VTP1\"><Value>20000</Value></Parameter>"
                   "<Parameter Id=\"GEN_VTS1\"><Value>100</Value></Parameter><Parameter Id=\"GEN_CTP1\"><Value>"
                   "400</Value></Parameter><Parameter Id=\"GEN_CTS1\"><Value>1</Value></Parameter></Block>"
                   "<Block Id=\"ZM1\"><Parameter Id=\"R\"><Value>200</Value></Parameter></Block></CUSTOM>"
                   "<RIO><DISTANCE BlockType=\"DISTANCE\"/></RIO></XRio>");
    }
    scene.chooser.answers = {path};
    CXRioImportDlg dialog;
    scene.dialogs.Expect<CXRioImportDlg>([](CXRioImportDlg& d) {
        d.UserType(CXRioImportDlg::kIdIoMin, u"0.5");
        // With primary values chosen, the 200 in the file is divided by that ratio instead of
        // being taken as it stands.
        d.UserClick(CXRioImportDlg::kIdPrimary);
        d.UserClick(CDialogModel::kIdOk);
    });
    EXPECT_EQ(RunXRioImport(scene.chooser, dialog), XRioCommandOutcome::Succeeded);
    // 200 primary at a ratio of 0.5 is 400 secondary, above the range of 250.
    EXPECT_EQ(Z1R(scene, 1), "250");
    // The minimum current comes from the dialog, not from the file, and reaches the device with
    // two decimals.
    EXPECT_EQ(Utf16ToUtf8(scene.document.Device().FindParam("Io_min_Z1e")->GetValue(0)), "0.50");
    const std::vector<FakeHost::Message> messages = scene.host.Messages();
    ASSERT_EQ(messages.size(), 1u);
    // Clamping does not make the import fail. The single success message carries the names of the
    // parameters that were limited.
    EXPECT_EQ(messages[0].text, "Import successful!\n\nSet to the nearest limit of their range:\nZ1R");
    EXPECT_EQ(messages[0].icon, SystemIcon::Information);
}
