/*
 * Checks how the program reads its command line, with tables of typed lines and the values
 * expected from them. Four of the five tests split each line as a shell would, build a
 * CCommandLine from it and compare getter by getter; the last one tests the number scanner alone.
 * The table checks stream the typed text, so a failure names its row, and as EXPECT checks they
 * let the later rows run.
 */
#include "app/application/CommandLine.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

// Arguments as a shell makes them from a typed line (double quotes keep blanks in a path).
CCommandLine Line(const char* typed)
{
    // The quotes are gone after the split and no program name is added: a quoted /a b/x followed
    // by -COM 3 becomes the three arguments /a b/x, -COM and 3.
    return CCommandLine(QProcess::splitCommand(QString::fromUtf8(typed)));
}

std::string Value(bool (CCommandLine::*get)(std::string&) const, const CCommandLine& line)
{
    std::string out = "<none>";
    return (line.*get)(out) ? out : "<none>";
}

} // namespace

TEST(CommandLine, WholeWordSwitchesCountOnlyAsWholeOptionArguments)
{
    struct Case {
        const char* typed;
        bool locked, production, updateSafe, iec103, debug;
    };
    const Case cases[] = {
        {"", false, false, false, false, false},
        {"-locked -production -update-safe -103 -debug", true, true, true, true, true},
        {"relay.zf2 -locked", true, false, false, false, false},
        // Only the first option beginning "-locked" is looked at, and a letter follows it.
        {"-lockedX -locked", false, false, false, false, false},
        {"-1030 -debugging", false, false, false, false, false},
        // Option-like text inside a path, and paths that begin with '/', do nothing.
        {"\"/home/me/site -locked -production/bay -103 -debug.zf2\"", false, false, false, false, false},
        {"/locked /debug", false, false, false, false, false},
        {"\"/srv/relays/old-debug\" -update-safe", false, false, true, false, false},
    };
    for (const Case& c : cases) {
        const CCommandLine line = Line(c.typed);
        EXPECT_EQ(line.IsLocked(), c.locked) << c.typed;
        EXPECT_EQ(line.IsProductionMode(), c.production) << c.typed;
        EXPECT_EQ(line.IsUpdateSafe(), c.updateSafe) << c.typed;
        EXPECT_EQ(line.IsIec103Mode(), c.iec103) << c.typed;
        EXPECT_EQ(line.HasDebugOption(), c.debug) << c.typed;
    }
    const CCommandLine line = Line("-x");
    // An empty name must not match, although any argument begins with an empty text.
    EXPECT_FALSE(line.HasOption(""));
    EXPECT_TRUE(line.HasOption("-x"));
    // Options are 1 to 32 characters long.
    const std::string longest = "-" + std::string(31, 'a');
    // The hyphen counts: 1 + 31 = 32 characters still match, 33 do not, even though the argument
    // equals the name asked for.
    const std::string tooLong = longest + "a";
    EXPECT_TRUE(CCommandLine({QString::fromStdString(longest)}).HasOption(longest));
    EXPECT_FALSE(CCommandLine({QString::fromStdString(tooLong)}).HasOption(tooLong));
}

