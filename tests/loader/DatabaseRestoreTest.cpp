// The database text written back into the firmware and the first generation's database area
// saved as a backup, against the simulated relay: what the relay then holds, what it never
// received, and what is reported.

#include "LoaderRelayFixture.h"

#include "common/FileChooser.h"
#include "loader/FirmwareFile.h"

#include <QFile>

#include <optional>

namespace {

// Stands in for the file dialog: it keeps each request for the test to inspect and returns the
// prepared answer, or no file while answer is unset.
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

// "s name[i]=value" of a text line "s name[i]=value;CRC".
struct Setting {
    std::string name;
    size_t element = 0;
    std::string value;
};

// Takes a setting line apart and gives nothing for other lines. The first 2 characters are the "s
// " and the last 5 the semicolon and four CRC digits, so a line under 8 characters has no body. "s
// Iset1[0]=1.03" with its suffix gives Iset1, element 0 and 1.03. The CRC itself is not checked
// here.
std::optional<Setting> SettingOf(const std::string& line)
{
    if (!line.starts_with("s ") || line.size() < 8)
        return std::nullopt;
    const std::string body = line.substr(2, line.size() - 2 - 5);
    const size_t equals = body.find('=');
    Setting s{body.substr(0, equals), 0, body.substr(equals + 1)};
    if (const size_t open = s.name.find('['); open != std::string::npos) {
        // The element is read before the name is cut at the bracket; stoul stops at the closing
        // one.
        s.element = std::stoul(s.name.substr(open + 1));
        s.name.resize(open);
    }
    return s;
}

// Text that ends in a line break yields an empty last entry, which callers have to skip or remove.
std::vector<std::string> TextLines(const QByteArray& text)
{
    std::vector<std::string> lines;
    for (const QByteArray& line : text.split('\n'))
        lines.push_back(QByteArray(line).replace("\r", "").toStdString());
    return lines;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

class DatabaseRestore : public LoaderRelayTest {
protected:
    size_t Sent(const std::string& command) const
    {
        const std::vector<std::string> commands = relay->Transcript().Commands();
        return static_cast<size_t>(std::count(commands.begin(), commands.end(), command));
    }
};

// Full round trip: entering the loader saves the text, BootDevice brings the relay back up, and
// the restore, given no text of its own, works from what was saved. Each saved line is then
// checked against what the relay holds, settings by value and memory writes by their bytes.
TEST_F(DatabaseRestore, TheSavedTextWrittenBackLeavesTheRelayHoldingIt)
{
    ASSERT_EQ(EnterLoader("loader-gen1.json"), kDbStorageFile);
    ASSERT_EQ(loader.BootDevice(port, &dlg, mode), 1);
    const std::vector<std::string> lines = TextLines(Contents(loader.MakeDeviceFileName("ws").value_or("")));
    // An empty or cut file would let the loop below pass without comparing much.
    ASSERT_GT(lines.size(), 200u);
    profile->WriteString("Loader", "ForcedE2promInitGuard", "31415");  // the setting gives it
    dlg.ClearLog();
    ASSERT_EQ(loader.RestoreDatabaseText(port, nullptr, &dlg, nullptr), 1);

    int settings = 0;
    int writes = 0;
    for (const std::string& line : lines) {
        if (const auto s = SettingOf(line)) {
            EXPECT_EQ(relay->Value(s->name, s->element).value_or("?"), s->value) << line;
            ++settings;
        } else if (line.starts_with("w ") && line.find(' ', 2) != std::string::npos) {
            // "w <address> <bytes>;CRC": the bytes are in the relay's memory.
            const uint32_t address = std::stoul(line.substr(2, 6), nullptr, 16);
            // The address is six digits from position 2, so the bytes begin at 9; the last 5
            // characters are the semicolon and CRC. Two hex digits make one byte.
            const std::string hex = line.substr(9, line.size() - 9 - 5);
            std::string bytes;
            for (size_t i = 0; i + 1 < hex.size(); i += 2)
                bytes.push_back(static_cast<char>(std::stoul(hex.substr(i, 2), nullptr, 16)));
            EXPECT_EQ(simLoader->Peek(address, bytes.size()), bytes) << line;
            ++writes;
        }
    }
    // Exact totals make sure that the parsing above did not quietly pass over lines.
    EXPECT_EQ(settings, 120);
    EXPECT_EQ(writes, 40);
    EXPECT_EQ(relay->Value("FirstStart").value_or(""), "0");
    EXPECT_EQ(relay->Value("ForcedE2promInit").value_or(""), "31415");
    EXPECT_EQ(Sent("s ForcedE2promInit=31415"), 1u);
}

TEST_F(DatabaseRestore, ARestoreThatLostALineReportsFailure)
{
    // change edits the text before the restore, and a null change leaves it whole. A null logged
    // or neverSent means that nothing is checked there; result is the expected return value.
    struct Case {
        const char* what;
        std::function<void(std::vector<std::string>&)> change;
        bool guard;
        int result;
        const char* logged;
        const char* neverSent;
    };
    const auto insert = [](std::string line) {
        return [line](std::vector<std::string>& lines) { lines.insert(lines.begin() + 10, line); };
    };
    // Changes the last CRC digit of the first line with this prefix: 0 becomes 1 and anything else
    // becomes 0, so the digit differs whatever it was.
    const auto damage = [](const char* prefix) {
        return [prefix](std::vector<std::string>& lines) {
            for (std::string& line : lines) {
                if (line.starts_with(prefix)) {
                    line.back() = line.back() == '0' ? '1' : '0';
                    return;
                }
            }
        };
    };
    // A refused line makes the result 0, but the restore goes on to the end. A missing guard value
    // just leaves its own line out, and the result stays 1. The last two cases fix the length
    // limit: erasing from 50 up to the last line keeps 50 + 1 = 51 lines, which are accepted,
    // while 49 + 1 = 50 are not written.
    const std::vector<Case> cases = {
        {"the relay refuses a line", insert("s Nosuch[0]=1;" + sim::CrcSuffix("s Nosuch[0]=1;")), true, 0,
         "DB RESTORE INCOMPLETE: 1 LINES REFUSED", nullptr},
        {"a setting with a bad CRC", damage("s Delay3="), true, 0, "DB RESTORE INCOMPLETE: 1 LINES REFUSED",
         "s Delay3=3.33"},
        {"a memory write with a bad CRC", damage("w 008030"), true, 0, "DB RESTORE INCOMPLETE: 1 LINES REFUSED",
         nullptr},
        {"no guard value set", nullptr, false, 1, "ForcedE2promInit NOT SENT: NO GUARD VALUE IS SET",
         "s ForcedE2promInit=31415"},
        {"END followed by a line", [](std::vector<std::string>& l) { l.push_back("s Delay1=1.00;0000"); }, true, 0,
         nullptr, "s FirstStart=0"},
        {"51 lines", [](std::vector<std::string>& l) { l.erase(l.begin() + 50, l.end() - 1); }, true, 1, nullptr,
         nullptr},
        {"50 lines", [](std::vector<std::string>& l) { l.erase(l.begin() + 49, l.end() - 1); }, true, 0,
         "DB TEXT OF 50 LINES NOT WRITTEN", "s Iset1[0]=1.03"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dlg.ClearLog();
        Start("loader-gen1.json", Line::Pty);
        std::vector<std::string> lines = TextLines(SentText());
        // Without the empty entries the last element is the closing END, which the erasing cases
        // rely on, and the counts of 50 and 51 are exact.
        lines.erase(std::remove(lines.begin(), lines.end(), std::string()), lines.end());
        if (c.change)
            c.change(lines);
        // A new loader per case, so that a guard value from an earlier case cannot reach the one
        // that must have none.
        CFirmwareLoader fresh;
        if (c.guard)
            fresh.SetForcedE2promGuard("31415");
        const std::string written = Joined(lines);
        EXPECT_EQ(fresh.RestoreDatabaseText(port, nullptr, &dlg, &written), c.result);
        if (c.logged != nullptr) {
            EXPECT_TRUE(Logged(c.logged)) << c.logged;
        }
        if (c.neverSent != nullptr) {
            EXPECT_EQ(Sent(c.neverSent), 0u) << c.neverSent;
        }
        // Whatever was refused, the lines after it were written.
        if (c.result == 0 && c.logged != nullptr && std::string_view(c.logged).starts_with("DB RESTORE")) {
            EXPECT_EQ(relay->Value("Delay40").value_or(""), "5.40");
            EXPECT_EQ(relay->Value("FirstStart").value_or(""), "0");
        }
        port.Close();
    }
}

// Reads the backup back with CFirmwareFile instead of comparing raw text: its code section must
// hold the 0x8000 bytes at 0x8000 exactly as they are in the simulated flash. The relay has to be
// in its firmware again afterwards, although it was already in the loader at the start.
TEST_F(DatabaseRestore, AFirstGenerationBackupOpensAsAFirmwareFileWithTheDatabaseArea)
{
    Load("gen1-update.zef");
    Start("loader-gen1-flash.json", Line::Pty);
    simLoader->SetMode(kModeLoaderGen1);  // already in its loader, with no database text kept
    ScriptedChooser chooser;
    chooser.answer = temp.File("backup.sdb");
    loader.SetFileChooser(&chooser);
    ASSERT_EQ(loader.BackupDatabase(port, &dlg), 1);
    ASSERT_EQ(chooser.requests.size(), 1u);
    EXPECT_EQ(chooser.requests[0].defaultExtension, "sdb");
    EXPECT_EQ(chooser.requests[0].filters.at(0).first, "ZOLT Database File (*.sdb)");
    EXPECT_TRUE(Logged("  BACKUP CREATED (" + chooser.answer->toStdString() + ")"));
    EXPECT_EQ(simLoader->Mode(), kModeFirmware);

    CFirmwareFile backup;
    ASSERT_TRUE(backup.Load(*chooser.answer)) << backup.Error();
    ASSERT_TRUE(backup.CodeSection().has_value());
    ASSERT_TRUE(backup.LoaderSection().has_value());
    std::vector<uint8_t> area(0x8000);
    ASSERT_TRUE(backup.ReadImage(*backup.CodeSection(), area, 0x8000));
    EXPECT_EQ(std::string(area.begin(), area.end()), simLoader->Peek(0x8000, 0x8000));
    EXPECT_TRUE(Contents(*chooser.answer).contains("-CODE \"DATABASE BACKUP\"\r\n"));
}

TEST_F(DatabaseRestore, NoBackupIsReportedAsMadeWhenNoneWasWritten)
{
    // A serial of 0 counts as no serial number, and it gives the same message as a missing work
    // folder. In the first case both are present, so the erased database alone stops the backup.
    struct Case {
        const char* what;
        bool erased;
        bool workFolder;
        uint32_t serial;
        const char* logged;
    };
    const std::vector<Case> cases = {
        {"an empty database", true, true, 5682, "  DATABASE IS EMPTY"},
        {"no serial number", false, true, 0, "  DB NOT SAVED: NO WORK FOLDER OR SERIAL NUMBER"},
        {"no work folder", false, false, 5682, "  DB NOT SAVED: NO WORK FOLDER OR SERIAL NUMBER"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dlg.ClearLog();
        Start("loader-gen1-flash.json", Line::Pty);
        simLoader->SetMode(kModeLoaderGen1);
        if (c.erased)
            simLoader->Poke(0x8000, std::string(8192, '\xFF'));
        CFirmwareLoader fresh;
        if (c.workFolder)
            fresh.SetWorkFolder(temp.File("backups"));
        fresh.SetSerialNumber(c.serial);
        EXPECT_EQ(fresh.WriteDbBackupFile(port, nullptr, &dlg), 0);
        EXPECT_TRUE(Logged(c.logged)) << c.logged;
        // Passes when the folder was not created or holds no backup; the folder is tested first
        // because an earlier case may have made it.
        EXPECT_FALSE(QFile::exists(temp.File("backups")) && QDir(temp.File("backups")).entryList({"*.sdb"}).size() > 0);
        port.Close();
    }
}

} // namespace
