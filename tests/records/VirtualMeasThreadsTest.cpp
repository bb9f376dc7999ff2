// The virtual measurement view's state driven as the user interface does, served by a worker
// thread against the simulated relay's signal player: what reaches the relay for each action, and
// what the rows show afterwards.

#include "VirtualMeasTestSupport.h"

namespace {

using VirtualMeasThreadsTest = VirtualMeasRelayTest;

} // namespace

TEST_F(VirtualMeasThreadsTest, EnableMoveGoSequenceStopAndDisconnect)
{
    Start();
    EnableAndRead();
    EXPECT_TRUE(vm.IsEnabled());
    std::vector<std::string> log = PlayerLog();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], "AllocateADCPlayerBuffers[0]=10000");
    EXPECT_EQ(log[1], "AllocateADCPlayerBuffers[0]=32");

    // The limit rows, then one row per channel of the slot.
    const CVirtualMeas::Snapshot s = vm.Take();
    std::vector<std::string> names;
    for (const VirtualChannel& row : s.rows)
        names.push_back(row.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Imax", "I'max", "Umax", "Iomax", "Iopeak", "2.harm", "3.harm", "5.harm",
                                               "IL1", "IL2", "IL3", "Io1", "UL1", "UL2", "UL3", "Uo"}));
    EXPECT_EQ(Shown("Imax").amplitudeText, "1000 A");
    EXPECT_EQ(Shown("Umax").amplitudeText, "20 kV");
    EXPECT_EQ(Shown("IL1").amplitudeText, "0.00 A");
    EXPECT_EQ(Shown("IL2").angleText, "-120");
    EXPECT_EQ(Shown("Io1").amplitudeText, "0.000 A");
    EXPECT_EQ(Shown("UL1").amplitudeText, "0.0 V");
    EXPECT_GT(notified.load(), 0);
    // Every channel was sent once, a cycle of zeros.
    std::vector<int16_t> zeros(32, 0);
    zeros.push_back(-1);  // never written
    EXPECT_EQ(SignedWords("IL1", 0, 33), zeros);
    EXPECT_EQ(SignedWords("Uo", 0, 1), std::vector<int16_t>{0});

    // A slider moved: only its row goes to the relay again.
    relay->WithDevice([](sim::CSimDevice& d) { d.memory.Write(1, 0x110000, 0xAA); });
    vm.SetAmplitudePosition(Row("IL1"), 250000);
    WaitIdle();
    const VirtualChannel il1 = Shown("IL1");
    EXPECT_EQ(il1.amplitudeText, "500.00 A");
    EXPECT_TRUE(il1.coarseUsed);
    const std::vector<int16_t> words = SignedWords("IL1", 0, 9);
    EXPECT_EQ(words[0], 0);
    EXPECT_EQ(words[8], -17677);  // 707.1 A peak, inverted: trunc(-70710 / 4), odd
    EXPECT_EQ(SignedWords("IL2", 0, 1)[0], static_cast<int16_t>(0xAA00));

    // Go! with two cycles.
    vm.OnCyclesChanged("2");
    size_t at = PlayerLog().size();
    vm.OnGo();
    WaitIdle();
    EXPECT_EQ(LogSince(at), (std::vector<std::string>{"ADCPlayerRepeat=0", "ClearADCPlayerSequence=1",
                                                      "AddADCPlayerSequence[0]=1", "StartADCPlayer[0]=50"}));
    EXPECT_TRUE(vm.Take().running);

    // Another tab: the player stops, every slot with rows and the new one are read.
    at = PlayerLog().size();
    vm.SelectSlot(3);
    WaitIdle();
    log = LogSince(at);
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[0], "StartADCPlayer=0");
    EXPECT_EQ(log[1], "AllocateADCPlayerBuffers[0]=32");
    EXPECT_EQ(log[2], "AllocateADCPlayerBuffers[3]=32");
    EXPECT_FALSE(vm.Take().running);
    EXPECT_EQ(vm.Take().slot, 3);

    // Run sequence! over slots 0 (2 cycles) and 3 (3 cycles), twice.
    vm.OnCyclesChanged("3");
    vm.SetRepeatsText("2");
    EXPECT_TRUE(vm.UpdateControls().sequence);
    at = PlayerLog().size();
    vm.OnRunSequence();
    WaitIdle();
    EXPECT_EQ(LogSince(at), (std::vector<std::string>{"ADCPlayerRepeat=1", "ClearADCPlayerSequence=1",
                                                      "AddADCPlayerSequence[0]=1", "AddADCPlayerSequence[3]=3",
                                                      "StartADCPlayer[0]=50"}));
    EXPECT_TRUE(vm.Take().running);

    at = PlayerLog().size();
    vm.OnEnableClicked(false);  // stops through the worker
    WaitIdle();
    EXPECT_EQ(LogSince(at), std::vector<std::string>{"StartADCPlayer=0"});
    EXPECT_FALSE(vm.IsEnabled());
    EXPECT_FALSE(vm.Take().running);

    vm.OnDisconnect();
    WaitIdle();
    const CVirtualMeas::Snapshot off = vm.Take();
    EXPECT_FALSE(off.states.checkBoxEnabled);
    for (const VirtualChannel& row : off.rows)
        EXPECT_FALSE(row.InUse()) << row.name;
    EXPECT_TRUE(relay->WithDevice([](sim::CSimDevice& d) { return d.player.refusedWrites.empty(); }));
}

