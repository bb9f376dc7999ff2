// The language packet tools: the conversion dialog's checks, profile values, Browse and the
// proposals from a file name; the conversion and the generation from a model with the message
// each gives; and a packet generated from a model read from the simulated relay.

#include "FakeHost.h"
#include "LoaderRelayFixture.h"
#include "TempFolder.h"

#include "common/FileChooser.h"
#include "loader/LanguagePacketDlg.h"
#include "loader/LanguagePacketTool.h"
#include "model/Device.h"
#include "model/Parameter.h"
#include "platform/Profile.h"

#include <QFile>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Stands in for the file dialog. It returns the answer set by the test and keeps each request, so
// a test can check what the dialog asked for without a window. With no answer set it acts as a
// cancelled choice.
class ScriptedChooser : public IFileChooser {
public:
    std::optional<QString> ChooseFile(const FileDialogRequest& request) override
    {
        requests.push_back(request);
        return answer;
    }
    std::optional<QString> answer;
    std::vector<FileDialogRequest> requests;
};

// Gives each test a profile file of its own in the temporary folder, so every test starts with
// nothing stored and the user's settings are not touched.
class LanguagePacketDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        profile = platform::CProfile::FromFile(temp.File("profile.ini"));
        platform::CProfile::SetCurrent(profile.get());
    }
    // The current profile is set as a plain pointer to the object this fixture owns. It has to be
    // withdrawn before the members are destroyed, or it would point to a freed profile.
    void TearDown() override { platform::CProfile::SetCurrent(nullptr); }
    // The default "(none)" tells a key that was never written from one stored with an empty text.
    QString Stored(const char* key) const { return profile->GetString("File", key, "(none)"); }
    QString Shown(const CLanguagePacketDlg& dlg, int id) const
    {
        return QString::fromStdU16String(dlg.ControlState(id)->text);
    }

    // Declared before the profile and therefore destroyed after it, so the folder is still there
    // while the profile that lives in it goes away.
    TempFolder temp;
    std::unique_ptr<platform::CProfile> profile;
    ScopedFakeHost host;
    ScriptedChooser chooser;
};

