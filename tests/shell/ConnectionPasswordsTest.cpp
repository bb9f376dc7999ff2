// Every password the connection dialogs send, wrong ones and failed sends included, against the
// relay simulator with the communication trace and the failure dumps on: none is left in clear in
// a file, the progress log or a message; the relay got each of them whole.

#include "RelayTestSupport.h"

#include "common/Utf8.h"
#include "shell/AccessLevelDlg.h"
#include "shell/DeviceSetupDlg.h"

#include <algorithm>

namespace {

class ConnectionPasswordsThreads : public RelayTest {
protected:
    void SetUp() override
    {
        RelayTest::SetUp();
        ProgramContext context;
        context.programName = "Zoltcfg_debug";  // with the communication trace
        ProgramContext::SetCurrent(context);
        port.Settings().dumpsEnabled = true;
        // A password item of the device's own, which the port does not know before it is used.
        StartRelay(TestFixtureText("shell/feeder-passwords.json"));
        ASSERT_TRUE(port.IsTraceOn());
        progress.Create();
        CAccessState::Current().SetPasswordItem("Passwd");
    }

    void Choose(int button, const std::u16string& typed)
    {
        dialogs.Expect<CAccessLevelDlg>([button, typed](CAccessLevelDlg& dlg) {
            dlg.UserClick(button);
            dlg.UserType(CAccessLevelDlg::kIdPassword, typed);
            dlg.UserClick(CAccessLevelDlg::kIdApply);
        });
    }
    void RunAccessLevel()
    {
        CAccessLevelDlg dlg;
        dlg.Init(CAccessState::Current().Level(), std::nullopt, std::nullopt, &port);
        dlg.DoModal();
    }

    CProgressLogDlg progress;
};

TEST_F(ConnectionPasswordsThreads, NoPasswordIsLeftInClearAnywhere)
{
    // A wrong operator password, then the right one.
    dialogs.Expect<CAccessLevelDlg>([](CAccessLevelDlg& dlg) {
        dlg.UserClick(CAccessLevelDlg::kIdOperator);
        dlg.UserType(CAccessLevelDlg::kIdPassword, u"1234");
        dlg.UserClick(CAccessLevelDlg::kIdApply);
        dlg.UserType(CAccessLevelDlg::kIdPassword, u"3141");
        dlg.UserClick(CAccessLevelDlg::kIdApply);
    });
    RunAccessLevel();
    ASSERT_EQ(relay->Value("AccessLevel"), "OPERATOR");

    // The configurator's password loses its prompt: the transaction fails and leaves a dump.
    relay->Faults().OnCommand(static_cast<int>(CommandCount()) + 1, {.kind = sim::FaultKind::NoPrompt});
    Choose(CAccessLevelDlg::kIdConfigurator, u"2718");
    RunAccessLevel();
    port.ResetErrorFlags();
    Choose(CAccessLevelDlg::kIdConfigurator, u"2718");
    RunAccessLevel();
    ASSERT_EQ(relay->Value("AccessLevel"), "CONFIGURATOR");

    // Device Setup as configurator, its login's password answer losing its prompt once.
    CDeviceSetupDlg setup;
    ASSERT_TRUE(setup.ReadItems(port, &progress, false));
    dialogs.Expect<CDeviceSetupDlg>([this](CDeviceSetupDlg& dlg) {
        dlg.UserType(CDeviceSetupDlg::kIdPassword, u"2718");
        dlg.UserClick(CDeviceSetupDlg::kIdOpenPassword);
        EXPECT_EQ(dlg.LevelIndex(), 2);
        // The login's password answer, as a line of its own.
        const auto commands = Commands();
        ASSERT_NE(std::find(commands.begin(), commands.end(), "2718"), commands.end());
        // OK's password test: the password, the level, "v", "login", the user, then the answer.
        relay->Faults().OnCommand(static_cast<int>(CommandCount()) + 6, {.kind = sim::FaultKind::NoPrompt});
        dlg.UserSelect(CDeviceSetupDlg::kOptions[CDeviceSetupDlg::kArcHw].listId, 1);
        dlg.UserClick(CDeviceSetupDlg::kIdOk);
    });
    setup.DoModal();
    port.ResetErrorFlags();

    // Service mode, with the calibration password of the settings' default.
    CDeviceSetupDlg service;
    ASSERT_TRUE(service.ReadItems(port, &progress, true));
    dialogs.Expect<CDeviceSetupDlg>([](CDeviceSetupDlg& dlg) {
        dlg.UserSelect(CDeviceSetupDlg::kOptions[CDeviceSetupDlg::kAnalogOutput].listId, 1);
        dlg.UserClick(CDeviceSetupDlg::kIdOk);
    });
    service.DoModal();
    EXPECT_EQ(relay->Value("mAOptionParameter"), "4-20mA");

    port.Close();
    ASSERT_TRUE(progress.SaveLog(temp.File("progress.log")));
    profile->Sync();

    const char* const passwords[] = {"1234", "3141", "2718", "70826", "8531"};
    // The relay got each whole.
    const std::string received = relay->Transcript().Received();
    for (const char* password : passwords)
        EXPECT_NE(received.find(password), std::string::npos) << password;

    std::string everything;
    bool traced = false;
    bool dumped = false;
    for (const QString& path : FilesLeft()) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        everything += file.readAll().toStdString();
        traced = traced || path.endsWith("serial.log");
        dumped = dumped || path.contains("SerialDump");
    }
    EXPECT_TRUE(traced);
    EXPECT_TRUE(dumped);
    for (const FakeHost::Message& message : host.Messages())
        everything += message.text + "\n";
    for (const FakeHost::Question& question : host.Questions()) {
        for (const MessageArg& arg : question.args) {
            if (const auto* text = std::get_if<std::u16string>(&arg))
                everything += Utf16ToUtf8(*text);
        }
    }
    // The lines are there, their passwords masked.
    EXPECT_NE(everything.find("s Passwd=****"), std::string::npos);
    for (const char* password : passwords)
        EXPECT_EQ(everything.find(password), std::string::npos) << password;
}

} // namespace