TEST_F(VirtualMeasThreadsTest, OverflowAndFailedWriteShowInTheRow)
{
    Start();
    EnableAndRead();
    vm.SetAmplitudePosition(Row("IL1"), 500000);  // 1000 A: 1414 A peak does not fit even coarse
    WaitIdle();
    VirtualChannel il1 = Shown("IL1");
    EXPECT_EQ(il1.status, "OVERFLOW");
    EXPECT_EQ(il1.amplitudeText, "1000.00 A OVF");
    EXPECT_TRUE(il1.overflow);
    EXPECT_EQ(SignedWords("IL1", 0, 9)[8], -32767);  // clamped, the coarse bit kept

    // The relay stops taking player writes.
    relay->WithDevice([](sim::CSimDevice& d) { d.player.calibrationLevel = "NONE"; });
    vm.SetAmplitudePosition(Row("IL2"), 1000);
    WaitIdle();
    EXPECT_EQ(Shown("IL2").status, "COM ERROR");
    EXPECT_FALSE(relay->WithDevice([](sim::CSimDevice& d) { return d.player.refusedWrites.empty(); }));

    // Back to zero: the overflow mark goes with the text.
    vm.SetAmplitudePosition(Row("IL1"), 0);
    il1 = Shown("IL1");
    EXPECT_EQ(il1.amplitudeText, "0.00 A");
    EXPECT_FALSE(il1.overflow);
    WaitIdle();
}

TEST_F(VirtualMeasThreadsTest, SequencesRepeatsAndFrequency)
{
    // Without the worker's event: the player control alone, on this thread.
    Start();
    StopWorker();
    vm.SelectSlot(1);
    vm.OnCyclesChanged("3");
    vm.SelectSlot(4);
    vm.OnCyclesChanged("2");
    ASSERT_TRUE(vm.StartSequence(port, nullptr));
    EXPECT_EQ(PlayerLog(), (std::vector<std::string>{"ADCPlayerRepeat=0", "ClearADCPlayerSequence=1",
                                                     "AddADCPlayerSequence[1]=2", "AddADCPlayerSequence[4]=2",
                                                     "StartADCPlayer[1]=50"}));
    EXPECT_TRUE(vm.Take().running);
    ASSERT_TRUE(vm.StopPlayer(port, nullptr));

    size_t at = PlayerLog().size();
    vm.SetRepeatsText("0");
    EXPECT_FALSE(vm.StartSequence(port, nullptr));
    EXPECT_TRUE(LogSince(at).empty());

    // An unreadable frequency starts nothing and is marked.
    vm.SetRepeatsText("1");
    vm.SetFrequencyText("fifty");
    EXPECT_FALSE(vm.StartSlot(port, 1, nullptr));
    EXPECT_FALSE(vm.StartSequence(port, nullptr));
    EXPECT_TRUE(LogSince(at).empty());
    EXPECT_TRUE(vm.Take().frequencyInvalid);
    EXPECT_FALSE(vm.Take().running);

    vm.SetFrequencyText("60.5 Hz");
    EXPECT_FALSE(vm.Take().frequencyInvalid);
    ASSERT_TRUE(vm.StartSlot(port, 4, nullptr));
    EXPECT_EQ(LogSince(at), (std::vector<std::string>{"ADCPlayerRepeat=0", "ClearADCPlayerSequence=1",
                                                      "AddADCPlayerSequence[4]=1", "StartADCPlayer[4]=60.5"}));
    // A slot without cycles is no sequence to play.
    at = PlayerLog().size();
    EXPECT_FALSE(vm.StartSlot(port, 0, nullptr));
    EXPECT_EQ(LogSince(at), (std::vector<std::string>{"ADCPlayerRepeat=0", "ClearADCPlayerSequence=1"}));
}
