// COMTRADE and own record files: public files checked against their own text, a golden pair
// written back byte for byte, and the refusals of bad configuration and data files.

#include "records/Recorder.h"

#include "FakeHost.h"
#include "TempFolder.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // ASSERT_TRUE leaves this function and not the test that called it, so the test goes on after
    // a failed open, with the failure recorded. The destructor closes the file on return.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

bool Load(CRecorder& recorder, const QString& cfgPath, const QString& datPath)
{
    // The recorder gets the configuration as an open file but the data file as a path. If the
    // configuration cannot be opened, the result is false with the recorder untouched.
    QFile cfg(cfgPath);
    if (!cfg.open(QIODevice::ReadOnly))
        return false;
    return recorder.LoadComtrade(cfg, datPath, nullptr);
}

// A pair made in a temporary folder from the texts given.
struct Pair {
    // Members are built in this order, so folder must stay first: cfg and dat ask it for their
    // paths. Both files are written in the constructor and the pair is ready for Load at once.
    TempFolder folder;
    QString cfg = folder.File("r.cfg");
    QString dat = folder.File("r.dat");
    Pair(const QByteArray& cfgText, const QByteArray& datText)
    {
        WriteAll(cfg, cfgText);
        WriteAll(dat, datText);
    }
};

std::vector<std::string> Texts(const FakeHost& host)
{
    std::vector<std::string> texts;
    for (const auto& m : host.Messages())
        texts.push_back(m.text);
    return texts;
}

QString Shared(const QString& name)
{
    return SharedTestDataPath(name);
}

#define SKIP_WITHOUT_SHARED_DATA() REQUIRE_SHARED_TESTDATA("comtrade-jl")

TEST(ComtradeFile, Reads1999AsciiWithLfLinesAndAnEmptyDeviceId)
{
    SKIP_WITHOUT_SHARED_DATA();
    ScopedFakeHost host;
    CRecorder recorder;
    ASSERT_TRUE(Load(recorder, Shared("comtrade-jl/1999-ascii-pq.cfg"), Shared("comtrade-jl/1999-ascii-pq.dat")));
    EXPECT_TRUE(recorder.IsLoaded() && recorder.IsSaved());
    const CRecordConfig& c = recorder.Record()->config;
    EXPECT_EQ(c.header.stationName, "Sub1");
    EXPECT_EQ(c.header.deviceId, "");
    EXPECT_EQ(c.header.revision, 1999);
    EXPECT_EQ(c.channels.AnalogCount(), 6);
    EXPECT_EQ(c.channels.DigitalCount(), 0);
    EXPECT_EQ(c.sampling.SampleCount(), 3584);
    // At this rate a sample lasts 1000000 / 7678.48 = 130.2 us, which is where the 130 expected in
    // the time table below comes from.
    EXPECT_DOUBLE_EQ(c.sampling.Entry(0)->rate, 7678.4833984375);
    EXPECT_DOUBLE_EQ(c.sampling.lineFrequency, 60);
    EXPECT_EQ(c.triggerTime.Format(), "11/07/2012,08:44:21.051022");  // day first in 1999
    EXPECT_EQ(c.sampling.TriggerIndex(), 0);
    const CRecordChannel& ia = *c.channels.Channel(0);
    EXPECT_EQ(ia.name, "Ia");
    EXPECT_EQ(ia.unit, "A");
    // The scaled value is the factor times the raw value plus the offset: about 418.58 - 317.52 =
    // 101.06.
    EXPECT_NEAR(ia.ScaledSamples()[0], 0.00618221921336894 * 67707 - 317.518127441406, 1e-9);
    EXPECT_EQ(c.channels.Channel(5)->StoredSamples()[1], 78086);
    // The file's stamps are negative (relative to the trigger): the times of the rate stand.
    EXPECT_EQ(c.sampling.TimeTable()[1], 130u);
    EXPECT_TRUE(host.Messages().empty());
}

