// The ICD and external-reference receiver against a scripted relay, its hexadecimal decoding, and
// both checksums of the description-file transfers against catalogued check values.

#include "ScriptedLinePort.h"

#include "common/ProgressLogDlg.h"
#include "iec61850/Crc32.h"
#include "iec61850/EdsCrc16.h"
#include "iec61850/SclModel.h"

#include "FakeDialogHost.h"
#include "FakeHost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Read = ScriptedLinePort::Read;

// Feeds scripted relay replies to the description-file receiver and checks which bytes it keeps,
// what it logs and which commands it sends. The checksums and the hexadecimal decoding are tested
// on their own first. The fixture then plays transfers in their fixed order: a size line in
// brackets, hexadecimal data and a checksum line, with a second such exchange for the external
// references in IID mode. One model serves all cases of a test, so a failed case must also clear
// what the case before it received.
std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

TEST(DescriptionFileChecksums, MatchTheCheckValuesOfTheirCatalogues)
{
    const std::string check = "123456789";
    const auto* data = reinterpret_cast<const uint8_t*>(check.data());
    // CRC-32/ISO-HDLC.
    EXPECT_EQ(Crc32(data, check.size()), 0xCBF43926u);
    EXPECT_EQ(Crc32(data, 0), 0u);
    // CRC-16/DNP (same polynomial and reflection) checks 0xEA82 after its final inversion.
    EXPECT_EQ(EdsCrc16(data, check.size()), 0xEA82 ^ 0xFFFF);
    EXPECT_EQ(EdsCrc16(data, 0), 0);
    // One byte 0x01: eight shifts of 1 with the polynomial worked by hand.
    const uint8_t one = 0x01;
    // With the reflected polynomial 0xA6BC the register goes 0xA6BC, 0x535E, 0x29AF, 0xB26B,
    // 0xFF89, 0xD978, 0x6CBC, 0x365E. A shift that drops a 1 is followed by an XOR with the
    // polynomial.
    EXPECT_EQ(EdsCrc16(&one, 1), 0x365E);
}

// Line breaks between digit pairs are skipped, but a blank is an error. Pairs decoded before an
// error stay in the buffer: 3C3G leaves the one byte 3C and returns false.
TEST(DescriptionFileHexLines, DecodeDigitPairsUpToTheSize)
{
    struct Case {
        const char* line;
        size_t size;
        bool ok;
        std::string bytes;
    } const cases[] = {
        {"3C3F786D6C", 10, true, "<?xml"},
        {"3c3f786d6c", 10, true, "<?xml"},
        {"3C3F\r\n786D\r", 10, true, "<?xm"},
        {"3C3F786D6C", 2, true, "<?"},       // the surplus of the last line is dropped
        {"3C3G", 10, false, "<"},
        {"3C3", 10, false, "<"},             // a lone last digit
        {"3C 3F", 10, false, "<"},
        {"", 10, true, ""},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> buffer(c.size, 0);
        size_t received = 0;
        EXPECT_EQ(CSclModel::DecodeHexLine(c.line, buffer.data(), received, buffer.size()), c.ok) << c.line;
        EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(received)), c.bytes)
            << c.line;
    }
}

class IcdTransfer : public ::testing::Test {
protected:
    void SetUp() override { progress.Create(); }
    bool Fetch(bool iid, std::vector<Read> reads)
    {
        // The mode is set beforehand because ReadIcdFromDevice takes no argument for it. Fetch
        // does not set it back, so a test keeps to one mode.
        if (iid)
            model.RunOptionsDialog(true);
        port.Script(std::move(reads));
        return model.ReadIcdFromDevice(port, &progress);
    }
    // Compares only the end of an entry, so whatever stands before the text does not matter.
    bool Logged(const std::string& text) const
    {
        for (const auto& entry : progress.State()->LogLines(0)) {
            if (entry.text.toStdString().ends_with(text))
                return true;
        }
        return false;
    }

    // Members are destroyed in reverse order, so the clock speed and both fakes are in place for
    // the whole life of the window, the port and the model.
    platform::ScopedClockSpeed clock{100};
    ScopedFakeHost host;
    ScopedFakeDialogHost dialogs;
    CProgressLogDlg progress;
    ScriptedLinePort port;
    CSclModel model{nullptr};
};

// "<?xml" as the relay sends it, and its CRC-32.
const Read kXmlLine{"3C3F786D6C"};
// The size line has the same bracketed decimal form, so the position before or after the data
// tells the two apart.
const Read kXmlCrc{"[3289271068]"};

