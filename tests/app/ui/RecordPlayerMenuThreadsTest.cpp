// "Send record data to device" through the main window against the simulated relay's signal
// player: the virtual measurement view in the parameter row switched on, a record opened and sent
// into slot 0, the view put into record playback and played by its Go! button; a relay that
// refuses the slot leaves the view in control mode and the reason in the progress window.

#include "MenuWindowFixture.h"

#include "records/VirtualMeas.h"
#include "records/ui/VirtualMeasForm.h"

#include <QCheckBox>
#include <QFile>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace {

class RecordPlayerMenuThreads : public MenuWindowTest {
protected:
    template <typename Control>
    Control* FormControl(int id)
    {
        for (Control* c : window->VirtualMeasForm()->findChildren<Control*>()) {
            if (c->property("controlId").toInt() == id)
                return c;
        }
        ADD_FAILURE() << "no control " << id;
        return nullptr;
    }
    std::vector<std::string> PlayerLog()
    {
        return relay->WithDevice([](sim::CSimDevice& d) { return d.player.log; });
    }
    bool PlayerGot(const std::string& entry)
    {
        const std::vector<std::string> log = PlayerLog();
        return std::find(log.begin(), log.end(), entry) != log.end();
    }
    std::string PlayerText()
    {
        std::string text;
        for (const std::string& entry : PlayerLog())
            text += entry + "\n";
        return text;
    }
    uint16_t FirstWord(const std::string& channel)
    {
        return relay->WithDevice([&](sim::CSimDevice& d) {
            for (const sim::SimPlayerChannel& c : d.player.channels) {
                if (c.name == channel) {
                    const uint32_t at = d.player.BufferAddress(c, 0);
                    return static_cast<uint16_t>(d.memory.Read(c.prefix, at) << 8 | d.memory.Read(c.prefix, at + 1));
                }
            }
            return uint16_t{0};
        });
    }
    // Two cycles of a 1600 Hz record on a 50 Hz line: 32 samples a cycle, which the player takes
    // as they are.
    void OpenRecord()
    {
        const QString cfg = temp.File("feeder.cfg");
        QFile config(cfg);
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write("Station K,Relay 7,1999\r\n2,2A,0D\r\n"
                     "1,IL1,,,A,0.05,0,0,-32767,32767,1,1,P\r\n2,IL2,,,A,0.05,0,0,-32767,32767,1,1,P\r\n"
                     "50\r\n1\r\n1600,64\r\n01/01/2024,00:00:00.000000\r\n01/01/2024,00:00:00.010000\r\n"
                     "ASCII\r\n1\r\n");
        config.close();
        QFile data(temp.File("feeder.dat"));
        ASSERT_TRUE(data.open(QIODevice::WriteOnly));
        for (int k = 0; k < 64; ++k) {
            const auto sample = [k](double phase) { return std::lround(2000 * std::sin(2 * M_PI * k / 32 + phase)); };
            data.write(QStringLiteral("%1,%2,%3,%4\r\n").arg(k + 1).arg(k * 625).arg(sample(0)).arg(sample(-2.094)).toLatin1());
        }
        data.close();
        ASSERT_TRUE(document.OpenRecordFilePair(cfg, nullptr)) << Log();
    }
    // The view's check box ticked by the user; the worker reads the player's channels.
    void SwitchOnVirtualMeasurement()
    {
        ASSERT_EQ(document.VirtualMeas(), &frame.VirtualMeasView()) << "the frame's view, hooked by the connect";
        WaitFor(500, [this] { return FormControl<QCheckBox>(CVirtualMeasForm::kEnableId)->isEnabled(); });
        FormControl<QCheckBox>(CVirtualMeasForm::kEnableId)->click();
        ASSERT_TRUE(WaitFor(10000, [this] { return PlayerGot("AllocateADCPlayerBuffers[0]=32"); })) << Log();
        WaitFor(500, nullptr);
        ASSERT_TRUE(frame.VirtualMeasView().IsEnabled());
    }
};

TEST_F(RecordPlayerMenuThreads, RecordGoesIntoSlotZeroAndTheViewPlaysIt)
{
    StartRelay("player-feeder.json");
    OpenWindowAndConnect();
    SwitchOnVirtualMeasurement();
    EXPECT_FALSE(Enabled(FrameCmd::kSendRecordToDevice)) << "no record yet";
    OpenRecord();
    ASSERT_TRUE(Enabled(FrameCmd::kSendRecordToDevice));

    // Refused by the relay: nothing is sent, the view stays in control mode, the window says why.
    relay->WithDevice([](sim::CSimDevice& d) {
        d.player.reply = sim::PlayerReply::Refused;
        d.player.log.clear();
    });
    ASSERT_TRUE(Trigger(FrameCmd::kSendRecordToDevice));
    EXPECT_EQ(PlayerLog(), (std::vector<std::string>{"AllocateADCPlayerBuffers[0]=64"}));
    EXPECT_FALSE(frame.VirtualMeasView().Take().sourceText.has_value());
    EXPECT_TRUE(frame.Progress().IsCreated());
    EXPECT_NE(Log().find("The device did not allocate the player slot."), std::string::npos) << Log();
    EXPECT_TRUE(frame.Progress().State()->WindowState().buttonEnabled[CProgressLogState::kCloseButton]);
    EXPECT_FALSE(frame.Connection().IsInOperation());

    relay->WithDevice([](sim::CSimDevice& d) {
        d.player.reply = sim::PlayerReply::Channels;
        d.player.log.clear();
    });
    ASSERT_TRUE(Trigger(FrameCmd::kSendRecordToDevice));
    const std::vector<std::string> sent = PlayerLog();
    ASSERT_GE(sent.size(), 2u) << Log();
    EXPECT_EQ(sent[0], "AllocateADCPlayerBuffers[0]=64");
    EXPECT_EQ(sent[1], "ClearADCPlayerBuffers[0]=1");
    EXPECT_TRUE(relay->WithDevice([](sim::CSimDevice& d) { return d.player.refusedWrites.empty(); }));
    EXPECT_NE(FirstWord("IL2"), 0xFFFF) << "the record's samples are in the slot";
    EXPECT_FALSE(frame.Progress().IsCreated()) << "closed after a record sent";
    EXPECT_FALSE(frame.Connection().IsInOperation());
    EXPECT_FALSE(shell::Mailbox().DisconnectRequest.load());
    const CVirtualMeas::Snapshot playback = frame.VirtualMeasView().Take();
    EXPECT_EQ(playback.slot, 0);
    EXPECT_EQ(playback.sourceText, std::optional<std::u16string>(u"Station K Relay 7"));
    EXPECT_EQ(playback.cycles, 1);

    // The worker sets the slot's sequence; Go! then starts the player on slot 0 at 50 Hz.
    ASSERT_TRUE(WaitFor(5000, [this] { return PlayerGot("ClearADCPlayerSequence=1"); })) << PlayerText();
    WaitFor(300, nullptr);
    QPushButton* go = FormControl<QPushButton>(CVirtualMeasForm::kGoId);
    ASSERT_TRUE(go->isEnabled());
    go->click();
    EXPECT_TRUE(WaitFor(5000, [this] { return PlayerGot("StartADCPlayer[0]=50"); })) << Log();
}

} // namespace
