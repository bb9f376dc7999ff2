// Whole XRio documents written by the export: golden files of three fixture devices, the parts
// that depend on the device's functions and the options, and the writing of the file.

#include "XRioExportSupport.h"

#include "TempFolder.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Exports complete documents from fixture devices and checks them as text, through XPath and with
// the xmllint program. Most tests parse the exported string and look at how the CUSTOM and RIO
// parts follow the device and the options; the last two write real files, to try the import paths
// on them and to see what a failed write leaves behind. Settings are changed on the open fixture
// document, so that document has to exist before a converter is used and until the export is done.
std::string ReadFileText(const QString& path)
{
    QFile file(path);
    // The marker text keeps a file that cannot be opened from looking like an empty one in a
    // comparison.
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string("<unreadable>");
}

const char* const kPhaseZones[] = {"Enable_Z1", "Enable_Z2", "Enable_Z3", "Enable_Z4", "Enable_Z5"};

} // namespace

TEST(XRioExport, GoldenDocumentsInEveryLocale)
{
    struct Case {
        const char* fixture;
        const char* golden;
        bool onlyEarthFaultZones;  // only-enabled, with the five phase zones switched off
    };
    const Case cases[] = {
        {"distance-relay.zf2", "export-distance.xrio", true},
        {"phase-zones-relay.zf2", "export-phase-zones.xrio", true},
        {"transformer-relay.zf2", "export-transformer.xrio", false},
    };
    InEveryLocale([&](const char* locale) {
        for (const Case& c : cases) {
            // Names the fixture and the locale in each failure below, as the same checks run for
            // each pair of them.
            SCOPED_TRACE(std::string(c.fixture) + " " + locale);
            ActiveXRioDocument document(c.fixture);
            XRioDistanceOptions options = DefaultDistanceOptions();
            if (c.onlyEarthFaultZones) {
                // This converter only switches the zones off. ExportedDocument creates another
                // one, so the change reaches the export through the active document and not
                // through the converter object.
                CXRioConverter converter;
                for (const char* name : kPhaseZones)
                    converter.SetParamValue(name, "Off", 0);
                options.onlyEnabled = true;
            }
            // The document carries the current date, which would make the golden comparison fail
            // on any other day.
            const std::string text = WithoutDate(ExportedDocument(options));
            EXPECT_NE(ParseBlock(text), nullptr) << "not well-formed";
            EXPECT_TRUE(MatchesXRioGolden(text, c.golden));
        }
    });
}