// The second number of a Read is its delay in milliseconds. The 15 s run on through lines without
// data, so 14000 + 1001 = 15001 is too late, while a data line starts them anew and three of 14000
// each pass. A missing checksum line is accepted, but one that comes must match the bytes kept:
// with size 3 that is the CRC of "<?x".
TEST_F(IcdTransfer, MasterFileRepliesAsTheRelayMayShapeThem)
{
    struct Case {
        const char* what;
        std::vector<Read> reads;
        bool ok;
        std::string master;
    } const cases[] = {
        {"echo, information lines, data", {{"g ICDMasterFile"}, {"[5]"}, {"**  sending"}, kXmlLine, {"** more"}, kXmlCrc},
         true, "<?xml"},
        {"lower-case digits", {{"[5]"}, {"3c3f786d6c"}, kXmlCrc}, true, "<?xml"},
        {"data over two lines", {{"[5]"}, {"3C3F"}, {"786D6C"}, kXmlCrc}, true, "<?xml"},
        {"surplus of the last line", {{"[3]"}, kXmlLine, {"[3559921364]"}}, true, "<?x"},
        {"no checksum line", {{"[5]"}, kXmlLine}, true, "<?xml"},
        {"size 0 is no size", {{"[0]"}, {"[5]"}, kXmlLine, kXmlCrc}, true, "<?xml"},
        {"sizes no file comes near are none", {{"[2000000000]"}, {"[99999999999]"}, {"[-5]"}, {"[5]"}, kXmlLine, kXmlCrc},
         true, "<?xml"},
        {"a letter beyond F", {{"[5]"}, {"3C3F786D6G"}, kXmlCrc}, false, ""},
        {"checksum mismatch", {{"[5]"}, kXmlLine, {"[3289271069]"}}, false, ""},
        {"checksum line without a number", {{"[5]"}, kXmlLine, {"[crc]"}}, false, ""},
        {"line over 500 characters", {{"[5]"}, {std::string(502, 'A')}, kXmlCrc}, false, ""},
        {"no size line within 15 s", {{"g ICDMasterFile"}, {"ready", 14000}, {"[5]", 1001}, kXmlLine, kXmlCrc}, false, ""},
        {"silence of 15 s after data", {{"[5]"}, {"3C3F"}, {"", 15001}, {"786D6C"}, kXmlCrc}, false, ""},
        {"a data line renews the time", {{"[5]"}, {"3C3F", 14000}, {"786D", 14000}, {"6C", 14000}, kXmlCrc}, true, "<?xml"},
        {"information lines do not", {{"[5]"}, {"3C3F"}, {"**  busy", 14000}, {"", 1001}, {"786D6C"}, kXmlCrc}, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Fetch(false, c.reads), c.ok);
        EXPECT_EQ(model.MasterFile(), Bytes(c.master));
        EXPECT_TRUE(model.ExtRefFile().empty());
    }
    EXPECT_EQ(port.Sent().front(), "g ICDMasterFile");
    EXPECT_TRUE(Logged("/     STARTS READING ICD FILE:   "));
    EXPECT_TRUE(Logged("/     ICD FILE SIZE 5:       "));
}

// The expected number is 0xD14933B4 & 0x7FFFFFFF = 0x514933B4, or 1363751860; the full 3511235508
// is refused. A size of 0, passed over for the master file, is valid here and gives an empty file
// whatever its checksum line says.
TEST_F(IcdTransfer, IidModeFetchesTheExternalReferencesAfterTheMasterFile)
{
    // "<ExtRef/>": its CRC-32 0xD14933B4 has the top bit set, which the relay clears.
    const Read extRefLine{"3C4578745265662F3E"};
    struct Case {
        const char* what;
        std::vector<Read> extRefReads;
        bool ok;
        std::string extRef;
    } const cases[] = {
        {"top bit cleared", {{"[9]"}, extRefLine, {"[1363751860]"}}, true, "<ExtRef/>"},
        {"full CRC-32 is a mismatch", {{"[9]"}, extRefLine, {"[3511235508]"}}, false, ""},
        {"size 0, any checksum", {{"[0]"}, {"[12345]"}}, true, ""},
        {"size 0, no number", {{"[0]"}, {"[none]"}}, true, ""},
        {"bad digit", {{"[9]"}, {"3C45787452656X2F3E"}, {"[1363751860]"}}, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Read> reads{{"[5]"}, kXmlLine, kXmlCrc};
        reads.insert(reads.end(), c.extRefReads.begin(), c.extRefReads.end());
        EXPECT_EQ(Fetch(true, reads), c.ok);
        // A failure of the external references keeps the master file.
        EXPECT_EQ(model.MasterFile(), Bytes("<?xml"));
        EXPECT_EQ(model.ExtRefFile(), Bytes(c.extRef));
        if (c.ok) {
            // The script must be used up, which shows that the checksum line was read even for
            // size 0.
            EXPECT_EQ(port.LinesLeft(), 0u);
        }
    }
    ASSERT_GE(port.Sent().size(), 2u);
    EXPECT_EQ(port.Sent()[0], "g ICDMasterFile");
    EXPECT_EQ(port.Sent()[1], "g ExtRefIID");
    EXPECT_TRUE(Logged("/     IID FILE SIZE 5:       "));
    EXPECT_TRUE(Logged("/STARTS READING EXT REFERENCES:  "));
    EXPECT_TRUE(Logged("/   EXT REF SIZE 9:       "));
}

TEST_F(IcdTransfer, FailedMasterFileSendsNoSecondCommand)
{
    // The checksum 1 does not match, so the transfer ends before the external references are asked
    // for.
    EXPECT_FALSE(Fetch(true, {{"[5]"}, kXmlLine, {"[1]"}}));
    EXPECT_EQ(port.Sent(), std::vector<std::string>{"g ICDMasterFile"});
}

TEST_F(IcdTransfer, CancelEndsTheTransfer)
{
    // Stop is pressed before the first read, so even a complete and correct reply is not taken.
    progress.State()->PressStop();
    EXPECT_FALSE(Fetch(false, {{"[5]"}, kXmlLine, kXmlCrc}));
    EXPECT_TRUE(model.MasterFile().empty());
}

TEST_F(IcdTransfer, WorksWithoutProgressWindow)
{
    port.Script({{"[5]"}, kXmlLine, kXmlCrc});
    EXPECT_TRUE(model.ReadIcdFromDevice(port, nullptr));
    EXPECT_EQ(model.MasterFile(), Bytes("<?xml"));
}

} // namespace
