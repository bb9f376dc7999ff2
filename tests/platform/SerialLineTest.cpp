/*
 * Runs the serial line class against a pseudo-terminal instead of a real port. The test plays the
 * connected device through pty, while line opens the slave path like any serial device, so bytes
 * written at one end are read at the other and framing set on line can be seen from the pty side.
 * The rate tests reuse the same fixture and run one body over a table of framings. Where a
 * pseudo-terminal cannot do what a real port does, the tests fix which refusals are passed on and
 * which are not.
 */
#include "platform/Clock.h"
#include "platform/PseudoTerminal.h"
#include "platform/SerialLine.h"

#include <gtest/gtest.h>

#include <string>

using namespace platform;

namespace {

class SerialLineOnPty : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The pty has to be open first, since line opens the slave path it provides.
        ASSERT_TRUE(pty.Open());
        ASSERT_EQ(line.Open(pty.SlavePath()), SerialError::None);
    }

    // One read may bring only part of the data, so this collects until count bytes are there or
    // the time is up. A read that brings nothing is simply tried again. The result can be shorter
    // than count after a time-out, or longer if more had arrived, so callers compare the whole
    // string.
    std::string ReadFromPty(size_t count, uint32_t timeoutMs = 1000)
    {
        std::string got;
        const uint32_t start = TickCount();
        while (got.size() < count && !TicksElapsed(start, timeoutMs)) {
            char buf[256];
            const int n = pty.Read(buf, sizeof buf, 50);
            if (n > 0)
                got.append(buf, static_cast<size_t>(n));
        }
        return got;
    }

    // Members are destroyed in reverse order, so line goes before the pty it is attached to.
    CPseudoTerminal pty;
    CSerialLine line;
};

} // namespace

TEST_F(SerialLineOnPty, BytesTravelBothWaysUntranslated)
{
    // Raw mode: CR, LF, NUL and 8-bit bytes pass unchanged in both directions.
    const std::string toRelay("g Iabc\r\n\x00\xFF\x7F", 10);
    ASSERT_EQ(line.Write(toRelay.data(), toRelay.size()), 10);
    EXPECT_EQ(ReadFromPty(10), toRelay);

    const std::string fromRelay("\r\n> \r\x03", 6);
    ASSERT_EQ(pty.Write(fromRelay), 6);
    std::string got;
    char buf[32];
    const uint32_t start = TickCount();
    while (got.size() < 6 && !TicksElapsed(start, 1000)) {
        const int n = line.Read(buf, sizeof buf, 100);
        // A return of 0 is a time-out and adds nothing. A negative one must stop the test here,
        // because the cast to size_t below would turn it into a huge length.
        ASSERT_GE(n, 0);
        got.append(buf, static_cast<size_t>(n));
    }
    EXPECT_EQ(got, fromRelay);
}

TEST_F(SerialLineOnPty, ReadTimesOutOnASilentLine)
{
    char buf[8];
    const uint32_t start = TickCount();
    // Silence is reported as 0, which keeps it apart from the -1 of a closed line.
    EXPECT_EQ(line.Read(buf, sizeof buf, 80), 0);
    EXPECT_GE(TicksSince(start), 80u);
    EXPECT_LT(TicksSince(start), 1000u);
    EXPECT_EQ(line.Read(buf, sizeof buf, 0), 0);  // no wait at all
}

TEST_F(SerialLineOnPty, BytesWaitingAndPurgeOfInput)
{
    ASSERT_EQ(pty.Write("12345"), 5);
    const uint32_t start = TickCount();
    // Bytes written at the pty end need not be there at once, so the count is polled before it is
    // checked.
    while (line.BytesWaiting() < 5 && !TicksElapsed(start, 1000))
        SleepMs(5);
    EXPECT_EQ(line.BytesWaiting(), 5);
    EXPECT_EQ(line.Purge(PurgeWhich::Input), SerialError::None);
    EXPECT_EQ(line.BytesWaiting(), 0);
    char buf[8];
    // Confirms the purge by reading too: none of the five bytes may still turn up.
    EXPECT_EQ(line.Read(buf, sizeof buf, 20), 0);
    EXPECT_EQ(line.Purge(PurgeWhich::Both), SerialError::None);
    EXPECT_EQ(line.Drain(), SerialError::None);
}

struct RateCase {
    uint32_t rate;
    int dataBits;
    SerialParity parity;
    int stopBits;
};

// GoogleTest finds this by argument-dependent lookup and uses it in failure messages, so it has to
// stay in the namespace of RateCase.
void PrintTo(const RateCase& c, std::ostream* os)
{
    *os << c.rate << " bps, " << c.dataBits << " data bits";
}

// WithParamInterface is not itself a Test, so the existing fixture can take parameters without a
// second Test base.
class SerialLineRates : public SerialLineOnPty, public ::testing::WithParamInterface<RateCase> {};

