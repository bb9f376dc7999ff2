/*
 * Exercises the two diagnostic records of the port, the running trace and the per-item dump files,
 * and checks that passwords reach the line unchanged but appear in neither record. The
 * ComPortTrace fixture sets a debug program name before the port is opened, because the trace is
 * switched on or off at the open. The ComPortDump fixture opens the port itself and feeds answers
 * in through the pseudo-terminal, so that a command, its reply and then WriteDumpFile() follow in
 * the order of a real exchange. The last test joins both records with a saved progress log and
 * searches the files left behind.
 */
#include "PortTestSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cstdio>
#include <cstring>

namespace {

// A file that cannot be opened gives an empty array, so a missing file shows up as a failed
// comparison in the calling test.
QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The trace with every time of day written "hh:mm:ss".
std::string WithoutTimes(const QByteArray& trace)
{
    return QString::fromLatin1(trace).replace(QRegularExpression("\\d\\d:\\d\\d:\\d\\d"), "hh:mm:ss").toStdString();
}

// Gives two upper-case digits and a space per byte, the last one included: "Ses" becomes "53 65 73
// ". The loop variable is unsigned so that a byte from 0x80 up is not sign-extended to more digits
// than the buffer of four holds.
std::string Hex(const std::string& text)
{
    std::string hex;
    for (unsigned char c : text) {
        char byte[4];
        std::snprintf(byte, sizeof byte, "%02X ", c);
        hex += byte;
    }
    return hex;
}

class ComPortTrace : public PortTest {
protected:
    void SetUp() override
    {
        PortTest::SetUp();
        ProgramContext context;
        context.programName = "Zoltcfg_debug";
        ProgramContext::SetCurrent(context);
    }
    QString TracePath() const { return temp.File("user/serial.log"); }
};

class ComPortDump : public PortTest {
protected:
    void SetUp() override
    {
        PortTest::SetUp();
        platform::CProgramFiles::SetProgramFolder("/opt/zolt/");
        port.Settings().dumpsEnabled = true;
        ASSERT_TRUE(OpenPort(38400));
    }
    void TearDown() override
    {
        PortTest::TearDown();
        // The program folder is static state that outlives the fixture, so it is emptied again for
        // the tests that run afterwards.
        platform::CProgramFiles::SetProgramFolder({});
    }

    // The relay's answer, as the reply reader would leave it in the receive buffer.
    void Receive(const std::string& bytes)
    {
        pty.Write(bytes);
        ASSERT_TRUE(port.ReadUntilQuiet(port.ClearRxBuffer(), CComPort::kRxAreaSize, 2000, 200));
        // Makes sure the whole answer is in the receive buffer before a dump is written from it; a
        // pause in the input could otherwise end the read early.
        ASSERT_EQ(port.RxText(), bytes);
    }

    QString DumpFolder() const { return temp.File("tmp/SerialDump"); }
    QStringList DumpNames() const { return QDir(DumpFolder()).entryList(QDir::Files, QDir::Name); }

    platform::ScopedClockSpeed fast{10};
};

} // namespace

TEST_F(ComPortTrace, EntriesCarryTagTimeAndDataWithPasswordsMasked)
{
    ASSERT_TRUE(OpenPort());
    EXPECT_TRUE(port.IsTraceOn());
    EXPECT_TRUE(port.IsVerboseTrace());
    // Adds an item name whose values are masked. The "pwd" line further down is masked without
    // being named here.
    port.SetPasswordItems({"Password"});
    port.TraceLine("TX", "g Iabc");
    port.TraceLine("RX", "12.5 A\r\nline two");
    port.TraceLine("TX", "s pwd=1234");
    port.TraceLine("TX", "s Password=\"a b\"");
    port.TraceLine("", ">001RM1:XX\r");
    // The login dialogue's answer: masked in the trace, sent as it is.
    port.MarkNextLineAsPassword();
    port.TraceLine("TX", "hunter2");
    ASSERT_TRUE(port.WriteCommand("hunter2"));
    // Nine bytes are the seven of the password plus CR and LF.
    EXPECT_EQ(ReadFromPort(9), "hunter2\r\n");
    port.TraceLine("RX", "hunter2\r\nApplication:");
    port.Close();

    // An entry is a line feed, the tag, the time and the quoted data, with line ends inside the
    // data written raw. An empty tag still leaves its space. A mask has one star per character:
    // the value "a b" gives five because its quotes count. After the password answer, its echo is
    // masked up to the line end and the text behind it stays readable.
    EXPECT_EQ(WithoutTimes(FileBytes(TracePath())),
              "\nTX hh:mm:ss \"g Iabc\""
              "\nRX hh:mm:ss \"12.5 A\r\nline two\""
              "\nTX hh:mm:ss \"s pwd=****\""
              "\nTX hh:mm:ss \"s Password=*****\""
              "\n hh:mm:ss \">001RM1:XX\r\""
              "\nTX hh:mm:ss \"*******\""
              "\nRX hh:mm:ss \"*******\r\nApplication:\"");
}