TEST(CommandLine, ConnectionOverrides)
{
    struct Case {
        const char* typed;
        const char* com;
        const char* ip;
        const char* port;
        const char* rate;
    };
    // The rows fix these rules: a baud rate counts from 1200 to 250000, both ends included; the
    // number may follow -COM or -br after a blank, but an address may not follow -ip that way; and
    // -ip makes the port read "Network" unless a valid -COM is given, as -COM4 shows.
    const Case cases[] = {
        {"", "<none>", "<none>", "<none>", "<none>"},
        {"-COM3", "COM3", "<none>", "<none>", "<none>"},
        {"-COM 12 -br9600", "COM12", "<none>", "<none>", "9600"},
        {"-br 9600", "<none>", "<none>", "<none>", "9600"},
        {"-br1200 -COMx", "<none>", "<none>", "<none>", "1200"},
        {"-br250000", "<none>", "<none>", "<none>", "250000"},
        {"-br1199", "<none>", "<none>", "<none>", "<none>"},
        {"-br250001", "<none>", "<none>", "<none>", "<none>"},
        {"relay.zf2 -ip10.0.0.5", "Network", "10.0.0.5", "<none>", "<none>"},
        {"relay.zf2 -ip10.0.0.5 -port1023", "Network", "10.0.0.5", "1023", "<none>"},
        // A blank after -ip leaves the address out (the port is still the network one).
        {"-ip 10.0.0.5", "Network", "<none>", "<none>", "<none>"},
        {"-port telnet", "<none>", "<none>", "<none>", "<none>"},
        {"-COM4 -ip10.0.0.5", "COM4", "10.0.0.5", "<none>", "<none>"},
        // An option is an option wherever it stands, the first argument included.
        {"-ip192.168.7.9", "Network", "192.168.7.9", "<none>", "<none>"},
        // Paths that hold option-like text.
        {"\"/data/My Relays/bay -COM3 -ip1.2.3.4 -br9600.zf2\"", "<none>", "<none>", "<none>", "<none>"},
        {"/tmp/-COM5.cfg", "<none>", "<none>", "<none>", "<none>"},
    };
    for (const Case& c : cases) {
        const CCommandLine line = Line(c.typed);
        EXPECT_EQ(Value(&CCommandLine::GetComPortOption, line), c.com) << c.typed;
        EXPECT_EQ(Value(&CCommandLine::GetIpAddressOption, line), c.ip) << c.typed;
        EXPECT_EQ(Value(&CCommandLine::GetTcpPortOption, line), c.port) << c.typed;
        EXPECT_EQ(Value(&CCommandLine::GetBaudRateOption, line), c.rate) << c.typed;
    }
}

TEST(CommandLine, BatchValuesAndLoaderBlockSizes)
{
    struct Case {
        const char* typed;
        int32_t vid;
        int32_t batchVid;
        const char* sn;
        const char* oc;
        int read, write;
    };
    // A VID of -1 means none, and a block size of 0 means none. The serial number is cut to 15
    // characters and the order code to 31. Block sizes need both numbers joined by the slash, and
    // -rw must come first: "-rw512/256 bay.zf2" gives 512 and 256, the reverse order 0 and 0.
    const Case cases[] = {
        {"", -1, -1, "", "", 0, 0},
        {"-VID5 -SN1234", 5, 5, "1234", "", 0, 0},
        {"-VID 7 -SN -OCV55-A1", 7, 7, "", "V55-A1", 0, 0},
        {"-VID5 -SN0123456789ABCDEFGH", 5, 5, "0123456789ABCDE", "", 0, 0},
        {"-OC0123456789012345678901234567890123", -1, -1, "", "0123456789012345678901234567890", 0, 0},
        // A firmware or settings file takes the values itself: no boot-header batch, any case.
        {"-VID5 /fw/ZOLT7xx_V4_81.zef", 5, -1, "", "", 0, 0},
        {"-VID5 /fw/ZOLT7XX.ZEF", 5, -1, "", "", 0, 0},
        {"bay.Zf2 -VID5", 5, -1, "", "", 0, 0},
        {"-VID-1", -1, -1, "", "", 0, 0},
        {"-VID99999999999", -1, -1, "", "", 0, 0},
        // "-VID5" inside a record's path starts no batch.
        {"\"/rec/unit -VID5 -SN9.cfg\"", -1, -1, "", "", 0, 0},
        {"-rw512/256 bay.zf2", -1, -1, "", "", 512, 256},
        {"-rw 1024/128", -1, -1, "", "", 1024, 128},
        {"-rw512", -1, -1, "", "", 0, 0},
        {"-rw512 /256", -1, -1, "", "", 0, 0},
        {"bay.zf2 -rw512/256", -1, -1, "", "", 0, 0},
    };
    for (const Case& c : cases) {
        const CCommandLine line = Line(c.typed);
        // No row expects "x", so the checks prove that GetBatchVid writes both texts even when it
        // returns -1: -OC alone yields -1, an empty serial number and a filled order code.
        std::string sn = "x";
        std::string oc = "x";
        EXPECT_EQ(line.GetVidOption(), c.vid) << c.typed;
        EXPECT_EQ(line.GetBatchVid(sn, oc), c.batchVid) << c.typed;
        EXPECT_EQ(sn, c.sn) << c.typed;
        EXPECT_EQ(oc, c.oc) << c.typed;
        EXPECT_EQ(line.GetReadBlockSizeOption(), c.read) << c.typed;
        EXPECT_EQ(line.GetWriteBlockSizeOption(), c.write) << c.typed;
    }
    // The serial number keeps the low byte of each character.
    const CCommandLine wide({QString::fromUtf8("-SN\u00c5\u0141")});
    // U+00C5 fits into one byte, C5; U+0141 loses its high byte 01 and leaves 41, the letter A.
    EXPECT_EQ(wide.GetSerialNumberOption(), std::string("\xC5\x41"));
}

