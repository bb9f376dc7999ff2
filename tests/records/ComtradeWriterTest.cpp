// What our writer produces, read by an outside reader written from the file format alone: the
// configuration keeps to the format, and values, times and names read as the model holds them.

#include "ComtradeTestFiles.h"
#include "OutsideReader.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace {

QString OutsideTime(const QJsonArray& f)
{
    return QString::asprintf("%02d/%02d/%04d,%02d:%02d:%02d.%06d", f[2].toInt(), f[1].toInt(), f[0].toInt(),
                             f[3].toInt(), f[4].toInt(), f[5].toInt(), f[6].toInt());
}

// Saves the record as COMTRADE and checks the outside reader's view of the pair.
void ExpectOutsideReadsWhatWasWritten(CRecorder& recorder)
{
    TempFolder out;
    ASSERT_TRUE(recorder.SaveFiles(out.File("w.cfg"), out.File("w.dat"), nullptr, true));
    READ_WITH_OUTSIDE_READER(outside, out.File("w.cfg"), out.File("w.dat"));
    const CRecordConfig& c = recorder.Record()->config;
    EXPECT_EQ(outside["problems"].toArray(), QJsonArray());
    EXPECT_EQ(outside["revision"].toInt(), 1999);
    EXPECT_EQ(outside["file_type"].toString(), "ASCII");
    EXPECT_EQ(outside["rates"].toArray().last().toArray()[1].toInt(), c.sampling.SampleCount());
    EXPECT_EQ(OutsideTime(outside["start"].toArray()).toStdString(), c.startTime.Format());
    EXPECT_EQ(OutsideTime(outside["trigger"].toArray()).toStdString(), c.triggerTime.Format());
    // Six significant digits of a and b.
    ExpectSameRecord(c, outside, 1e-5);
}

TEST(ComtradeWriter, AnOutsideReaderReadsOurFiles)
{
    ScopedFakeHost host;
    {
        CRecorder golden;
        ASSERT_TRUE(Load(golden, TestDataPath("records/golden.cfg"), TestDataPath("records/golden.dat")));
        ExpectOutsideReadsWhatWasWritten(golden);
    }
    {
        // Names with commas, values past the COMTRADE range, more than sixteen status channels
        // and a record timed by its uneven stamps.
        QByteArray digital;
        QByteArray dat;
        for (int d = 1; d <= 20; ++d)
            digital += QByteArray::number(d) + ",S" + QByteArray::number(d) + ",,,0\r\n";
        for (int n = 1; n <= 5; ++n) {
            dat += QByteArray::number(n) + "," + QByteArray::number((n - 1) * 600 + n * n) + ","
                + QByteArray::number(n * 70000 - 200000);
            for (int d = 1; d <= 20; ++d)
                dat += (n + d) % 3 ? ",0" : ",1";
            dat += "\r\n";
        }
        QByteArray cfg = Cfg1999("1\r\n0,5\r\n", digital).replace("2,1A,1D", "21,1A,20D");
        Pair pair(cfg.replace("-9,9", "-200000,200000"), dat);
        CRecorder recorder;
        ASSERT_TRUE(Load(recorder, pair.cfg, pair.dat));
        CRecordConfig& c = recorder.Record()->config;
        c.header.stationName = "Bay, 2";
        c.channels.Channel(0)->name = "I,L1";
        c.channels.Channel(20)->circuit = "Q1, Q2";
        ExpectOutsideReadsWhatWasWritten(recorder);
    }
}

TEST(ComtradeWriter, OutsideFilesSavedAgainReadTheSameOutside)
{
    REQUIRE_SHARED_DATA();
    ScopedFakeHost host;
    const char* pairs[][2] = {
        {"comtrade-jl/1999-ascii-pq.cfg", "comtrade-jl/1999-ascii-pq.dat"},
        {"comtrade-jl/1999-binary-hif-sel.cfg", "comtrade-jl/1999-binary-hif-sel.dat"},
        {"python-comtrade/sample_bin.cfg", "python-comtrade/sample_bin.dat"},
    };
    for (const auto& p : pairs) {
        SCOPED_TRACE(p[0]);
        CRecorder recorder;
        ASSERT_TRUE(Load(recorder, Shared(p[0]), Shared(p[1])));
        ExpectOutsideReadsWhatWasWritten(recorder);
    }
}

} // namespace