TEST(ComtradeFile, ReadsBinaryStatusWordsAndWritesThemBackAsAscii)
{
    SKIP_WITHOUT_SHARED_DATA();
    ScopedFakeHost host;
    CRecorder recorder;
    ASSERT_TRUE(Load(recorder, Shared("python-comtrade/sample_bin.cfg"), Shared("python-comtrade/sample_bin.dat")));
    const CRecordConfig& c = recorder.Record()->config;
    EXPECT_EQ(c.channels.AnalogCount(), 4);
    EXPECT_EQ(c.channels.DigitalCount(), 16);
    EXPECT_EQ(c.sampling.SampleCount(), 5);
    // Analog channels come first in the table, so index 0 can be cast to the analog class, and
    // index 4, after four analog channels, is the first digital one. The cast is unchecked: an
    // index of the other kind would be undefined behaviour.
    const auto& va = static_cast<const CAnalogChannel&>(*c.channels.Channel(0));
    EXPECT_EQ(va.name, "VA");
    EXPECT_EQ(va.phaseId, "A");
    EXPECT_EQ(va.primary, 120u);
    EXPECT_EQ(va.StoredSamples()[3], -23425);
    EXPECT_NEAR(va.ScaledSamples()[3], -23425 * 0.000361849, 1e-12);
    EXPECT_EQ(c.channels.Channel(4)->name, "ST_1");
    EXPECT_EQ(c.channels.Channel(4)->StoredSamples()[0], 0);

    TempFolder out;
    // The last argument turns the range fit on. The samples of this file have sixteen bits and
    // stay below 99999, so they come back unchanged.
    ASSERT_TRUE(recorder.SaveFiles(out.File("b.cfg"), out.File("b.dat"), nullptr, true));
    const QByteArray cfg = ReadAll(out.File("b.cfg"));
    EXPECT_TRUE(cfg.contains("\r\nASCII\r\n"));
    EXPECT_TRUE(cfg.startsWith("station,equipment,1999\r\n20,4A,16D\r\n"));
    // An analog value fills six characters with its minus sign counted: -3905 is written as -03905
    // and 27726 as 027726.
    EXPECT_TRUE(ReadAll(out.File("b.dat")).startsWith("1,0,-24979,-03905,027726,012313,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\r\n2,65,"));
    CRecorder again;
    ASSERT_TRUE(Load(again, out.File("b.cfg"), out.File("b.dat")));
    EXPECT_EQ(again.Record()->config.channels.Channel(0)->StoredSamples()[3], -23425);
}

TEST(ComtradeFile, RefusesOutsideFilesItCannotHold)
{
    SKIP_WITHOUT_SHARED_DATA();
    const struct {
        const char* cfg;
        const char* dat;
        std::string message;
    } cases[] = {
        {"python-comtrade/sample_ascii.cfg", "python-comtrade/sample_ascii.dat",
         "This COMTRADE revision (2013) is not supported!"},
        {"comtrade-jl/1991-ascii-sel.cfg", "comtrade-jl/1991-ascii-sel.dat", "catalog 8"},
        {"comtrade-jl/1999-binary-hif-sel.cfg", "comtrade-jl/1999-binary-hif-sel.dat", "Sampling info error"},
    };
    for (const auto& c : cases) {
        ScopedFakeHost host;
        CRecorder recorder;
        EXPECT_FALSE(Load(recorder, Shared(c.cfg), Shared(c.dat))) << c.cfg;
        EXPECT_EQ(recorder.Record(), nullptr);
        const auto texts = Texts(host);
        // "catalog 8" is no message text but a mark in the table: that refusal is checked as a
        // question with code 8. The other rows compare the last message, so earlier ones may
        // precede it.
        if (c.message == "catalog 8") {
            ASSERT_EQ(host.Questions().size(), 1u) << c.cfg;
            EXPECT_EQ(host.Questions()[0].code, 8);
        } else {
            ASSERT_FALSE(texts.empty()) << c.cfg;
            EXPECT_EQ(texts.back(), c.message) << c.cfg;
        }
    }
}