TEST_P(SerialLineRates, TheOtherSideSeesTheRateSet)
{
    const RateCase c = GetParam();
    ASSERT_EQ(line.Configure({c.rate, c.dataBits, c.parity, c.stopBits}), SerialError::None);
    // mine is what the line reports about itself, seen is what the pty end reports; both must
    // agree with the rate asked for.
    SerialFraming mine, seen;
    ASSERT_EQ(line.ReadFraming(mine), SerialError::None);
    ASSERT_TRUE(pty.ReadClientFraming(seen));
    EXPECT_EQ(mine.bitRate, c.rate);
    EXPECT_EQ(seen.bitRate, c.rate);
    EXPECT_EQ(seen.stopBits, c.stopBits);
    // A pseudo-terminal keeps 8 data bits without parity whatever is asked; real lines take it.
}

// 187500 and 250000 have no termios speed constant, so they check that rates outside that list can
// be set as well.
INSTANTIATE_TEST_SUITE_P(Rates, SerialLineRates,
                         ::testing::Values(RateCase{9600, 8, SerialParity::None, 1},
                                           RateCase{38400, 8, SerialParity::None, 1},
                                           RateCase{115200, 8, SerialParity::None, 2},
                                           RateCase{187500, 8, SerialParity::None, 1},
                                           RateCase{250000, 8, SerialParity::None, 1},
                                           RateCase{9600, 7, SerialParity::Even, 1}),
                         [](const ::testing::TestParamInfo<RateCase>& info) {
                             // Test names may hold only letters, digits and underscores and must
                             // be unique. The last case becomes "9600_7E1".
                             return std::to_string(info.param.rate) + "_" + std::to_string(info.param.dataBits) +
                                    (info.param.parity == SerialParity::Even ? "E" : "N") +
                                    std::to_string(info.param.stopBits);
                         });

TEST_F(SerialLineOnPty, InvalidFramingIsRefused)
{
    // One field is out of range in each call, rate 0, then 6 data bits, then 3 stop bits, so the
    // refusal can only come from that field.
    EXPECT_EQ(line.Configure({0, 8, SerialParity::None, 1}), SerialError::SetupFailed);
    EXPECT_EQ(line.Configure({9600, 6, SerialParity::None, 1}), SerialError::SetupFailed);
    EXPECT_EQ(line.Configure({9600, 8, SerialParity::None, 3}), SerialError::SetupFailed);
}

TEST_F(SerialLineOnPty, ModemLinesRefusedByAPtyAreNotErrors)
{
    EXPECT_EQ(line.SetDtr(true), SerialError::None);
    EXPECT_EQ(line.SetDtr(false), SerialError::None);
    EXPECT_EQ(line.SetRts(true), SerialError::None);
    EXPECT_EQ(line.SetBreak(true), SerialError::None);
    EXPECT_EQ(line.SetBreak(false), SerialError::None);
    // RS-485 is a driver feature a pseudo-terminal does not have: reported, so the caller can fall back.
    EXPECT_EQ(line.SetRtsOnSend(true), SerialError::Unsupported);
}

TEST_F(SerialLineOnPty, SecondOpenOfTheSameLineIsRefused)
{
    CSerialLine second;
    // The first line still holds the device. Once it closes, the same second object can open it,
    // so a refused open leaves the object usable.
    EXPECT_EQ(second.Open(pty.SlavePath()), SerialError::Busy);
    line.Close();
    EXPECT_EQ(second.Open(pty.SlavePath()), SerialError::None);
}

TEST(SerialLine, OpenReportsWhatWentWrong)
{
    CSerialLine line;
    EXPECT_EQ(line.Open("/dev/no-such-port"), SerialError::NotFound);
    EXPECT_EQ(line.Open("/dev/null"), SerialError::NotATerminal);
    // After the failed opens the object counts as closed. Read and Write then give -1, but
    // BytesWaiting gives 0, so a count of 0 alone does not tell a closed line from a quiet one.
    EXPECT_FALSE(line.IsOpen());
    char buf[4];
    EXPECT_EQ(line.Read(buf, sizeof buf, 10), -1);
    EXPECT_EQ(line.Write("x", 1), -1);
    EXPECT_EQ(line.BytesWaiting(), 0);
    EXPECT_EQ(line.Purge(PurgeWhich::Input), SerialError::Closed);
    EXPECT_EQ(line.SetDtr(true), SerialError::Closed);
}

TEST_F(SerialLineOnPty, ClosedPeerIsNotMistakenForData)
{
    // Closing and opening again must leave a quiet line: the read times out with 0 instead of
    // reporting an error or stray bytes.
    line.Close();
    ASSERT_EQ(line.Open(pty.SlavePath()), SerialError::None);
    char buf[4];
    EXPECT_EQ(line.Read(buf, sizeof buf, 30), 0);
}