TEST(CommandLine, FileNameIsTheFirstPathAndNeverANumberOfAnOption)
{
    struct Case {
        const char* typed;
        const char* file;
        bool settingsFile;
        bool splash;
    };
    // A number after -br, -COM, -VID or -rw belongs to that option, so the file is rec.cfg;
    // -locked takes none, so 9600 is a file name. HasSettingsFileArgument looks past the first
    // path: second.zf2 makes it true in that row. Among these rows the splash shows only for the
    // empty line.
    const Case cases[] = {
        {"", "<none>", false, true},
        {"-nologo", "<none>", false, false},
        {"bay.zf2", "bay.zf2", true, false},
        {"\"/home/me/My Relays/bay -COM3.ZF2\" -locked", "/home/me/My Relays/bay -COM3.ZF2", true, false},
        {"-br 9600 -COM 3 -VID 5 -rw 512/256 rec.cfg second.zf2", "rec.cfg", true, false},
        {"-locked 9600", "9600", false, false},
        {"/locked", "/locked", false, false},
        {"notes.zf2x", "notes.zf2x", false, false},
    };
    for (const Case& c : cases) {
        const CCommandLine line = Line(c.typed);
        EXPECT_EQ(line.FileName().value_or("<none>").toStdString(), c.file) << c.typed;
        EXPECT_EQ(line.HasSettingsFileArgument(), c.settingsFile) << c.typed;
        EXPECT_EQ(line.ShowSplash(), c.splash) << c.typed;
    }
    const CCommandLine line = Line("\"/a b/x -debug.zf2\" -COM 3 -debug");
    EXPECT_EQ(line.Text(), "/a b/x -debug.zf2 -COM 3 -debug");
    // The path is left out as a whole, so the -debug inside it cannot pass for an option. Text()
    // keeps it, joined with blanks and without the typed quotes.
    EXPECT_EQ(line.OptionText(), "-COM 3 -debug");
}

TEST(CommandLine, ScanDecimalReadsLikePercentD)
{
    struct Case {
        const char* text;
        std::optional<int64_t> value;
        qsizetype end;
    };
    // The third value counts the characters read, leading blank and sign included: " 42x" gives 42
    // and 3. The number must fit 32 signed bits although the result type is wider, so 2147483647
    // and -2147483648 pass and 2147483648 gives no value.
    const Case cases[] = {
        {"9600", 9600, 4},     {" 42x", 42, 3},     {"-7/3", -7, 2},     {"+5", 5, 2},
        {"x1", std::nullopt, 0}, {"-", std::nullopt, 0}, {"", std::nullopt, 0},
        {"2147483647", 2147483647, 10}, {"2147483648", std::nullopt, 0}, {"-2147483648", -2147483648LL, 11},
    };
    for (const Case& c : cases) {
        qsizetype end = 0;
        EXPECT_EQ(ScanDecimal(QString::fromLatin1(c.text), &end), c.value) << c.text;
        // The end position is compared only when a number is expected; the zeros in the other rows
        // are not checked.
        if (c.value) {
            EXPECT_EQ(end, c.end) << c.text;
        }
    }
}