TEST(ComtradeFile, GoldenPairIsWrittenBackByteForByte)
{
    ScopedFakeHost host;
    CRecorder recorder;
    const QString cfg = TestDataPath("records/golden.cfg");
    const QString dat = TestDataPath("records/golden.dat");
    ASSERT_TRUE(Load(recorder, cfg, dat));
    const CRecordConfig& c = recorder.Record()->config;
    const auto& il1 = static_cast<const CAnalogChannel&>(*c.channels.Channel(0));
    EXPECT_EQ(il1.psFlag, 1);
    EXPECT_DOUBLE_EQ(il1.ScaledSamples()[0], 1.0);
    EXPECT_DOUBLE_EQ(c.channels.Channel(1)->ScaledSamples()[1], 19.0);
    EXPECT_EQ(c.channels.Channel(2)->StoredSamples()[1], 1);
    EXPECT_EQ(c.sampling.TriggerIndex(), 2);
    EXPECT_EQ(c.startTime.Format(), "01/02/2020,10:20:30.000250");

    // The range fit must change nothing in this record, neither the samples nor the factors in the
    // configuration, so both settings give back the files that were read.
    for (bool fit : {true, false}) {
        TempFolder out;
        ASSERT_TRUE(recorder.SaveFiles(out.File("g.cfg"), out.File("g.dat"), nullptr, fit));
        EXPECT_EQ(ReadAll(out.File("g.cfg")), ReadAll(cfg)) << fit;
        EXPECT_EQ(ReadAll(out.File("g.dat")), ReadAll(dat)) << fit;
    }
    EXPECT_TRUE(host.Messages().empty());
}

// Five samples 625 us apart, which is 1600 Hz. The tests rely on the raw values 5 to 9, and on the
// span 2500 / 4 to give the rate when the configuration names none.
const QByteArray kDat = "1,0,5,1\r\n2,625,6,0\r\n3,1250,7,1\r\n4,1875,8,0\r\n5,2500,9,1\r\n";

QByteArray Cfg1999(const QByteArray& rates, const QByteArray& digital = "1,Trip,,,0\r\n")
{
    // The trigger stands 1250 us after the start, which is index 2 at 1600 Hz, and the analog
    // factor is 2 with offset 0. The count line is fixed at one analog and one digital channel, so
    // a caller with more digital lines must replace it too. The rates text has to bring its own
    // count line before the rate lines.
    return "S,D,1999\r\n2,1A,1D\r\n1,I,,,A,2,0,0,-9,9,1,1,P\r\n" + digital + "50\r\n" + rates
        + "01/02/2020,10:00:00.000000\r\n01/02/2020,10:00:00.001250\r\nASCII\r\n1\r\n";
}

