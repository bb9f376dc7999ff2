// The script generation: the file dialog's proposal and memory, the script's exact frame around
// the selected groups' lines, and what a cancel or a failed write leaves.

#include "FreshAccessState.h"
#include "ScriptFileChooser.h"
#include "../model/PageFixtures.h"

#include "app/document/AsciiExportCommand.h"
#include "app/service/ScriptFileDialog.h"
#include "app/service/SerialScriptGenerator.h"
#include "comm/AccessState.h"
#include "common/ProgressLogDlg.h"
#include "model/Device.h"
#include "platform/Profile.h"
#include "shell/FrameServices.h"

#include "FakeHost.h"
#include "TempFolder.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using Outcome = CSerialScriptGenerator::Outcome;

const std::string kWait = "(wait '> ' 5)\r\n";
const std::string kHead = "# MORVEX GENERATED RUN SCRIPT FOR TELRUN\r\n"
                          "\r\n"
                          "# ZOLT 815 Feeder ZOLT 815 F\r\n"
                          "# Custom name:   Bay 7\r\n"
                          "# Main location: North\r\n"
                          "# Sub location:  Cell 2\r\n"
                          "# SerNo:         815 000042\r\n"
                          "\r\n"
                          "(send 's pwd=0') # SET CORRECT PASSWORD!!!\r\n" +
                          kWait;
const std::string kEnd = "\r\n# END OF FILE";

// Presses Stop in the progress window when the main window is brought up to date for the n-th
// time, that is while the n-th group is under way.
class StopAtGroup : public shell::IFrameServices {
public:
    StopAtGroup(CProgressLogDlg& dlg, int group) : m_dlg(dlg), m_group(group) {}
    void UpdateMainWindow() override
    {
        if (++m_calls == m_group)
            m_dlg.State()->PressStop();
    }
    CDevice* ActiveDevice() override { return nullptr; }

private:
    CProgressLogDlg& m_dlg;
    int m_group;
    int m_calls = 0;
};

class SerialScript : public ::testing::Test {
protected:
    FreshAccessState freshState;

    void SetUp() override
    {
        IHost::SetCurrent(&host);
        device.SetDeviceName(u"ZOLT 815 Feeder");
        device.SetDeviceType(u"ZOLT 815 F");
        device.GetCustomName().SetText(u"Bay 7");
        device.GetMainLocation().SetText(u"North");
        device.GetSubLocation().SetText(u"Cell 2");
        device.GetSerialNumber().SetText(u"815 000042");
        AddGroup("Ident", {{"DeviceName", "Feeder"}});
        AddGroup("Prot", {{"Pickup", "1.20"}, {"Delay", "0.30"}});
        AddGroup("System", {{"Lang", "English"}});
    }
    void TearDown() override
    {
        shell::IFrameServices::SetCurrent(nullptr);
        IHost::SetCurrent(nullptr);
    }

    void AddGroup(const std::string& name, const std::vector<std::pair<std::string, std::string>>& items)
    {
        CParamGroup& group = *device.AddGroup(MakeGroup(name, name));
        for (const auto& [item, value] : items)
            AddRow(group, item, item, value).SetWriteFlags(CParamAccess::kWriteAccessReset);
    }
    void Select(std::initializer_list<int> groups)
    {
        for (int g : groups)
            device.GetGroup(g)->SetSelected(true);
    }
    Outcome Generate(const QString& documentPath = {}, int mode = 1)
    {
        CSerialScriptGenerator generator(&device, documentPath, chooser, dlg, profile.get(), 0);
        return generator.GenerateSerialScript(mode);
    }
    std::string Script() const
    {
        QFile file(scriptPath);
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string("<none>");
    }

    TempFolder temp;
    QString scriptPath = temp.File("K12.run");
    std::unique_ptr<platform::CProfile> profile = platform::CProfile::FromFile(temp.File("profile.ini"));
    FakeHost host;
    ScriptFileChooser chooser;
    CProgressLogDlg dlg;
    CDevice device;
};

} // namespace

TEST_F(SerialScript, SelectedGroupsBetweenHeadAndEnd)
{
    Select({0, 2});
    chooser.answers = {scriptPath};
    EXPECT_EQ(Generate(), Outcome::Generated);
    // Group 0 takes part as any other; the unselected group is left out.
    EXPECT_EQ(Script(), kHead + "(send 's DeviceName=Feeder')\r\n" + kWait + "(send 's Lang=English')\r\n" + kWait +
                            kEnd);
    EXPECT_EQ(CSerialScriptGenerator::StatusText(Outcome::Generated), "Telrun file generated succesfully");
    // The window counted the groups.
    EXPECT_EQ(dlg.State()->WindowState().upper.pos, 3);

    // Nothing selected: the head and the end. The second run replaces the first file.
    device.GetGroup(0)->SetSelected(false);
    device.GetGroup(2)->SetSelected(false);
    chooser.answers = {scriptPath};
    EXPECT_EQ(Generate(), Outcome::Generated);
    EXPECT_EQ(Script(), kHead + kEnd);
    EXPECT_TRUE(chooser.requests.back().overwritePrompt);
}

