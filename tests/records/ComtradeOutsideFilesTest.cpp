// Record pairs that other tools wrote, from ../shared/testdata: every one opens or is refused with
// the loader's own message, those that open read as an outside reader reads them, and the
// revision 2013 pairs, whose data is of the 1999 form, read under a 1999 label.

#include "ComtradeTestFiles.h"
#include "OutsideReader.h"

#include <QDirIterator>

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

// Checks record pairs from outside tools against a table of expected outcomes, and against a
// separate reader for those that open. The first test runs each row through the loader and then
// sweeps the folders for files without a row; the second takes the rows that load and compares the
// records. The next two pin single values and read relabelled copies of the revision 2013 pairs.
// These four start with REQUIRE_SHARED_DATA, and the last test covers the verdict on present and
// missing folders by changing the CI variable and putting it back.
struct Fixture {
    const char* cfg;
    const char* dat;
    bool loads;
    std::vector<std::string> messages;
    int catalog;  // the catalog message of a refusal, 0 for none
};

// Compared as a whole text, so a change to the loader's wording must be made here too. It stands
// before kFixtures because objects in one source file are initialised in order, and the table
// copies it.
const std::string kRevision2013 = "This COMTRADE revision (2013) is not supported!";

// A refused row shows itself in one of two ways: a text in messages, or a catalog number with
// messages left empty. A .cff row gives the same path twice, since one file holds both parts.
const Fixture kFixtures[] = {
    // 616 channels: more than the 600 slots of a record.
    {"comtrade-jl/1991-ascii-sel.cfg", "comtrade-jl/1991-ascii-sel.dat", false, {}, 8},
    {"comtrade-jl/1999-ascii-pq.cfg", "comtrade-jl/1999-ascii-pq.dat", true, {}, 0},
    // No sampling rate: the rate comes from the stamps of the first BINARY records.
    {"comtrade-jl/1999-binary-hif-sel.cfg", "comtrade-jl/1999-binary-hif-sel.dat", true,
     {"Sample timestamps not supported.\nForcing to fixed samplerate:30Hz"}, 0},
    {"python-comtrade/sample_bin.cfg", "python-comtrade/sample_bin.dat", true, {}, 0},
    {"python-comtrade/sample_bin.cfg", "python-comtrade/sample_bin_missing.dat", true, {}, 0},
    {"python-comtrade/sample_ascii.cfg", "python-comtrade/sample_ascii.dat", false, {kRevision2013}, 0},
    {"python-comtrade/sample_ascii.cfg", "python-comtrade/sample_ascii_missing.dat", false, {kRevision2013}, 0},
    {"python-comtrade/sample_ascii_utf-8.cfg", "python-comtrade/sample_ascii.dat", false, {kRevision2013}, 0},
    {"python-comtrade/sample_iso8859-1.cfg", "python-comtrade/sample_iso8859-1.dat", false, {kRevision2013}, 0},
    {"python-comtrade/sample_iso8859-1_bin.cfg", "python-comtrade/sample_iso8859-1_bin.dat", false, {kRevision2013},
     0},
    {"python-comtrade/sample_sub_char.cfg", "python-comtrade/sample_ascii.dat", false, {kRevision2013}, 0},
    // Configuration and data in one file, a form of revision 2013: its first line is no header.
    {"python-comtrade/sample_ascii.cff", "python-comtrade/sample_ascii.cff", false, {}, 8},
    {"python-comtrade/sample_float32.cff", "python-comtrade/sample_float32.cff", false, {}, 8},
};

// Files of the folders that are not records: licences and a header text.
const std::set<QString> kNotRecords = {"comtrade-jl/LICENSE.md", "comtrade-jl/1991-ascii-sel.hdr",
                                       "python-comtrade/LICENSE.md"};