TEST(ComtradeFile, ConfigurationCases)
{
    // Loading and messages are checked apart, since a message need not mean a refusal: a rate of 0
    // and an empty rate count are both reported and still load.
    const struct {
        const char* what;
        QByteArray cfg;
        bool loads;
        std::vector<std::string> messages;
    } cases[] = {
        {"one rate", Cfg1999("1\r\n1600,5\r\n"), true, {}},
        {"equal rates merge", Cfg1999("2\r\n1600,2\r\n1600,5\r\n"), true, {}},
        {"different rates", Cfg1999("2\r\n1600,2\r\n800,5\r\n"), false, {"Multiple sampling rates not supported."}},
        {"rate from the stamps", Cfg1999("1\r\n0,5\r\n"), true,
         {"Sample timestamps not supported.\nForcing to fixed samplerate:1600Hz"}},
        {"empty rate count", Cfg1999("\r\n1600,5\r\n"), true, {"Sampling rate count missing!\n(trying 1)"}},
        {"last sample 0", Cfg1999("1\r\n1600,0\r\n"), false, {"Sampling info error"}},
        {"revision 1990", "S,D,1990\r\n1,1A,0D\r\n", false, {"Illegal COMTRADE revision (1990)"}},
        {"long station name", QByteArray(65, 'n') + ",D,1999\r\n1,1A,0D\r\n", false, {"Illegal COMTRADE station name"}},
        {"bad scaling", "S,D,1999\r\n1,1A,0D\r\n1,I,,,A,x\r\n", false, {"Scaling read error (a)!"}},
        {"a above 1e9", "S,D,1999\r\n1,1A,0D\r\n1,I,,,A,2e9\r\n", false, {"Scaling read error (a)!"}},
        {"bad file type", Cfg1999("1\r\n1600,5\r\n").replace("ASCII", "ascii"), false, {"Illegal COMTRADE file type"}},
        {"incomplete time", Cfg1999("1\r\n1600,5\r\n").replace("10:00:00.000000", "10:00"), false,
         {"Time stamp error in .cfg file!"}},
        {"cut short", "S,D,1999\r\n2,1A,1D\r\n1,I,,,A,2,0,0,-9,9,1,1,P\r\n", false, {"Time stamp pointer error!"}},
    };
    for (const auto& c : cases) {
        ScopedFakeHost host;
        Pair pair(c.cfg, kDat);
        CRecorder recorder;
        EXPECT_EQ(Load(recorder, pair.cfg, pair.dat), c.loads) << c.what;
        EXPECT_EQ(Texts(host), c.messages) << c.what;
        // Accepted cases must end in the same record however the rate was given: one rate entry,
        // 625 us, the trigger at 1250 / 625 = 2 and the fifth sample 9 x 2 = 18.
        if (c.loads) {
            const CRecordConfig& config = recorder.Record()->config;
            EXPECT_EQ(config.sampling.RateCount(), 1) << c.what;
            EXPECT_DOUBLE_EQ(config.sampling.GetInterval(0), 625) << c.what;
            EXPECT_EQ(config.sampling.TriggerIndex(), 2) << c.what;
            EXPECT_DOUBLE_EQ(config.channels.Channel(0)->ScaledSamples()[4], 18) << c.what;
        }
    }
}

TEST(ComtradeFile, ChannelLineCases)
{
    ScopedFakeHost host;
    {
        // The name itself holds a comma, which makes six fields instead of five. The pieces must
        // be joined to "DR:A 2" without the comma, with phase, circuit and normal state still
        // found behind them.
        Pair pair(Cfg1999("1\r\n1600,5\r\n", "1,DR:A, 2,ph,circ,1\r\n"), kDat);
        CRecorder recorder;
        ASSERT_TRUE(Load(recorder, pair.cfg, pair.dat));
        const auto& d = static_cast<const CDigitalChannel&>(*recorder.Record()->config.channels.Channel(1));
        EXPECT_EQ(d.name, "DR:A 2");
        EXPECT_EQ(d.phaseId, "ph");
        EXPECT_EQ(d.circuit, "circ");
        EXPECT_EQ(d.normalState, 1);
    }
    const struct {
        const char* what;
        QByteArray cfg;
        std::vector<std::string> messages;
        int catalog;
    } refused[] = {
        {"no channels", "S,D,1999\r\n0,0A,0D\r\n50\r\n", {}, 7},
        {"too many fields", Cfg1999("1\r\n1600,5\r\n", "1,T,,,0,1\r\n"), {"Digital channel read error!"}, 8},
        {"bad PS", "S,D,1999\r\n1,1A,0D\r\n1,I,,,A,1,0,0,0,0,1,1,X\r\n", {}, 8},
        {"long unit", "S,D,1999\r\n1,1A,0D\r\n1,I,,," + QByteArray(33, 'u') + ",1\r\n", {"Analog channel read error!"},
         8},
    };
    for (const auto& c : refused) {
        // The inner host takes over from the outer one for this case, so messages and questions
        // are counted per case.
        ScopedFakeHost inner;
        Pair pair(c.cfg, kDat);
        CRecorder recorder;
        EXPECT_FALSE(Load(recorder, pair.cfg, pair.dat)) << c.what;
        EXPECT_EQ(Texts(inner), c.messages) << c.what;
        ASSERT_EQ(inner.Questions().size(), 1u) << c.what;
        EXPECT_EQ(inner.Questions()[0].code, c.catalog) << c.what;
    }
}