// Compares the lists of block names in document order, so a missing, additional or misplaced block
// fails. A device without distance zones gets neither ZM blocks nor a script.
TEST(XRioExport, PartsFollowTheDevicesFunctions)
{
    struct Case {
        const char* fixture;
        std::vector<std::string> customBlocks;
        std::vector<std::string> rioBlocks;
        bool script;
        const char* earthFactor;  // empty: no ZM_GEN block
    };
    const Case cases[] = {
        {"general-relay.zf2", {"GEN"}, {"DEVICE"}, false, ""},
        {"phase-zones-relay.zf2", {"GEN", "ZM_GEN", "ZM1", "ZM2", "ZM3", "ZM4", "ZM5"}, {"DEVICE", "DISTANCE"}, true,
         "0"},
        {"distance-relay.zf2",
         {"GEN", "ZM_GEN", "ZM1", "ZM2", "ZM3", "ZM4", "ZM5", "ZM1E", "ZM2E", "ZM3E", "ZM4E", "ZM5E"},
         {"DEVICE", "DISTANCE"}, true, "0.80"},
        {"transformer-relay.zf2", {"GEN"}, {"DEVICE", "DIFFERENTIAL"}, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        ActiveXRioDocument document(c.fixture);
        const XmlDoc doc = ParseBlock(ExportedDocument());
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(XPathTexts(doc.get(), "/XRio/CUSTOM/Block/@Id"), c.customBlocks);
        // The Type filter keeps out the other children of RIO, such as the Description checked
        // next.
        EXPECT_EQ(XPathTexts(doc.get(), "/XRio/RIO/*[@Type='RIOBlock']/@BlockType"), c.rioBlocks);
        EXPECT_EQ(XPathTexts(doc.get(), "/XRio/RIO/Description"),
                  std::vector<std::string>{"Relay Interface by OMICRON"});
        // The Script element is expected in each document, and at(0) throws if it is absent. Only
        // its text depends on the device.
        EXPECT_EQ(XPathTexts(doc.get(), "/XRio/RioConverter/Script").at(0).empty(), !c.script);
        const std::vector<std::string> factor =
            XPathTexts(doc.get(), "/XRio/CUSTOM/Block[@Id='ZM_GEN']/Parameter[@Id='EARTH_FACTOR']/Value");
        // An empty earthFactor starts with the terminating zero, so the expected list is empty: no
        // node is found. That differs from a list holding "0", which the device with phase zones
        // only gives.
        EXPECT_EQ(factor, *c.earthFactor ? std::vector<std::string>{c.earthFactor} : std::vector<std::string>{});
    }
}

TEST(XRioExport, MissingNominalValues)
{
    // No VT secondary and no frequency: VNOM becomes "0", FNOM stays empty.
    ActiveXRioDocument document("general-relay.zf2");
    const XmlDoc doc = ParseBlock(ExportedDocument());
    ASSERT_NE(doc, nullptr);
    const std::string nominal = "/XRio/RIO/DEVICE/NOMINALVALUES/";
    // The first pair is spelled out to give the braces after it their type.
    for (const auto& [name, value] : {std::pair{"VNOM", "0"}, {"FNOM", ""}, {"VPRIM_LL", "11000"},
                                      {"INOM", "5"}, {"IPRIM", "200"}, {"PHASES", "3"}})
        EXPECT_EQ(XPathTexts(doc.get(), nominal + name + "/Value"), std::vector<std::string>{value}) << name;
    // Texts are escaped by the writer.
    EXPECT_EQ(XPathTexts(doc.get(), "/XRio/CUSTOM/Block/Parameter[@Id='GEN_SUBSTATION']/Value"),
              std::vector<std::string>{"South & East"});
}

TEST(XRioExport, OnlyEnabledLeavesOutZonesSwitchedOffInBothParts)
{
    ActiveXRioDocument document("phase-zones-relay.zf2");
    CXRioConverter converter;
    converter.SetParamValue("Enable_Z2", "Off", 0);
    converter.SetParamValue("Enable_Z3", "Blocked", 0);  // no activity text: written
    XRioDistanceOptions options = DefaultDistanceOptions();
    options.onlyEnabled = true;
    const XmlDoc doc = ParseBlock(converter.ExportDocument(options, DefaultDifferentialOptions()));
    ASSERT_NE(doc, nullptr);
    // ZM_GEN also starts with "ZM" but holds values common to the zones, so it is excluded by
    // name.
    const std::vector<std::string> blocks =
        XPathTexts(doc.get(), "/XRio/CUSTOM/Block[starts-with(@Id, 'ZM') and @Id != 'ZM_GEN']/@Id");
    const std::vector<std::string> zones = XPathTexts(doc.get(), "/XRio/RIO/DISTANCE/PROTECTIONDEVICE/ZONES/ZONE/@Id");
    std::vector<std::string> expected;
    // Turns a zone Id into the name of its custom block by dropping the four letters of "ZONE":
    // ZONE3 becomes ZM3.
    for (const std::string& zone : zones)
        expected.push_back("ZM" + zone.substr(4));
    EXPECT_EQ(blocks, expected);
    // The comparison above would also pass if both parts wrote zone 2 or both dropped zone 3, so
    // these two checks pin down which zones are there.
    EXPECT_EQ(std::find(blocks.begin(), blocks.end(), "ZM2"), blocks.end());
    EXPECT_NE(std::find(blocks.begin(), blocks.end(), "ZM3"), blocks.end());
}

// Exports the same device twice with one option changed, so a difference between the two documents
// comes from the primary flag.
TEST(XRioExport, PrimaryFlagChangesOnlyTheCustomImpedances)
{
    ActiveXRioDocument document("distance-relay.zf2");
    XRioDistanceOptions options = DefaultDistanceOptions();
    const XmlDoc secondary = ParseBlock(ExportedDocument(options));
    options.primary = true;
    const XmlDoc primary = ParseBlock(ExportedDocument(options));
    ASSERT_NE(secondary, nullptr);
    ASSERT_NE(primary, nullptr);
    // The RIO part has to read the same in both documents; the flag is for the custom blocks
    // alone.
    EXPECT_EQ(XPathTexts(primary.get(), "/XRio/RIO"), XPathTexts(secondary.get(), "/XRio/RIO"));
    const std::string zm1 = "/XRio/CUSTOM/Block[@Id='ZM1']/Parameter";
    const std::string loadR = "/XRio/CUSTOM/Block[@Id='ZM_GEN']/Parameter[@Id='LOAD_R']/Value";
    // Zone 1 runs on its second setting group.
    EXPECT_EQ(XPathTexts(secondary.get(), zm1 + "[@Id='R']/Value"), std::vector<std::string>{"6.00"});
    // The fixture's impedance ratio is 0.5, so 6.00 becomes 3.00, and the load resistance below
    // goes from 20.00 to 10.00. The import divides by the same ratio.
    EXPECT_EQ(XPathTexts(primary.get(), zm1 + "[@Id='R']/Value"), std::vector<std::string>{"3.00"});
    EXPECT_EQ(XPathTexts(secondary.get(), loadR), std::vector<std::string>{"20.00"});
    EXPECT_EQ(XPathTexts(primary.get(), loadR), std::vector<std::string>{"10.00"});
}

TEST(XRioExport, TheFileIsValidAndEveryImportPathSelectsANode)
{
    const TempFolder folder;
    const QString distanceFile = folder.File("distance.xrio");
    const QString differentialFile = folder.File("transformer.xrio");
    // Declared outside the blocks below because the paths are needed after the documents and
    // converters are gone.
    std::vector<std::string> paths;
    {
        ActiveXRioDocument document("distance-relay.zf2");
        CXRioConverter converter;
        ASSERT_TRUE(converter.ExportFile(distanceFile.toStdString(), DefaultDistanceOptions(),
                                         DefaultDifferentialOptions()));
        // Collects the paths from the table itself, so a new row with an import path is tested
        // without a change here. Rows with an empty path are passed over.
        for (const auto& [id, row] : converter.GetTable().GetRows()) {
            if (!row.importXPath.empty())
                paths.push_back(row.importXPath);
        }
    }
    {
        ActiveXRioDocument document("transformer-relay.zf2");
        CXRioConverter converter;
        ASSERT_TRUE(converter.ExportFile(differentialFile.toStdString(), DefaultDistanceOptions(),
                                         DefaultDifferentialOptions()));
    }
    // The paths the import reads besides the table's.
    const std::string diff = "/XRio/RIO/DIFFERENTIAL/";
    for (const char* path : {"WINDING[1]/CONNECTION/Value", "WINDING[2]/CONNECTION/Value",
                             "WINDING[2]/CONNECTIONNUMBER/Value", "DIFFBIAS/TRIPCHAR/POINT[2]/X/Value",
                             "DIFFBIAS/TRIPCHAR/POINT[2]/Y/Value", "DIFFBIAS/TRIPCHAR/POINT[4]/X/Value",
                             "DIFFBIAS/TRIPCHAR/POINT[4]/Y/Value", "@BlockType"})
        paths.push_back(diff + path);
    paths.push_back("/XRio/RIO/DISTANCE/@BlockType");
    // Without a lower bound, an empty table would let the path loop pass having checked almost
    // nothing.
    ASSERT_GT(paths.size(), 100u);

    for (const QString& file : {distanceFile, differentialFile}) {
        QProcess lint;
        // Parses the file and prints nothing; an exit code of 0 means it is well-formed.
        lint.start("xmllint", {"--noout", file});
        // Also false when xmllint cannot be started, so the test needs that program installed.
        ASSERT_TRUE(lint.waitForFinished(30000));
        EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
    }
    for (const std::string& path : paths) {
        // Each path is tried on the device that has the block: those through DIFFERENTIAL on the
        // transformer file, the others on the distance file.
        const bool differential = path.find("/DIFFERENTIAL/") != std::string::npos;
        QProcess lint;
        lint.start("xmllint", {"--xpath", QString::fromStdString(path), differential ? differentialFile : distanceFile});
        ASSERT_TRUE(lint.waitForFinished(30000));
        // xmllint reports an XPath that selects no node with an exit code other than 0, so a
        // mistyped path fails here.
        EXPECT_EQ(lint.exitCode(), 0) << path;
    }
}

TEST(XRioExport, AFailedExportLeavesTheOldFileWhole)
{
    const TempFolder folder;
    const QString target = folder.File("settings.xrio");
    const std::string old = "<XRio>older settings</XRio>\n";
    {
        // The inner scope closes the file and flushes its text before the export touches the same
        // path.
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(old.data(), static_cast<qint64>(old.size()));
    }
    ActiveXRioDocument document("distance-relay.zf2");
    CXRioConverter converter;

    // The disk takes only the first bytes of the new document.
    {
        rlimit saved{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // By default, exceeding the file size limit ends the process with SIGXFSZ. With the signal
        // ignored, the write returns an error instead, which the export can report.
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        // Copying the saved limits keeps the hard limit and lowers only the soft one, which a
        // process without special rights may raise again.
        rlimit small = saved;
        small.rlim_cur = 4096;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        // The result is kept and checked after the limit is restored, because the limit holds for
        // the whole process and would also affect test output going to a file.
        const bool written = converter.ExportFile(target.toStdString(), DefaultDistanceOptions(),
                                                  DefaultDifferentialOptions());
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
        EXPECT_FALSE(written);
    }
    EXPECT_EQ(ReadFileText(target), old);
    // The target has to be the only file left: a partly written temporary file beside it would
    // show up here.
    EXPECT_EQ(QDir(folder.Path()).entryList(QDir::Files), QStringList{"settings.xrio"});

    // A folder that does not exist.
    EXPECT_FALSE(converter.ExportFile(folder.File("missing/settings.xrio").toStdString(), DefaultDistanceOptions(),
                                      DefaultDifferentialOptions()));

    // A read-only folder stops everyone but the superuser.
    if (geteuid() != 0) {
        // Without write permission on the folder, no file can be created or renamed in it, even
        // though the target itself could be opened.
        ASSERT_TRUE(QFile::setPermissions(folder.Path(), QFile::ReadOwner | QFile::ExeOwner));
        EXPECT_FALSE(converter.ExportFile(target.toStdString(), DefaultDistanceOptions(),
                                          DefaultDifferentialOptions()));
        // Gives the permission back, both for the successful export below and so that the folder's
        // contents can be removed.
        QFile::setPermissions(folder.Path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        EXPECT_EQ(ReadFileText(target), old);
    }

    // The same export with room to write replaces the file.
    ASSERT_TRUE(converter.ExportFile(target.toStdString(), DefaultDistanceOptions(), DefaultDifferentialOptions()));
    // The XML declaration is 38 characters long; finding it at the start shows that the old text
    // has been replaced.
    EXPECT_EQ(ReadFileText(target).substr(0, 38), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
}