TEST_F(LanguagePacketDialog, ChecksKeepTheLastComplaint)
{
    // A later check replaces the complaint of an earlier one, in the order text file, firmware
    // file, language file, version, language name. "a.tx" with no version thus gives "Version
    // missing". File names of four characters are refused and those of five taken; a version may
    // have seven.
    struct Case {
        const char* what;
        QString text, firmware, language, version, name;
        QString complaint;
    } const cases[] = {
        {"all taken", "a.txt", "b.zef", "c.zlf", "6.21", "Suomi", ""},
        {"language file of four characters", "a.txt", "b.zef", "c.zl", "6.21", "Suomi", "Filename error (c.zl)"},
        {"the last file name wins", "a.tx", "b.ze", "c.zlf", "6.21", "Suomi", "Filename error (b.ze)"},
        {"version of eight characters", "a.txt", "b.zef", "c.zlf", "6.30_UTF", "Suomi",
         "Version string too long, max 7"},
        {"version of seven", "a.txt", "b.zef", "c.zlf", "6.30_UT", "Suomi", ""},
        {"no version", "a.tx", "b.zef", "c.zlf", "", "Suomi", "Version missing"},
        {"no language after all", "a.tx", "b.zef", "c.zlf", "", "", "Language missing"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CLanguagePacketDlg::CheckValues(c.text, c.firmware, c.language, c.version, c.name), c.complaint)
            << c.what;
}

TEST_F(LanguagePacketDialog, OkStoresEvenRefusedValuesAndStaysOpen)
{
    CLanguagePacketDlg dlg(&chooser);
    dlg.StartModal();
    EXPECT_EQ(Shown(dlg, CLanguagePacketDlg::kIdTextFile), "edit me");
    EXPECT_EQ(Shown(dlg, CLanguagePacketDlg::kIdVersion), "6.21");
    EXPECT_EQ(Shown(dlg, CLanguagePacketDlg::kIdLanguage), "English");
    // Four characters, one too few. The other edits keep their starting values, which pass, so
    // this is the only complaint.
    ASSERT_TRUE(dlg.UserType(CLanguagePacketDlg::kIdLanguageFile, u"a.zl"));
    ASSERT_TRUE(dlg.UserClick(CDialogModel::kIdOk));
    EXPECT_FALSE(dlg.IsEnded());
    ASSERT_EQ(host.Messages().size(), 1u);
    EXPECT_EQ(host.Messages()[0].text, "Filename error (a.zl)");
    // The values are stored before they are checked, so even the refused name is in the profile,
    // along with the edits the user never touched.
    EXPECT_EQ(Stored("LastZlfFile"), "a.zl");
    EXPECT_EQ(Stored("LastTxtFile"), "edit me");

    // The same dialog goes on after the refusal, so correcting the one edit is enough for OK to
    // end it.
    ASSERT_TRUE(dlg.UserType(CLanguagePacketDlg::kIdLanguageFile, u"/tmp/suomi.zlf"));
    ASSERT_TRUE(dlg.UserClick(CDialogModel::kIdOk));
    EXPECT_TRUE(dlg.IsEnded());
    EXPECT_EQ(dlg.Result(), CDialogModel::kIdOk);
    EXPECT_EQ(Stored("ZlfFileVersion"), "6.21");
    // A second dialog starts with what the first stored.
    CLanguagePacketDlg again(&chooser);
    again.StartModal();
    EXPECT_EQ(Shown(again, CLanguagePacketDlg::kIdLanguageFile), "/tmp/suomi.zlf");
}

TEST_F(LanguagePacketDialog, ProfileReadersHaveTheConversionsDefaults)
{
    // With an empty profile these give empty names and version "1.1", while the dialog shows "edit
    // me" and "6.21" in its edits. The two sets of defaults are separate, and changing one does
    // not change the other.
    EXPECT_EQ(CLanguagePacketDlg::GetLastTxtFile(), "");
    EXPECT_EQ(CLanguagePacketDlg::GetLastZefFile(), "");
    EXPECT_EQ(CLanguagePacketDlg::GetLastZlfFile(), "");
    EXPECT_EQ(CLanguagePacketDlg::GetZlfFileVersion(), "1.1");
    EXPECT_EQ(CLanguagePacketDlg::GetZlfFileLanguage(), "English");
}

TEST_F(LanguagePacketDialog, TextBrowseProposesLanguageAndVersion)
{
    // The language runs from the last slash to the first '_' or space, or to the extension if
    // there is neither; the version is what follows up to the extension. An empty version gives no
    // proposal. Without a folder in the path, or with only a slash in front, neither is proposed.
    struct Case {
        QString path;
        std::optional<QString> language, version;
    } const cases[] = {
        {"C:\\tr\\swedish_6.30_UTF8.txt", "Swedish", "6.30_UTF8"},
        {"/home/tr/finnish_6.21.txt", "Finnish", "6.21"},
        {"/tr/Dansk 7.1.txt", "Dansk", "7.1"},
        {"/tr/norsk.txt", "Norsk", std::nullopt},
        {"/tr/x_1.txt", "X", "1"},
        {"/tr/x_.txt", "X", std::nullopt},
        {"/tr/-de_2.0.txt", "-de", "2.0"},        // only a to z become capitals
        {"suomi_1.2.txt", std::nullopt, std::nullopt},
        {"/suomi_1.2.txt", std::nullopt, std::nullopt},
    };
    // Both functions are called without a dialog, so the many paths are covered here and the click
    // below needs only one.
    for (const Case& c : cases) {
        EXPECT_EQ(CLanguagePacketDlg::LanguageFromFileName(c.path), c.language) << c.path.toStdString();
        EXPECT_EQ(CLanguagePacketDlg::VersionFromFileName(c.path), c.version) << c.path.toStdString();
    }

    CLanguagePacketDlg dlg(&chooser);
    dlg.StartModal();
    chooser.answer = "C:\\tr\\swedish_6.30_UTF8.txt";
    ASSERT_TRUE(dlg.UserClick(CLanguagePacketDlg::kIdBrowseText));
    EXPECT_EQ(Shown(dlg, CLanguagePacketDlg::kIdTextFile), *chooser.answer);
    EXPECT_EQ(Shown(dlg, CLanguagePacketDlg::kIdLanguage), "Swedish");
    // The proposal is not cut to the limit: "6.30_UTF8" has nine characters and the dialog takes
    // seven, so OK refuses it until the user shortens it.
    EXPECT_EQ(Shown(dlg, CLanguagePacketDlg::kIdVersion), "6.30_UTF8");
    ASSERT_TRUE(dlg.UserClick(CDialogModel::kIdOk));
    EXPECT_FALSE(dlg.IsEnded());
    EXPECT_EQ(host.Messages().back().text, "Version string too long, max 7");
}

TEST_F(LanguagePacketDialog, BrowseOffersItsFiltersAndStartsAtTheEditsPath)
{
    CLanguagePacketDlg dlg(&chooser);
    dlg.StartModal();
    // Gives the firmware edit a path for Browse to start from. The language edit is left at "edit
    // me" for comparison.
    ASSERT_TRUE(dlg.UserType(CLanguagePacketDlg::kIdFirmwareFile, u"/fw/relay_3.1.zef"));
    // The chooser has no answer here, so both clicks are cancelled choices that still leave their
    // requests behind.
    ASSERT_TRUE(dlg.UserClick(CLanguagePacketDlg::kIdBrowseFirmware));
    ASSERT_TRUE(dlg.UserClick(CLanguagePacketDlg::kIdBrowseLanguage));
    // Ensures that both requests exist before they are indexed. No button is clicked after this,
    // so the references into the vector stay valid.
    ASSERT_EQ(chooser.requests.size(), 2u);
    const FileDialogRequest& firmware = chooser.requests[0];
    EXPECT_EQ(firmware.kind, FileDialogRequest::Kind::Open);
    EXPECT_EQ(firmware.initialName, "/fw/relay_3.1.zef");
    EXPECT_EQ(firmware.defaultExtension, "zef");
    ASSERT_EQ(firmware.filters.size(), 3u);
    EXPECT_EQ(firmware.filters[0].first, "ZOLT Firmware File (*.zef)");
    EXPECT_EQ(firmware.filters[1].second, "*.zlf");
    const FileDialogRequest& language = chooser.requests[1];
    EXPECT_EQ(language.initialName, "") << "\"edit me\" names no file";
    EXPECT_EQ(language.defaultExtension, "zlf");
    EXPECT_EQ(language.filters.size(), 2u);
    // Cancel leaves the edit as it was.
    EXPECT_EQ(Shown(dlg, CLanguagePacketDlg::kIdFirmwareFile), "/fw/relay_3.1.zef");
}

// --- The tools ---------------------------------------------------------------------------------

class LanguageTool : public ::testing::Test {
protected:
    // Every test uses the same base firmware and a work path in its own temporary folder; only the
    // packet's path differs.
    CLanguagePacketTool::Files Files(const QString& packet) const
    {
        return {temp.File("work"), TestDataPath("loader/langpack-base.zef"), packet};
    }
    static std::string Contents(const QString& path)
    {
        QFile file(path);
        // An unreadable file gives a marker text, not a failure. Comparing it with the expected
        // contents then fails and shows that the file was not there.
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string("(missing)");
    }

    TempFolder temp;
    ScopedFakeHost host;
};

TEST_F(LanguageTool, ConversionReportsTheCreatedPacket)
{
    const QString text = TestDataPath("loader/finnish_1.2_UTF8.txt");
    const QString packet = temp.File("suomi.zlf");
    // The message names the text file that was converted, not the packet that was created.
    EXPECT_EQ(CLanguagePacketTool::ConvertTextFile(Files(packet), text, "1.2", "Suomi"),
              text.toStdString() + " (Suomi, 1.2) created");
    ASSERT_GE(host.Messages().size(), 1u);
    EXPECT_EQ(host.Messages()[0].text, "UTF-8 mode");
    // The golden packet but for its creation time (header bytes 8 to 13, in the first header record).
    const std::string written = Contents(packet);
    std::string golden = Contents(TestDataPath("loader/finnish_1.2.zlf"));
    // An S2 record with count 0x14, that is 3 address bytes, 16 data bytes and a checksum, at the
    // packet's first address. Header bytes 0 to 15 are in it.
    const std::size_t header = golden.find("S2141A0000");
    ASSERT_NE(header, std::string::npos);
    EXPECT_EQ(written.substr(0, header), golden.substr(0, header));
    // The first header record is 2 + 2 + 6 + 32 + 2 = 44 characters and its line end 2, so 46
    // skips it whole. Its checksum changes with the creation time as well, so leaving out only the
    // time's digits would not do.
    EXPECT_EQ(written.substr(header + 46), golden.substr(header + 46));
}

TEST_F(LanguageTool, FailuresNameThePathAtFaultAndKeepTheOldPacket)
{
    const QString text = TestDataPath("loader/finnish_1.2_UTF8.txt");
    const QString packet = temp.File("old.zlf");
    {
        // The braces close the file, so the old contents are on disk before the first conversion
        // is tried.
        QFile old(packet);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old packet");
    }
    CLanguagePacketTool::Files noFirmware = Files(packet);
    noFirmware.firmware = temp.File("missing.zef");
    EXPECT_EQ(CLanguagePacketTool::ConvertTextFile(noFirmware, text, "1.2", "Suomi"),
              "Could not read " + noFirmware.firmware.toStdString());
    EXPECT_EQ(CLanguagePacketTool::ConvertTextFile(Files(packet), temp.File("none.txt"), "1.2", "Suomi"),
              "Could not read " + temp.File("none.txt").toStdString());
    // Both failures are in reading, and a packet already there must come through them unchanged.
    EXPECT_EQ(Contents(packet), "old packet");

    // The folders do not exist, so the packet's path cannot be opened for writing although
    // firmware and text are fine. The message has to name the packet this time.
    const QString nowhere = temp.File("no/such/folder/x.zlf");
    EXPECT_EQ(CLanguagePacketTool::ConvertTextFile(Files(nowhere), text, "1.2", "Suomi"),
              "Could not create " + nowhere.toStdString());
}

// --- From a model read from the relay -------------------------------------------------------------

class LanguageToolThreads : public LoaderRelayTest {};

// Reads up to the next zero byte, so the position must lie inside the image. The string itself
// holds many zero bytes and is searched by position only.
std::string Text(const std::string& image, uint32_t at) { return std::string(image.c_str() + at); }
uint32_t Get16(const std::string& s, uint32_t at)
{
    // A char may be signed. Without the cast a byte such as 0xE4 would be extended with ones and
    // spoil the upper bits of the result.
    return uint32_t{static_cast<uint8_t>(s[at])} << 8 | static_cast<uint8_t>(s[at + 1]);
}
uint32_t Get32(const std::string& s, uint32_t at) { return Get16(s, at) << 16 | Get16(s, at + 2); }

TEST_F(LanguageToolThreads, PacketFromTheModelHoldsItsTexts)
{
    // The simulated relay has to be running before the port is opened and the menu read.
    relay = StartRelayOnCom(ShippedFixtureText("feeder-815.json"));
    ASSERT_NE(relay, nullptr);
    ASSERT_TRUE(port.Open(u"COM7", 38400));
    CDevice device;
    ASSERT_EQ(device.ReadMenu(&port, false, false, &dlg), 1);
    // Follows the reading of the menu and comes before the generation, which takes its texts from
    // this device.
    device.LinkDeviceModel();

    const QString packet = temp.File("external.zlf");
    const CLanguagePacketTool::Files files{temp.File("work"), TestDataPath("loader/langpack-base.zef"), packet};
    ASSERT_EQ(CLanguagePacketTool::GenerateFromDevice(files, device), packet.toStdString() + " (External) created");

    CFirmwareFile back;
    QFile file(packet);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_TRUE(back.SetImage(file.readAll().toStdString() + std::string(16000, '#') + "\r\n")) << back.Error();
    // Larger than the packet is expected to be and filled with zeros beforehand, so that one read
    // covers the header, names, table and records.
    std::vector<uint8_t> bytes(0x40000, 0);
    ASSERT_TRUE(back.ReadImage(*back.CodeSection(), bytes, 0x1A0000));
    const std::string image(bytes.begin(), bytes.end());
    EXPECT_EQ(Text(image, 272), "External");
    const uint32_t count = Get16(image, 102);
    ASSERT_GT(count, 2u);
    // The names have no table of their own. They lie one after another from 512, each with a zero
    // byte, so the only way to the next is past the one before.
    uint32_t name = 512;
    int withUnit = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const std::string itemName = Text(image, name);
        name += static_cast<uint32_t>(itemName.size()) + 1;
        SCOPED_TRACE(itemName);
        const CParameter* item = device.FindParam(itemName);
        ASSERT_NE(item, nullptr);
        // The word at 112 leads to the table and entry i in it to the record. Names and table run
        // in step, which is how a name finds its texts.
        const uint32_t record = Get32(image, Get32(image, 112) + 4 * i);
        // The slots 0, 2 and 4 hold the offsets of description, label and unit within the record.
        // Offset 0 means the text is absent and is read as empty, which is what the model gives
        // for a parameter without it.
        const auto text = [&](uint32_t slot) {
            const uint32_t at = Get16(image, record + slot);
            return at == 0 ? std::string() : Text(image, record + at);
        };
        EXPECT_EQ(text(0), item->GetDescription());
        EXPECT_EQ(text(2), item->GetLabel());
        EXPECT_EQ(text(4), item->GetUnit());
        // Adds 1 for each parameter with a unit. If no parameter had one, the unit comparison
        // above would pass on empty texts alone, so the count is checked after the loop.
        withUnit += !item->GetUnit().empty();
    }
    EXPECT_GT(withUnit, 0) << "the fixture's units reach the packet";
}

} // namespace