TEST(ComtradeFile, Revision1991ReadsMonthFirstWithoutMultiplier)
{
    // With no third field in the first line the revision is taken as 1991. The digital line then
    // has three fields, number, name and normal state, and the text ends at the file type.
    ScopedFakeHost host;
    Pair pair("S,D\r\n2,1A,1D\r\n1,I,,,A,2,0,0,-9,9\r\n1,EN,1\r\n50\r\n1\r\n1600,5\r\n"
              "02/01/95,10:00:00.000000\r\n02/01/95,10:00:00.001250\r\nASCII\r\n",
              kDat);
    CRecorder recorder;
    ASSERT_TRUE(Load(recorder, pair.cfg, pair.dat));
    const CRecordConfig& c = recorder.Record()->config;
    EXPECT_EQ(c.header.revision, 1991);
    // 02/01/95 is read as 1 February 1995, while Format prints the day first.
    EXPECT_EQ(c.startTime.Format(), "01/02/1995,10:00:00.000000");
    const auto& en = static_cast<const CDigitalChannel&>(*c.channels.Channel(1));
    EXPECT_EQ(en.name, "EN");
    EXPECT_EQ(en.phaseId, "");
    EXPECT_EQ(en.normalState, 1);
    EXPECT_TRUE(host.Messages().empty());
}

TEST(ComtradeFile, BadDataFilesFailAndLeaveNoRecord)
{
    const QByteArray cfg = Cfg1999("1\r\n1600,5\r\n");
    // An unusable line or too few lines end in the general data file error. An empty analog field
    // is reported by name instead, with the count error after it.
    const struct {
        const char* what;
        QByteArray dat;
        std::vector<std::string> messages;
    } cases[] = {
        {"empty line", "1,0,5,1\r\n2,625,6,0\r\n\r\n3,1250,7,1\r\n4,1875,8,0\r\n5,2500,9,1\r\n", {"Data file error!"}},
        {"letters", "1,0,5,1\r\n2,625,x,0\r\n", {"Data file error!"}},
        {"cut short", "1,0,5,1\r\n2,625,6,0\r\n3,1250,7,1\r\n", {"Data file error!"}},
        {"out of order", "1,0,5,1\r\n2,625,6,0\r\n3,1250,7,1\r\n4,1875,8,0\r\n 5,2500,9,1\r\n",
         {}},
        {"value missing", "1,0,5,1\r\n2,625,,0\r\n3,1250,7,1\r\n4,1875,8,0\r\n5,2500,9,1\r\n",
         {"Analog sample missing!", "Sample count error!"}},
    };
    for (const auto& c : cases) {
        ScopedFakeHost host;
        Pair pair(cfg, c.dat);
        CRecorder recorder;
        const bool loaded = Load(recorder, pair.cfg, pair.dat);
        // An empty message list marks the row that must load.
        if (c.messages.empty()) {
            EXPECT_TRUE(loaded) << c.what;  // leading blanks before the number are allowed
            continue;
        }
        EXPECT_FALSE(loaded) << c.what;
        EXPECT_EQ(recorder.Record(), nullptr) << c.what;
        EXPECT_FALSE(recorder.IsLoaded()) << c.what;
        EXPECT_EQ(Texts(host), c.messages) << c.what;
    }
}