TEST_F(ComPortTrace, TheTraceIsRewrittenAtEachOpen)
{
    ASSERT_TRUE(OpenPort());
    port.TraceLine("TX", "first session");
    port.Close();
    ASSERT_TRUE(OpenPort());
    port.TraceLine("TX", "v");
    port.Close();
    EXPECT_EQ(WithoutTimes(FileBytes(TracePath())), "\nTX hh:mm:ss \"v\"");
}

TEST_F(ComPortTrace, OnlyTheDebugModeTraces)
{
    ProgramContext context;
    context.programName = "Zoltcfg";
    ProgramContext::SetCurrent(context);
    ASSERT_TRUE(OpenPort());
    EXPECT_FALSE(port.IsTraceOn());
    port.TraceLine("TX", "v");
    port.Close();
    // With tracing off the file is not even created, whereas the debug switch below makes it
    // appear at the open, before any entry is written.
    EXPECT_FALSE(QFile::exists(TracePath()));

    context.commandLine = "-debug";
    ProgramContext::SetCurrent(context);
    ASSERT_TRUE(OpenPort());
    EXPECT_TRUE(port.IsTraceOn());
    EXPECT_TRUE(QFile::exists(TracePath()));
}

TEST_F(ComPortTrace, ATraceThatCannotBeMadeFailsTheOpen)
{
    // A plain file stands where the trace's folder would have to be, so the folder cannot be
    // created, whatever rights the test runs with.
    QFile blocker(temp.File("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    platform::CProgramFiles::SetUserDataFolder(temp.File("blocker/user"));
    EXPECT_FALSE(OpenPort());
    EXPECT_FALSE(port.IsOpen());
    platform::CSerialLine other;
    // Opening the same line through a second object shows that the failed open has let go of it.
    EXPECT_EQ(other.Open(pty.SlavePath()), platform::SerialError::None);
}

TEST_F(ComPortDump, TheDumpHasItsHeaderAndTheReplyInHexAndText)
{
    ASSERT_TRUE(port.WriteCommand("g Iabc[2]"));
    Receive("g Iabc[2]\r\n" + std::string(258, 'x') + "\r\n> \x01");
    CProgressLogDlg dlg;
    dlg.Create();
    // The position 11 is the length of the echo, nine characters of command plus CR and LF, and so
    // the place where the answer begins. The later dumps count in the same way: 15 for "s
    // pwd=secret1" and 9 for "Sesame7", line ends included.
    ASSERT_TRUE(port.WriteDumpFile(&dlg, false, 11));

    const QString path = DumpFolder() + "/Dump-Iabc.log";
    EXPECT_EQ(LogTexts(dlg), std::vector<std::string>{"Writing dump file: " + path.toStdString()});
    QByteArray dump = FileBytes(path);
    const qsizetype firstLineEnd = dump.indexOf("\r\n");
    const QString date = QString::fromLatin1(dump.left(firstLineEnd));
    EXPECT_TRUE(date.startsWith("Date: ") && date.size() > 12) << date.toStdString();
    // Only the date changes from run to run. With it replaced by fixed text, the rest can be
    // compared byte for byte with the reference file.
    dump.replace(0, firstLineEnd, "Date: <date>");
    EXPECT_EQ(dump.toStdString(), FileBytes(TestDataPath("comm/dump-Iabc.log")).toStdString());
}

TEST_F(ComPortDump, DumpsOfOneItemGoToOneFile)
{
    ASSERT_TRUE(port.WriteCommand("? Uab"));
    EXPECT_TRUE(port.WriteDumpFile(nullptr, true, std::nullopt));
    ASSERT_TRUE(port.WriteCommand("? Uab"));
    EXPECT_TRUE(port.WriteDumpFile(nullptr, true, std::nullopt));
    const QByteArray dump = FileBytes(DumpFolder() + "/Dump-Uab.log");
    // The second dump is appended to the first, so the header is found twice.
    EXPECT_EQ(dump.count("Date: "), 2);
    EXPECT_EQ(dump.count("Tx echo found: 00000000\r\nPrompt found: 1\r\nTransmit: ? Uab\r\n\r\n<no data>\r\n<no data>\r\n"), 2);

    port.Settings().dumpsEnabled = false;
    EXPECT_FALSE(port.WriteDumpFile(nullptr, true, std::nullopt));
    // With dumps switched off the call reports false and leaves the existing file exactly as it
    // was.
    EXPECT_EQ(FileBytes(DumpFolder() + "/Dump-Uab.log"), dump);
}

struct DumpNameCase {
    const char* command;
    bool passwordAnswer;
    const char* file;
};

TEST_F(ComPortDump, TheFileNameIsOneHarmlessNameInTheDumpFolder)
{
    // Only a "g" or "?" command with an item names the file; an index in brackets is dropped, and
    // a set command falls back to the plain name. Separators and the characters : and * turn into
    // underscores, so "../../x" ends up as ".._.._x", a single name that cannot leave the folder.
    const DumpNameCase cases[] = {
        {"g Iabc[2]", false, "Dump-Iabc.log"},
        {"? Uab", false, "Dump-Uab.log"},
        {"", false, "Dump.log"},
        {"s Iabc=1", false, "Dump.log"},
        {"g", false, "Dump.log"},
        {"g ../../x", false, "Dump-.._.._x.log"},
        {"g a\\b:c*d", false, "Dump-a_b_c_d.log"},
        {"g /etc/passwd", false, "Dump-_etc_passwd.log"},
        {"gold42", true, "Dump.log"},  // a password never names a file
    };
    for (const DumpNameCase& c : cases) {
        SCOPED_TRACE(c.command);
        // Emptied for each case, so that the listing below shows the file of this case alone.
        QDir(DumpFolder()).removeRecursively();
        if (c.passwordAnswer)
            port.MarkNextLineAsPassword();
        ASSERT_TRUE(port.WriteCommand(c.command));
        ASSERT_TRUE(port.WriteDumpFile(nullptr, false, std::nullopt));
        EXPECT_EQ(DumpNames(), QStringList{c.file});
    }
    // Looks beyond the dump folder as well: besides the dumps, only the profile may have been
    // written.
    for (const QString& file : FilesLeft())
        EXPECT_TRUE(file.startsWith(DumpFolder() + "/") || file == temp.File("profile.ini")) << file.toStdString();
}

TEST_F(ComPortDump, PasswordsAndTheirEchoesAreMaskedInTheDump)
{
    ASSERT_TRUE(port.WriteCommand("s pwd=secret1"));
    Receive("s pwd=secret1\r\n!!  #Error\r\n");
    ASSERT_TRUE(port.WriteDumpFile(nullptr, false, 15));

    port.MarkNextLineAsPassword();
    ASSERT_TRUE(port.WriteCommand("Sesame7"));
    Receive("Sesame7\r\nApplication: ");
    ASSERT_TRUE(port.WriteDumpFile(nullptr, false, 9));
    EXPECT_EQ(ReadFromPort(34), "s pwd=secret1\r\nSesame7\r\n");  // sent unchanged

    // Both exchanges are in this one file, since neither a set command nor a password answer
    // supplies an item name.
    const std::string dump = FileBytes(DumpFolder() + "/Dump.log").toStdString();
    EXPECT_NE(dump.find("Transmit: s pwd=*******\r\n"), std::string::npos);
    EXPECT_NE(dump.find("s pwd=*******<cr><lf>"), std::string::npos);
    EXPECT_NE(dump.find("Transmit: *******\r\n"), std::string::npos);
    EXPECT_NE(dump.find("*******<cr><lf>\r\nApplication: "), std::string::npos);
    for (const std::string secret : {"secret1", "Sesame7"}) {
        EXPECT_EQ(dump.find(secret), std::string::npos) << secret;
        // The dump also shows the bytes as hex, where a password would be just as readable, so
        // that spelling is searched for too.
        EXPECT_EQ(dump.find(Hex(secret)), std::string::npos) << secret;
    }
}

TEST_F(ComPortDump, TheLastReceivedBytesHoldNoPassword)
{
    // The echo of a password answer stops halfway.
    port.MarkNextLineAsPassword();
    ASSERT_TRUE(port.WriteCommand("hunter2"));
    pty.Write("hunt");
    char line[64];
    // No line end arrives, so the read fails with -1. The four bytes that did come are the
    // beginning of the expected echo and must be masked although the password is incomplete.
    EXPECT_EQ(port.ReadLineRaw(line, sizeof line), -1);
    std::string last;
    port.GetLastReceivedBytes(last);
    EXPECT_EQ(last, "****");

    // The window of 47 bytes starts inside a long password.
    ASSERT_TRUE(port.WriteCommand("v"));
    // The reply has 6 + 40 + 12 = 58 bytes, so a window of 47 starts at byte 11, five characters
    // into the password. The 12 bytes after the value leave 35 stars. The "pwd=" that marks the
    // value lies outside the window, so masking cannot rely on the window's text alone.
    const std::string value(40, 'p');
    Receive("s pwd=" + value + "\r\n!!  #Error");
    port.SaveLastRxBytes(port.RxText().size());
    port.GetLastReceivedBytes(last);
    EXPECT_EQ(last, std::string(35, '*') + "\r\n!!  #Error");

    // The first bytes of a raw read.
    pty.Write("s pwd=42\r\n");
    char bytes[64];
    // Ten bytes arrive where 20 were asked for, so the read returns 0, yet what came is still kept
    // for the report.
    EXPECT_EQ(port.ReadBytes(bytes, 20), 0);
    port.GetLastReceivedBytes(last);
    EXPECT_EQ(last, "s pwd=**\r\n");
}

TEST_F(ComPortDump, NoPasswordIsLeftInClearInAnyFile)
{
    // A whole session in debug mode with dumps on: the trace, the dumps and the saved progress log.
    port.Close();
    ProgramContext context;
    context.programName = "Zoltcfg_debug";
    ProgramContext::SetCurrent(context);
    ASSERT_TRUE(OpenPort());
    port.SetPasswordItems({"Passwd"});
    CProgressLogDlg dlg;
    dlg.Create();

    struct Exchange {
        const char* command;
        bool passwordAnswer;
        std::string reply;
    } exchanges[] = {
        {"s pwd=Sesame1", false, "s pwd=Sesame1\r\n!!  #Error: Illegal parameter\r\n> "},
        {"s Passwd=Sesame2", false, "s Passwd=Ses"},  // the echo stops
        {"Sesame3", true, "Sesame3\r\nApplication:"},
        {"g Iabc", false, "g Iabc\r\n12.5\r\n> "},
    };
    std::string sent;
    for (const Exchange& e : exchanges) {
        if (e.passwordAnswer)
            port.MarkNextLineAsPassword();
        port.TraceLine("TX", e.command);
        ASSERT_TRUE(port.WriteCommand(e.command));
        // Takes the command and its CR LF off the line, which also collects proof that the
        // passwords were sent in clear.
        sent += ReadFromPort(std::strlen(e.command) + 2);
        pty.Write(e.reply);
        ASSERT_TRUE(port.ReadUntilQuiet(port.ClearRxBuffer(), CComPort::kRxAreaSize, 2000, 200));
        port.TraceLine("RX", port.RxText());
        // Has to come before GetLastReceivedBytes(), which reports what was saved here.
        port.SaveLastRxBytes(port.RxText().size());
        std::string last;
        port.GetLastReceivedBytes(last);
        dlg.AddLine("LAST RECEIVED BYTES:");
        dlg.AddLine("\"" + last + "\"");
        ASSERT_TRUE(port.WriteDumpFile(&dlg, false, std::nullopt));
    }
    port.Close();
    ASSERT_TRUE(dlg.SaveLog(temp.File("progress.log")));
    // Writes the profile out, so that its contents are on disk for the search below.
    profile->Sync();
    EXPECT_EQ(sent, "s pwd=Sesame1\r\ns Passwd=Sesame2\r\nSesame3\r\ng Iabc\r\n");

    const std::vector<QString> files = FilesLeft();
    EXPECT_EQ(files.size(), 5u);  // profile, trace, progress log and the two dump files
    EXPECT_TRUE(QFile::exists(temp.File("user/serial.log")));
    EXPECT_TRUE(QFile::exists(DumpFolder() + "/Dump.log"));
    EXPECT_TRUE(QFile::exists(DumpFolder() + "/Dump-Iabc.log"));
    for (const QString& file : files) {
        const QByteArray bytes = FileBytes(file);
        EXPECT_FALSE(bytes.contains("Sesame")) << file.toStdString();
        // The broken-off echo leaves only "Ses", which the search for the full word would miss. In
        // the progress log the received bytes stand in quotes, so an unmasked rest would end in
        // this form.
        EXPECT_FALSE(bytes.contains("Ses\"")) << file.toStdString();
        EXPECT_FALSE(bytes.contains(Hex("Ses").c_str())) << file.toStdString();
    }
}
