// The EDS receiver against a scripted relay: the stored lines, the failure texts and the dump file
// a broken transfer leaves; saving the received file.

#include "ScriptedLinePort.h"

#include "common/FileChooser.h"
#include "common/ProgressLogDlg.h"
#include "iec61850/EdsCrc16.h"
#include "iec61850/EdsFileBuffer.h"
#include "platform/ProgramFiles.h"

#include "FakeHost.h"
#include "TempFolder.h"

#include <QFile>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Read = ScriptedLinePort::Read;

// Builds the checksum line that ends a transfer: the decimal CRC in brackets. It is computed over
// the lines as stored, CR LF included, and not over the bare texts the port hands out.
std::string Crc(std::string_view stored)
{
    return "[" + std::to_string(EdsCrc16(reinterpret_cast<const uint8_t*>(stored.data()), stored.size())) + "]";
}

// A missing file gives "(none)" so that a test can tell it from an empty one.
std::string ReadAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "(none)";
    return file.readAll().toStdString();
}

class EdsTransfer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The dump file goes below the user data folder, so the folder is moved into the temporary
        // one. The setting is static and outlasts the fixture, which is why TearDown resets it.
        platform::CProgramFiles::SetUserDataFolder(temp.File("user"));
        progress.Create();
    }
    void TearDown() override { platform::CProgramFiles::SetUserDataFolder({}); }
    bool Fetch(std::vector<Read> reads, bool deviceNet = true)
    {
        // Removes the dump of an earlier transfer, so that a dump found afterwards was written by
        // this one.
        QFile::remove(DumpPath());
        port.Script(std::move(reads));
        return eds.ReadEdsFile(port, &progress, deviceNet);
    }
    std::string Received() const { return std::string(eds.Data().begin(), eds.Data().end()); }
    QString DumpPath() const { return temp.File("user") + "/Temp/EDSFileDump.txt"; }
    // The log's numbered failure lines and size lines.
    std::vector<std::string> Failures() const
    {
        std::vector<std::string> texts;
        for (const auto& entry : progress.State()->LogLines(0)) {
            const std::string text = entry.text.toStdString();
            for (const char* failure : {"NO DATA LENGTH", "TOO MUCH DATA", "TIMEOUT:", "COULD NOT READ CRC", "CRC MISMATCH"}) {
                // The text is cut at the marker, which drops whatever the log line has before it
                // and lets the tests compare exact texts.
                const size_t at = text.find(failure);
                if (at != std::string::npos)
                    texts.push_back(text.substr(at));
            }
        }
        return texts;
    }

    platform::ScopedClockSpeed clock{100};
    TempFolder temp;
    ScopedFakeHost host;
    CProgressLogDlg progress;
    ScriptedLinePort port;
    CEdsFileBuffer eds;
};

// Three lines of a file, the middle one blank, as the client stores them.
const std::string kStored = "$ EDS\r\n\r\n[Device]\r\n";