TEST(ComtradeFile, ShortBinaryDataIsAnError)
{
    ScopedFakeHost host;
    // Blanks after the file type are accepted: the error expected below concerns the data, not the
    // type.
    QByteArray cfg = Cfg1999("1\r\n1600,3\r\n").replace("ASCII", "BINARY  ");
    // Two whole records of 12 bytes and half of the third.
    QByteArray dat;
    // For n = 1 the hex text is 01000000 00000000 0500 0100: number 1, stamp 0, analog value 5 and
    // status word 1.
    for (int n = 1; n <= 2; ++n)
        dat += QByteArray::fromHex("0" + QByteArray::number(n) + "000000" "00000000" "0500" "0100");
    dat += QByteArray::fromHex("030000000000");
    Pair pair(cfg, dat);
    CRecorder recorder;
    EXPECT_FALSE(Load(recorder, pair.cfg, pair.dat));
    EXPECT_EQ(Texts(host), std::vector<std::string>{"Data file error!"});
    // Low byte first, 02000000 is 2, e8030000 is 1000 and fbff is -5; 0300 has bits 0 and 1 set,
    // one for each of the two channels.
    EXPECT_EQ(CRecorder::BinarySampleToText(QByteArray::fromHex("02000000e8030000fbff0300").toStdString(), 1, 2),
              "2,1000,-5,1,1");
}

TEST(ComtradeFile, AFailedSaveKeepsTheOldFiles)
{
    ScopedFakeHost host;
    TempFolder out;
    WriteAll(out.File("old.cfg"), "old configuration");
    WriteAll(out.File("old.dat"), "old data");
    CRecorder recorder;
    recorder.NewRecord();
    recorder.Record()->config.channels.SetCounts(1, 0);  // announced, never made
    // The save has to fail before either target is replaced, so neither old file may be opened for
    // writing in place while the new content is still incomplete.
    EXPECT_FALSE(recorder.SaveFiles(out.File("old.cfg"), out.File("old.dat"), nullptr, false));
    EXPECT_FALSE(recorder.IsSaved());
    EXPECT_EQ(ReadAll(out.File("old.cfg")), "old configuration");
    EXPECT_EQ(ReadAll(out.File("old.dat")), "old data");
}

TEST(ComtradeFile, RangeFitOnlyForComtradeAndCommasStayInTheirField)
{
    ScopedFakeHost host;
    Pair pair("S,D,1999\r\n1,1A,0D\r\n1,I,,,A,1,0,0,-9,9,1,1,P\r\n50\r\n1\r\n1000,2\r\n"
              "01/02/2020,10:00:00.000000\r\n01/02/2020,10:00:00.000000\r\nASCII\r\n1\r\n",
              "1,0,199996\r\n2,1000,-5\r\n");
    CRecorder recorder;
    ASSERT_TRUE(Load(recorder, pair.cfg, pair.dat));
    // The name is set after loading so that the comma reaches the writer from memory. It goes out
    // as $2C, the hex code of a comma, and the line keeps its number of fields.
    recorder.Record()->config.channels.Channel(0)->name = "I,L1";
    TempFolder out;
    ASSERT_TRUE(recorder.SaveFiles(out.File("own.zrc"), out.File("own.zrd"), nullptr, false));
    EXPECT_EQ(ReadAll(out.File("own.zrd")), "1,0,199996\r\n2,1000,-00005\r\n");
    // 199996 is above 99999, so the samples are halved and the factor doubled from 1 to 2: 99998 x
    // 2 is 199996 again, while -5 becomes -2 and now stands for -4. The save before it, without
    // the fit, wrote 199996 and -5 as they were.
    ASSERT_TRUE(recorder.SaveFiles(out.File("c.cfg"), out.File("c.dat"), nullptr, true));
    EXPECT_EQ(ReadAll(out.File("c.dat")), "1,0,099998\r\n2,1000,-00002\r\n");
    EXPECT_TRUE(ReadAll(out.File("c.cfg")).contains("\r\n1,I$2CL1,,,A,2,0,0,-99999,99998,1,1,P\r\n"));
    CRecorder again;
    EXPECT_TRUE(Load(again, out.File("c.cfg"), out.File("c.dat")));
}

} // namespace