// Works in both directions: each row must behave as listed, and each file in the folders must
// belong to a row or to kNotRecords.
TEST(ComtradeOutsideFiles, EveryFixtureOpensOrIsRefusedWithItsMessage)
{
    REQUIRE_SHARED_DATA();
    // Starts from the files that are not records so that the sweep below accepts them. Being a
    // set, it takes a configuration named by several rows without trouble.
    std::set<QString> listed = kNotRecords;
    for (const Fixture& f : kFixtures) {
        listed.insert(f.cfg);
        listed.insert(f.dat);
        ScopedFakeHost host;
        CRecorder recorder;
        EXPECT_EQ(Load(recorder, Shared(f.cfg), Shared(f.dat)), f.loads) << f.cfg << " " << f.dat;
        EXPECT_EQ(Texts(host), f.messages) << f.cfg;
        // A catalog refusal arrives as exactly one question; rows refused by text, and rows that
        // load, must raise none.
        EXPECT_EQ(host.Questions().size(), f.catalog ? 1u : 0u) << f.cfg;
        // The size check above does not stop the test, so the list may still be empty here and
        // indexing it would be undefined.
        if (f.catalog && !host.Questions().empty()) {
            EXPECT_EQ(host.Questions()[0].code, f.catalog) << f.cfg;
        }
        // A refusal must leave the recorder without a record, not with one half filled.
        EXPECT_EQ(recorder.IsLoaded(), f.loads) << f.cfg;
        EXPECT_EQ(recorder.Record() != nullptr, f.loads) << f.cfg;
    }
    // A file added to the outside folders needs its row here.
    const QDir shared(Shared(""));
    // The pattern also picks up a new folder whose name begins with "comtrade-". Subfolders are
    // not searched, only the files directly inside.
    for (const QString& folder : shared.entryList({"comtrade-*", "python-comtrade"}, QDir::Dirs)) {
        for (const QString& name : QDir(shared.filePath(folder)).entryList(QDir::Files))
            EXPECT_TRUE(listed.count(folder + "/" + name)) << (folder + "/" + name).toStdString() << " has no row";
    }
}

TEST(ComtradeOutsideFiles, WhatOpensReadsAsAnOutsideReaderReadsIt)
{
    REQUIRE_SHARED_DATA();
    for (const Fixture& f : kFixtures) {
        if (!f.loads)
            continue;
        ScopedFakeHost host;
        CRecorder recorder;
        // Stops the test on failure because Record() is dereferenced below.
        ASSERT_TRUE(Load(recorder, Shared(f.cfg), Shared(f.dat))) << f.cfg;
        READ_WITH_OUTSIDE_READER(outside, Shared(f.cfg), Shared(f.dat));
        // Names the data file because two rows share sample_bin.cfg and would look alike in a
        // failure.
        SCOPED_TRACE(f.dat);
        ExpectSameRecord(recorder.Record()->config, outside, 1e-12);
    }
}

TEST(ComtradeOutsideFiles, ValuesTheFilesOwnersGive)
{
    REQUIRE_SHARED_DATA();
    ScopedFakeHost host;
    {
        CRecorder r;
        ASSERT_TRUE(Load(r, Shared("comtrade-jl/1999-ascii-pq.cfg"), Shared("comtrade-jl/1999-ascii-pq.dat")));
        EXPECT_NEAR(r.Record()->config.channels.Channel(0)->ScaledSamples()[0], 101.06138883816476, 1e-9);
    }
    {
        CRecorder r;
        ASSERT_TRUE(Load(r, Shared("comtrade-jl/1999-binary-hif-sel.cfg"),
                         Shared("comtrade-jl/1999-binary-hif-sel.dat")));
        const CRecordConfig& c = r.Record()->config;
        EXPECT_EQ(c.sampling.SampleCount(), 20700);
        EXPECT_EQ(c.channels.Channel(0)->name, "IARMS");
        EXPECT_NEAR(c.channels.Channel(0)->ScaledSamples()[0], 0, 1e-9);
        // Analog and status channels share one index from zero, analog first, so this is channel
        // 58.
        const CRecordChannel& en = *c.channels.Channel(18 + 40);
        EXPECT_EQ(en.name, "EN");
        // StoredSamples gives the value as held, without the scaling that ScaledSamples applies.
        EXPECT_EQ(en.StoredSamples()[0], 1);
        // 90 s between start and trigger at the derived 33331 us interval.
        EXPECT_DOUBLE_EQ(c.sampling.GetInterval(0), 1e6 / (1e6 / 33331));
        // 90,000,000 us / 33331 us is about 2700.19, which gives index 2700.
        EXPECT_EQ(c.sampling.TriggerIndex(), 2700);
        // Timed by the stamps: the last sample is 689.7858 s after the first.
        EXPECT_EQ(r.GetDuration(), 689785800);
    }
    {
        CRecorder r;
        ASSERT_TRUE(Load(r, Shared("python-comtrade/sample_bin.cfg"), Shared("python-comtrade/sample_bin.dat")));
        // The fourth stored value times the channel's factor, about -8.4763.
        EXPECT_NEAR(r.Record()->config.channels.Channel(0)->ScaledSamples()[3], -23425 * 0.000361849, 1e-12);
    }
}