TEST_F(EdsTransfer, StoresEachLineWithItsLineEnd)
{
    // The first case begins with the echoed command, which is passed over while the size is
    // awaited. In the second, lines starting with "**" are neither stored nor counted, wherever
    // they come.
    struct Case {
        const char* what;
        std::vector<Read> reads;
    } const cases[] = {
        {"blank line read as nothing", {{"g EDSFileDNET"}, {"[19]"}, {"$ EDS"}, {""}, {"[Device]"}, {Crc(kStored)}}},
        {"information lines anywhere", {{"**  start"}, {"[19]"}, {"**  a"}, {"$ EDS"}, {""}, {"** b"}, {"[Device]"}, {"**"}, {Crc(kStored)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Fetch(c.reads));
        EXPECT_EQ(Received(), kStored);
        // The sizes include the line ends: 5 + 2 for "$ EDS", 2 for the blank line and 8 + 2 for
        // "[Device]" make 19.
        EXPECT_EQ(eds.Size(), 19);
        EXPECT_TRUE(Failures().empty());
    }
}

TEST_F(EdsTransfer, EachInterfaceHasItsCommand)
{
    Fetch({{"[19]"}, {"$ EDS"}, {""}, {"[Device]"}, {Crc(kStored)}}, true);
    Fetch({{"[19]"}, {"$ EDS"}, {""}, {"[Device]"}, {Crc(kStored)}}, false);
    // The port keeps what was sent across both scripts, so one list shows both commands.
    EXPECT_EQ(port.Sent(), (std::vector<std::string>{"g EDSFileDNET", "g EDSFileETHIP"}));
}

TEST_F(EdsTransfer, BrokenTransfersFailWithTheirTextAndDump)
{
    // With its CR LF this line takes 250 bytes, so 750 of the announced 1000 are missing, which is
    // the 75% in the expected text.
    const std::string tooLong(248, 'x');
    // A dump has the full announced size, with zero bytes where nothing arrived. For size 18, the
    // first two lines take 9 bytes and "[Device]" with its line end needs 10, so it is left out
    // and 9 zeros follow. Only running over the size and falling silent leave a dump; the checksum
    // cases do not, and a missing checksum line or an overlong line adds none of the listed
    // failure texts either.
    struct Case {
        const char* what;
        std::vector<Read> reads;
        std::vector<std::string> failures;
        std::string dump;  // "(none)": no dump file
    } const cases[] = {
        {"sizes 0 and negative are none", {{"[0]"}, {"[-4]"}, {"$ EDS"}, {"", 15001}}, {"NO DATA LENGTH"}, "(none)"},
        {"size line after 15 s", {{"[19]", 15001}}, {"NO DATA LENGTH"}, "(none)"},
        {"size no file comes near", {{"[2000000000]"}, {"$ EDS"}, {"", 15001}}, {"NO DATA LENGTH"}, "(none)"},
        {"one byte too many", {{"[18]"}, {"$ EDS"}, {""}, {"[Device]"}, {Crc(kStored)}},
         {"TOO MUCH DATA"}, std::string("$ EDS\r\n\r\n") + std::string(9, '\0')},
        {"silence of 15 s", {{"[1000]"}, {tooLong}, {"", 15001}},
         {"TIMEOUT: 750 bytes missing (75%)"}, tooLong + "\r\n" + std::string(750, '\0')},
        {"no checksum line", {{"[19]"}, {"$ EDS"}, {""}, {"[Device]"}, {"", 0}}, {}, "(none)"},
        {"checksum without number", {{"[19]"}, {"$ EDS"}, {""}, {"[Device]"}, {"[crc]"}}, {"COULD NOT READ CRC"}, "(none)"},
        {"checksum mismatch", {{"[19]"}, {"$ EDS"}, {""}, {"[Device]"}, {"[1]"}}, {"CRC MISMATCH"}, "(none)"},
        {"line over 500 characters", {{"[900]"}, {std::string(499, 'x')}, {Crc(kStored)}}, {}, "(none)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The progress log is shared by the cases, so without clearing it the failures of earlier
        // cases would be counted again.
        progress.ClearLog();
        EXPECT_FALSE(Fetch(c.reads));
        EXPECT_EQ(eds.Size(), 0);
        EXPECT_EQ(Failures(), c.failures);
        EXPECT_EQ(ReadAll(DumpPath()), c.dump);
    }
}

TEST_F(EdsTransfer, CancelEndsTheTransfer)
{
    // The stop is pressed before the transfer starts, and the script is a complete and correct
    // one, so nothing but the stop can make it fail.
    progress.State()->PressStop();
    EXPECT_FALSE(Fetch({{"[19]"}, {"$ EDS"}, {""}, {"[Device]"}, {Crc(kStored)}}));
    EXPECT_EQ(eds.Size(), 0);
}

// Answers with a fixed path, or with nullopt for a dialog that was cancelled, and keeps the
// requests so that the test can check how the dialog was asked for.
class ScriptChooser : public IFileChooser {
public:
    explicit ScriptChooser(std::optional<QString> answer) : m_answer(std::move(answer)) {}
    std::optional<QString> ChooseFile(const FileDialogRequest& request) override
    {
        requests.push_back(request);
        return m_answer;
    }
    std::vector<FileDialogRequest> requests;

private:
    std::optional<QString> m_answer;
};

TEST_F(EdsTransfer, SaveAsWritesTheBufferUnchangedWithoutAsking)
{
    ASSERT_TRUE(Fetch({{"[19]"}, {"$ EDS"}, {""}, {"[Device]"}, {Crc(kStored)}}));
    const QString target = temp.File("relay.eds");
    {
        // The old file has 37 bytes against the 19 that are saved, so a save that did not truncate
        // it would leave a tail behind.
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an older and longer file of the relay");
    }
    // The order matters: the two failing cases come first because they must find the old content
    // untouched, and the last one replaces it.
    struct Case {
        std::optional<QString> answer;
        bool saved;
        std::string content;
    } const cases[] = {
        {std::nullopt, false, "an older and longer file of the relay"},
        {temp.File("missing/relay.eds"), false, "an older and longer file of the relay"},
        {target, true, kStored},
    };
    for (const Case& c : cases) {
        ScriptChooser chooser(c.answer);
        eds.SetFileChooser(&chooser);
        EXPECT_EQ(eds.SaveAs(), c.saved);
        ASSERT_EQ(chooser.requests.size(), 1u);
        EXPECT_FALSE(chooser.requests[0].overwritePrompt);
        EXPECT_EQ(ReadAll(target), c.content);
    }
    // The buffer still points to the chooser of the last pass, which no longer exists. The pointer
    // has to be cleared before the next SaveAs, which must fail when there is no chooser.
    eds.SetFileChooser(nullptr);
    EXPECT_FALSE(eds.SaveAs());
}

} // namespace
