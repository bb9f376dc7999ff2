// The boot header dialog on a header block, headless: what it shows, what OK stores and what it
// refuses, driven by scripted user input through the dialog host.

#include "FakeDialogHost.h"
#include "FakeHost.h"

#include "loader/BootHeaderDlg.h"

#include "common/Host.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

namespace {

using Dlg = CBootHeaderDlg;
using Block = std::array<uint8_t, 256>;

// A block of 0xFF with three fields filled in: the serial number at 2 and the flash size at 120,
// both high byte first, and the boot code text at 24. The fields left at 0xFF let the tests see
// how unset values are shown and stored.
Block SampleHeader()
{
    Block h;
    h.fill(0xFF);
    // The length is given because the value contains zero bytes; without it the string would end
    // before its first byte.
    const std::string serial("\x00\x00\x16\x2E", 4);  // 5678
    std::copy(serial.begin(), serial.end(), h.begin() + 2);
    const std::string boot = "$Revision: 5.7 $";
    std::fill_n(h.begin() + 24, 32, 0);
    std::copy(boot.begin(), boot.end(), h.begin() + 24);
    const std::string flash("\x00\x20\x00\x00", 4);
    std::copy(flash.begin(), flash.end(), h.begin() + 120);
    return h;
}

std::string Bytes(const Block& h, size_t offset, size_t n)
{
    return std::string(h.begin() + static_cast<long>(offset), h.begin() + static_cast<long>(offset + n));
}

class BootHeaderDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        IDialogHost::SetCurrent(&dialogs);
        IHost::SetCurrent(&host);
    }
    // The current hosts are global pointers to members of this fixture, so they are cleared before
    // those members are destroyed.
    void TearDown() override
    {
        IDialogHost::SetCurrent(nullptr);
        IHost::SetCurrent(nullptr);
    }
    // Runs the dialog on the block with the script as its user; the dialog's result.
    int Run(Block& block, std::function<void(Dlg&)> script)
    {
        // The script has to be registered before DoModal, which plays it as the user. The tests
        // then read the result of OK from their own block, so the dialog works on the caller's
        // bytes and the block must outlive it.
        dialogs.Expect<Dlg>(std::move(script));
        Dlg dlg;
        dlg.SetHeader(block);
        return dlg.DoModal();
    }

    FakeDialogHost dialogs;
    FakeHost host;
};

TEST_F(BootHeaderDlgTest, ShowsTheFieldsOfTheBlock)
{
    Block block = SampleHeader();
    Run(block, [](Dlg& d) {
        EXPECT_EQ(d.ControlState(Dlg::kIdSerialNumber)->text, u"5678");
        EXPECT_EQ(d.ControlState(Dlg::kIdFirstLine)->text, u"$Revision: 5.7 $");
        EXPECT_EQ(d.ControlState(Dlg::kIdFlashSize)->text, u"2048 kbytes");
        EXPECT_EQ(d.ControlState(Dlg::kIdRamSize)->text, u"4194303 kbytes");  // 0xFFFFFFFF / 1024
        EXPECT_TRUE(d.UserClick(Dlg::kIdCancel));
    });
}