TEST_F(SerialScript, DialogProposesTheDevicesNameAndRemembersTheChoice)
{
    struct Case {
        const char* documentPath;
        const char16_t* type;
        const char16_t* serial;
        const char* proposed;
    };
    const Case cases[] = {
        // Untitled: no folder, the dialog's current one.
        {"", u"ZOLT 815 F", u"815 000042", "ZOLT815F-815000042.run"},
        {"/data/bays/K12.zf2", u"ZOLT\t815", u"42", "/data/bays/ZOLT815-42.run"},
        {"C:\\bays\\K12.zf2", u"ZOLT 815", u"42", "C:\\bays\\ZOLT815-42.run"},
        // Texts of the relay stay one file name.
        {"/data/K12.zf2", u"../etc/x", u"4/2", "/data/..etcx-42.run"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.proposed);
        device.SetDeviceType(c.type);
        device.GetSerialNumber().SetText(c.serial);
        EXPECT_EQ(CScriptFileDialog::ProposedName(QString::fromUtf8(c.documentPath), device).toStdString(),
                  c.proposed);
    }

    chooser.answers = {scriptPath};
    ASSERT_EQ(CScriptFileDialog::Choose(chooser, CScriptFileDialog::kSave, "/data/K12.zf2", device, profile.get()),
              scriptPath);
    const FileDialogRequest& save = chooser.requests.back();
    EXPECT_EQ(save.kind, FileDialogRequest::Kind::Save);
    EXPECT_EQ(save.defaultExtension, "run");
    ASSERT_EQ(save.filters.size(), 2U);
    EXPECT_EQ(save.filters[0], std::make_pair(QString("Telrun Files (*.run)"), QString("*.run")));
    EXPECT_EQ(save.filters[1], std::make_pair(QString("All Files (*.*)"), QString("*.*")));
    EXPECT_EQ(profile->GetString("Settings", "TelrunPathName"), scriptPath);

    // The open dialog starts with the remembered file, the save dialog always with the proposal.
    EXPECT_EQ(CScriptFileDialog::Choose(chooser, CScriptFileDialog::kOpen, {}, device, profile.get()), std::nullopt);
    EXPECT_EQ(chooser.requests.back().kind, FileDialogRequest::Kind::Open);
    EXPECT_EQ(chooser.requests.back().initialName, scriptPath);
    CScriptFileDialog::Choose(chooser, CScriptFileDialog::kSave, {}, device, profile.get());
    EXPECT_EQ(chooser.requests.back().initialName, "..etcx-42.run");
    // A cancel changes nothing remembered.
    EXPECT_EQ(profile->GetString("Settings", "TelrunPathName"), scriptPath);
}

TEST_F(SerialScript, WhatIsLeftWithoutAWholeScript)
{
    Select({0, 1, 2});
    // No document, or a cancelled dialog: no file, no dialog for the first.
    CSerialScriptGenerator none(nullptr, {}, chooser, dlg, profile.get(), 0);
    EXPECT_EQ(none.GenerateSerialScript(1), Outcome::NotCreated);
    EXPECT_TRUE(chooser.requests.empty());
    EXPECT_EQ(Generate(), Outcome::NotCreated);
    EXPECT_FALSE(QFile::exists(scriptPath));
    EXPECT_EQ(CSerialScriptGenerator::StatusText(Outcome::NotCreated), "Telrun file not created");

    // Stopped while the second group is written: the groups so far and the end, the user told,
    // and the status does not claim success.
    StopAtGroup stop(dlg, 2);
    shell::IFrameServices::SetCurrent(&stop);
    chooser.answers = {scriptPath};
    EXPECT_EQ(Generate(), Outcome::Cancelled);
    EXPECT_EQ(Script(), kHead + "(send 's DeviceName=Feeder')\r\n" + kWait + "(send 's Pickup=1.20')\r\n" + kWait +
                            kEnd);
    ASSERT_EQ(host.Messages().size(), 1U);
    EXPECT_EQ(host.Messages()[0].text, "Not all settings updated!");
    EXPECT_EQ(host.Messages()[0].caption, "Serial operation cancelled!");
    EXPECT_NE(CSerialScriptGenerator::StatusText(Outcome::Cancelled),
              CSerialScriptGenerator::StatusText(Outcome::Generated));

    // A file that cannot be written is no success.
    chooser.answers = {temp.File("missing/folder/K12.run")};
    EXPECT_EQ(Generate(), Outcome::WriteFailed);
}

TEST_F(SerialScript, AsciiExportWritesTheReportToTheChosenFile)
{
    const QString path = temp.File("K12.txt");
    // Cancelled, or a name of one character: nothing written.
    chooser.answers = {"x"};
    EXPECT_EQ(CAsciiExportCommand::Run(chooser, device), CAsciiExportCommand::Outcome::NotChosen);
    EXPECT_EQ(CAsciiExportCommand::Run(chooser, device), CAsciiExportCommand::Outcome::NotChosen);
    const FileDialogRequest& request = chooser.requests.back();
    EXPECT_EQ(request.kind, FileDialogRequest::Kind::Save);
    EXPECT_EQ(request.defaultExtension, "txt");
    ASSERT_EQ(request.filters.size(), 1U);
    EXPECT_EQ(request.filters[0], std::make_pair(QString("TEXT FILE (*.txt)"), QString("*.txt")));
    EXPECT_TRUE(request.overwritePrompt);

    chooser.answers = {path};
    EXPECT_EQ(CAsciiExportCommand::Run(chooser, device), CAsciiExportCommand::Outcome::Written);
    std::string report;
    device.ExportAscii(report);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), report);
    chooser.answers = {temp.File("missing/K12.txt")};
    EXPECT_EQ(CAsciiExportCommand::Run(chooser, device), CAsciiExportCommand::Outcome::WriteFailed);
}