TEST(ComtradeOutsideFiles, Revision2013DataReadsUnderA1999Label)
{
    REQUIRE_SHARED_DATA();
    const struct {
        const char* cfg;
        const char* dat;
        std::string station;
        std::string device;
    } cases[] = {
        {"sample_ascii.cfg", "sample_ascii.dat", "SMARTSTATION", "IED123"},
        {"sample_ascii.cfg", "sample_ascii_missing.dat", "SMARTSTATION", "IED123"},
        {"sample_sub_char.cfg", "sample_ascii.dat", "SMARTSTATION", "IED123"},
        // Latin-1 names become UTF-8.
        {"sample_iso8859-1.cfg", "sample_iso8859-1.dat", "Esta\u00e7\u00e3o de Medi\u00e7\u00e3o", "Oscil\u00f3grafo"},
        {"sample_iso8859-1_bin.cfg", "sample_iso8859-1_bin.dat", "Esta\u00e7\u00e3o de Medi\u00e7\u00e3o",
         "Oscil\u00f3grafo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cfg);
        ScopedFakeHost host;
        TempFolder folder;
        const QString prefix = QString("python-comtrade/");
        // Works on bytes, so Latin-1 names reach the loader unchanged; only the year after a comma
        // differs from the source file.
        WriteAll(folder.File("r.cfg"), ReadAll(Shared(prefix + c.cfg)).replace(",2013", ",1999"));
        QFile::copy(Shared(prefix + c.dat), folder.File("r.dat"));
        CRecorder recorder;
        ASSERT_TRUE(Load(recorder, folder.File("r.cfg"), folder.File("r.dat")));
        const CRecordConfig& config = recorder.Record()->config;
        EXPECT_EQ(config.header.stationName, c.station);
        EXPECT_EQ(config.header.deviceId, c.device);
        // The trailing space belongs to the name: the loader must not trim it.
        EXPECT_EQ(config.channels.Channel(0)->name, "IA ");
        EXPECT_EQ(config.sampling.SampleCount(), 40);
        READ_WITH_OUTSIDE_READER(outside, folder.File("r.cfg"), folder.File("r.dat"));
        ExpectSameRecord(config, outside, 1e-12);
        EXPECT_TRUE(host.Messages().empty());
    }
}

TEST(ComtradeOutsideFiles, MissingOutsideDataFailsInCiAndSkipsElsewhere)
{
    const QByteArray saved = qgetenv("CI");
    // Kept apart from the value because qgetenv gives an empty array both for an unset variable
    // and for one set to nothing.
    const bool wasSet = qEnvironmentVariableIsSet("CI");
    const QString missing = Shared("no-such-folder");
    // The same missing folder fails only when CI is "true"; "false" counts like unset. The last
    // row shows that a folder that exists is present even in CI.
    const struct {
        const char* ci;  // null: not set
        QString folder;
        SharedData verdict;
    } cases[] = {
        {"true", missing, SharedData::Fail},
        {nullptr, missing, SharedData::Skip},
        {"false", missing, SharedData::Skip},
        {"true", TestDataPath("records"), SharedData::Present},
    };
    for (const auto& c : cases) {
        if (c.ci)
            qputenv("CI", c.ci);
        else
            qunsetenv("CI");
        // A check that lets the test go on, so the restoring code below is reached even after a
        // wrong verdict. The variable belongs to the whole process and would otherwise leak into
        // later tests.
        EXPECT_EQ(CheckSharedData(c.folder), c.verdict) << (c.ci ? c.ci : "unset");
    }
    if (wasSet)
        qputenv("CI", saved);
    else
        qunsetenv("CI");
}

} // namespace