TEST_F(BootHeaderDlgTest, OkStoresEachFieldInItsForm)
{
    // Each case types into one field of a fresh block and compares the bytes at its offset. The
    // order code keeps 31 characters and the Device ID 15 bytes, each with a zero after them;
    // seven of the two-byte characters take 14 bytes, so two zeros follow. An emptied serial
    // number and 4294967295 are stored as the same four 0xFF bytes.
    struct Case {
        const char* what;
        int id;
        std::u16string typed;
        size_t offset;
        std::string bytes;
    };
    const std::string a40(40, 'A');
    const std::vector<Case> cases = {
        {"an emptied serial number: none", Dlg::kIdSerialNumber, u"", 2, std::string(4, '\xFF')},
        {"serial number 300", Dlg::kIdSerialNumber, u"300", 2, std::string("\x00\x00\x01\x2C", 4)},
        {"the largest serial number", Dlg::kIdSerialNumber, u"4294967295", 2, std::string(4, '\xFF')},
        {"an order code of 40 characters", Dlg::kIdOrderCode, std::u16string(40, u'A'), 88,
         a40.substr(0, 31) + std::string(1, '\0')},
        {"a short Device ID, zero-padded", Dlg::kIdDeviceId, u"KV-1", 142, std::string("KV-1") + std::string(12, '\0')},
        {"an empty Device ID", Dlg::kIdDeviceId, u"", 142, std::string(15, '\xFF') + std::string(1, '\0')},
        // Eight two-byte characters do not fit fifteen bytes: seven are kept whole.
        {"a Device ID cut at a character", Dlg::kIdDeviceId, u"ÄÄÄÄÄÄÄÄ", 142,
         "\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84" + std::string(2, '\0')},
        {"a HW version", Dlg::kIdHwVersion, u"3.1", 12, std::string("3.1") + std::string(9, '\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Block block = SampleHeader();
        const int result = Run(block, [&](Dlg& d) {
            EXPECT_TRUE(d.UserType(c.id, c.typed));
            EXPECT_TRUE(d.UserClick(Dlg::kIdOk));
        });
        EXPECT_EQ(result, Dlg::kIdOk);
        EXPECT_EQ(Bytes(block, c.offset, c.bytes.size()), c.bytes);
    }
}

// The refused texts include 4294967296, one more than four bytes can hold, and a number with a
// leading blank. The order code is changed first, to show that OK checks the serial number before
// it stores any field.
TEST_F(BootHeaderDlgTest, ASerialNumberThatIsNoWholeNumberIsRefusedAndTheDialogStaysOpen)
{
    for (const std::u16string typed : {u"1234x", u"abc", u"4294967296", u" 12", u"-1", u"12.5"}) {
        SCOPED_TRACE(std::string(typed.begin(), typed.end()));
        Block block = SampleHeader();
        const Block before = block;
        // The host collects messages over the whole loop, so the test compares with the count from
        // before this pass.
        const size_t shown = host.Messages().size();
        const int result = Run(block, [&](Dlg& d) {
            EXPECT_TRUE(d.UserType(Dlg::kIdOrderCode, u"changed"));
            EXPECT_TRUE(d.UserType(Dlg::kIdSerialNumber, typed));
            EXPECT_TRUE(d.UserClick(Dlg::kIdOk));
            EXPECT_FALSE(d.IsEnded());
            EXPECT_EQ(d.FocusId(), Dlg::kIdSerialNumber);
            // A refused OK leaves the dialog running, so the script has to end it itself.
            EXPECT_TRUE(d.UserClick(Dlg::kIdCancel));
        });
        EXPECT_EQ(result, Dlg::kIdCancel);
        EXPECT_EQ(block, before);  // nothing stored, the order code neither
        ASSERT_EQ(host.Messages().size(), shown + 1);
        EXPECT_EQ(host.Messages().back().text, std::string(Dlg::kBadSerialText));
    }
}

TEST_F(BootHeaderDlgTest, CancelLeavesTheBlockAndTheBoxSetsTheFlag)
{
    Block block = SampleHeader();
    const Block before = block;
    // Built here and not through Run, because the flag is read from the dialog object after it has
    // closed.
    Dlg dlg;
    dlg.SetHeader(block);
    dlg.SetClearHwVersion(true);
    dialogs.Expect<Dlg>([](Dlg& d) {
        EXPECT_TRUE(d.ControlState(Dlg::kIdClearHwVersion)->checked);
        // The box starts checked, so this click clears it. The cleared flag outlives Cancel, while
        // the typed fields do not reach the block.
        EXPECT_TRUE(d.UserClick(Dlg::kIdClearHwVersion));
        EXPECT_TRUE(d.UserType(Dlg::kIdSerialNumber, u"1"));
        EXPECT_TRUE(d.UserType(Dlg::kIdDeviceId, u"KV-9"));
        EXPECT_TRUE(d.UserClick(Dlg::kIdCancel));
    });
    EXPECT_EQ(dlg.DoModal(), Dlg::kIdCancel);
    EXPECT_EQ(block, before);
    EXPECT_FALSE(dlg.GetClearHwVersion());
}

} // namespace
