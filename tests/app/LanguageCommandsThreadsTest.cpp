// The language packet commands run from the frame's command table: the database texts dumped from
// the simulated relay into the file the save dialog confirms, proposed by the relay's language
// and version, and the conversion's message from the values the dialog stored.

#include "DeviceFrameFixture.h"
#include "ScriptFileChooser.h"

#include "commands/DbTextCommands.h"
#include "loader/LanguagePacketDlg.h"

#include <QFile>

namespace {

class LanguageCommandsThreads : public DeviceFrameTest {
protected:
    bool StartsRelayInSetUp() const override { return false; }
    void PrepareRelay(sim::CSimulator& r) override
    {
        std::string error;
        const auto texts = sim::ParseDbTexts(ShippedFixtureText("dbtext-utf8.json"), error);
        ASSERT_TRUE(texts.has_value()) << error;
        sim::RegisterDbTextCommands(r.Commands(), *texts);
    }
    static std::string Contents(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string("(missing)");
    }

    ScriptFileChooser chooser;
};

} // namespace

TEST_F(LanguageCommandsThreads, ReadAllDbTextsWritesTheChosenFileNamedAfterTheRelaysLanguage)
{
    StartRelay("dbtext-utf8.json");
    profile->WriteString("Settings", "TempPath", temp.File("work"));
    frame.SetFileChooser(&chooser);
    const QString path = temp.File("texts.txt");
    chooser.answers = {path};
    ASSERT_TRUE(frame.OnCommand(FrameCmd::kReadAllDbTexts)) << Log();
    ASSERT_EQ(chooser.requests.size(), 1u);
    EXPECT_EQ(chooser.requests[0].kind, FileDialogRequest::Kind::Save);
    EXPECT_EQ(chooser.requests[0].initialName, temp.File("work") + "/Finnish_10_74_UTF8.txt");
    EXPECT_TRUE(chooser.requests[0].overwritePrompt);
    QFile golden(TestDataPath("loader/dbtexts-all.txt"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    EXPECT_EQ(Contents(path), golden.readAll().toStdString()) << Log();
    EXPECT_FALSE(frame.IsConnected()) << "the port opened for the dump is closed again";

    // Cancel in the save dialog writes nothing.
    ASSERT_TRUE(frame.OnCommand(FrameCmd::kReadEnglishDbTexts));
    EXPECT_EQ(chooser.requests.size(), 2u);
}

TEST_F(LanguageCommandsThreads, ConversionShowsWhatFailedWithThePathAtFault)
{
    // The dialog's values as stored, and OK.
    dialogs.Expect<CLanguagePacketDlg>([this](CLanguagePacketDlg& dlg) {
        dlg.UserType(CLanguagePacketDlg::kIdTextFile, TestDataPath("loader/finnish_1.2_UTF8.txt").toStdU16String());
        dlg.UserType(CLanguagePacketDlg::kIdFirmwareFile, temp.File("missing.zef").toStdU16String());
        dlg.UserType(CLanguagePacketDlg::kIdLanguageFile, temp.File("suomi.zlf").toStdU16String());
        dlg.UserClick(CDialogModel::kIdOk);
    });
    ASSERT_TRUE(frame.OnCommand(FrameCmd::kConvertLanguagePacket));
    ASSERT_FALSE(host.Messages().empty());
    EXPECT_EQ(host.Messages().back().text, "Could not read " + temp.File("missing.zef").toStdString());
}
