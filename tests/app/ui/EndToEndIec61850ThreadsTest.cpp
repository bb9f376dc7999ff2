// The IEC 61850 road through the main window against the simulated line relay with station bus
// items, with the real worker: connect by the menu; Get CID/IID File with its options dialog, the
// subscription the relay holds merged in; Configure with SCD/CID/IID file from the public station
// file (the Open and "Select IED" dialogs answered), refused while the file has no IED of ours and
// applied once its second IED is ours: the changed items written, the relay's subscription
// removed; the CID again, now the configured relay's; disconnected, Create ICD File from the
// relay's template. Every file written passes the schema of the edition it names. Then the same
// road with seeded faults on the line.

#include "FileRoadFixture.h"
#include "SclSchemaSupport.h"

#include "iec61850/SclConfigurator.h"
#include "iec61850/ui/SclConfiguratorDialogs.h"
#include "iec61850/ui/SclOptionsDlg.h"
#include "iec61850/ui/SelectIedDlg.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <zlib.h>

#include <cstdio>
#include <map>
#include <memory>

namespace {

// The station bus items the configurator sets from the IED's address: what a relay holds out of
// the box, and what the public station file gives its second IED.
struct AddressItem {
    const char* name;
    const char* fresh;
    const char* configured;
};
const AddressItem kAddressItems[] = {
    {"I61850_IEDName", "ZOLT", "IED2"},
    {"Ip", "192.168.0.10", "192.168.0.112"},
    {"NMask", "255.255.0.0", "255.255.255.0"},
    {"GW", "192.168.0.1", "192.168.210.1"},
    {"I61850_AP_ID", "1.1.1.999", "1.3.9999.23"},
    {"I61850_AE_Qualifier", "12", "23"},
    {"I61850_P_Selector", "00000002", "00000001"},
    {"I61850_S_Selector", "0002", "0001"},
    {"I61850_T_Selector", "0002", "0001"},
};

// The subscription a relay holds from an earlier configuration: inputs NI1 and ANI1 from PEER.
constexpr const char* kEarlierSubscription =
    "<SCL><IED><AccessPoint><Server><LDevice><LN0><Inputs>"
    "<ExtRef iedName=\"PEER\" ldInst=\"LD0\" prefix=\"\" lnClass=\"XCBR\" lnInst=\"1\" doName=\"Pos\" daName=\"stVal\" "
    "intAddr=\"NI1:01-0C-CD-01-00-02:0002:1:1\"/>"
    "<ExtRef iedName=\"PEER\" ldInst=\"LD0\" lnClass=\"MMXU\" lnInst=\"2\" doName=\"TotW\" intAddr=\"ANI1\"/>"
    "</Inputs></LN0></LDevice></Server></AccessPoint></IED></SCL>";

// Acts on the modal window of class `Window` when one shows while this object lives: a
// command whose dialog never comes (it stopped before it, on a lost line) leaves none waiting for
// a later one.
template <class Window>
class DialogAnswer {
public:
    explicit DialogAnswer(std::function<void(Window&)> act) : m_act(std::move(act))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto* window = dynamic_cast<Window*>(QApplication::activeModalWidget()); window != nullptr) {
                m_timer.stop();
                m_act(*window);
            }
        });
        m_timer.start(5);
    }

private:
    std::function<void(Window&)> m_act;
    QTimer m_timer;
};

class EndToEndIec61850Threads : public FileRoadTest {
protected:
    void SetUp() override
    {
        FileRoadTest::SetUp();
        REQUIRE_SHARED_TESTDATA("scl-openscd");
        REQUIRE_SHARED_TESTDATA("scl-xsd");
        // The program's own dialogs, as main() installs them.
        features.iec61850.SetSclOptionsChooser(&CSclOptionsDlg::Choose);
        features.iec61850.SetSclConfiguratorDialogs(&InstallSclConfiguratorDialogs);
        // The relay's template in the program's ICD folder, for every edition the options name.
        m_programFolder = platform::CProgramFiles::ProgramFolder();
        platform::CProgramFiles::SetProgramFolder(temp.File("program"));
        QDir().mkpath(temp.File("program/ICD"));
        for (const char* name : {"MICDV6.3.0.gz", "MICDED2V6.3.0.gz", "MICDED2Amd1V6.3.0.gz"})
            WriteGzipFile(temp.File("program/ICD/") + name, TemplateText());
        // The public station file, and the same file once its second IED is ours.
        m_publicScd = SharedTestDataPath("scl-openscd/valid2007B4.scd");
        std::string station = ReadFile(m_publicScd);
        const std::string theirs = "name=\"IED2\" type=\"DummyIED\" manufacturer=\"DummyManufactorer\"";
        size_t at = station.find(theirs);
        ASSERT_NE(at, std::string::npos);
        station.replace(at, theirs.size(), "name=\"IED2\" type=\"DummyIED\" manufacturer=\"ZOLT Ltd.\"");
        // Its inputs bound to the relay's first two binary rows, as a tool binds them from our ICD.
        for (const auto& [daName, row] : {std::pair{"stVal", "NI1"}, std::pair{"q", "NI2"}}) {
            const std::string input = std::string("doName=\"Pos\" daName=\"") + daName + "\"/>";
            const size_t ref = station.find("<ExtRef iedName=\"IED1\" ldInst=\"Disconnectors\"", at);
            const size_t end = station.find(input, ref);
            ASSERT_NE(end, std::string::npos);
            station.insert(end + input.size() - 2, std::string(" intAddr=\"") + row + "\"");
            at = end;
        }
        m_ourScd = temp.File("station-ours.scd");
        QFile out(m_ourScd);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(station.data(), static_cast<qint64>(station.size()));
    }
    void TearDown() override
    {
        platform::CProgramFiles::SetProgramFolder(m_programFolder);
        FileRoadTest::TearDown();
    }

    static std::string TemplateText() { return ReadFile(TestDataPath("iec61850/template.icd")); }
    static void WriteGzipFile(const QString& path, const std::string& text)
    {
        gzFile file = gzopen(QFile::encodeName(path).constData(), "wb");
        ASSERT_NE(file, nullptr);
        gzwrite(file, text.data(), static_cast<unsigned>(text.size()));
        gzclose(file);
    }

    // The line relay with the station bus items in a group of their own and its master file.
    void StartSclRelay(const std::function<void(sim::CSimDevice&)>& more = {})
    {
        StartRelay("distance-feeder.json", {}, [more](sim::CSimDevice& d) {
            d.descriptionFiles["ICDMasterFile"] = TemplateText();
            d.descriptionFiles["ExtRefIID"] = kEarlierSubscription;
            sim::CSimGroup bus;
            bus.name = "Iec61850";
            bus.title = "IEC 61850";
            bus.type = 34;
            for (const AddressItem& a : kAddressItems) {
                sim::CSimItem item;
                item.name = a.name;
                item.description = std::string("Station bus ") + a.name;
                item.access = "R CoW";
                item.range = "STRING";
                item.length = 24;
                item.values = {a.fresh};
                d.AddItem(item);
                bus.entries.push_back(a.name);
            }
            // Two binary and three analogue GOOSE subscription rows, all in use.
            const auto column = [&](const std::string& name, const char* range, size_t rows, const char* value) {
                sim::CSimItem item;
                item.name = name;
                item.description = "Subscription " + name;
                item.access = "R CoW";
                item.range = range;
                item.length = static_cast<int>(rows);
                item.values = std::vector<std::string>(rows, value);
                d.AddItem(item);
                bus.entries.push_back(name);
            };
            for (const auto& [family, rows] : {std::pair<std::string, size_t>{"GOOSE_SUB_", 2}, {"GOOSE_ASUB_", 3}}) {
                column(family + "APPID_COL", "HEX 4", rows, "0001");
                column(family + "CREV_COL", "RANGE 0 1000000", rows, "1");
                column(family + "IDX_COL", "RANGE 0 1000", rows, "1");
                if (family == "GOOSE_SUB_")
                    column(family + "BITIDX_COL", "RANGE 0 31", rows, "0");
                column(family + "GOIDCHK_COL", "ENUM No Yes", rows, "No");
                column(family + "GCBREFCHK_COL", "ENUM No Yes", rows, "No");
                column(family + "IU_COL", "ENUM No Yes", rows, "Yes");
            }
            column("GOOSE_SUB_AddrMAC", "STRING", 1, "01-0C-CD-01-00-02");
            column("GOOSE_SUB_Enable", "ENUM Off On", 1, "On");
            d.groups.push_back(bus);
            if (more)
                more(d);
        });
    }

    // Configure with SCD/CID/IID file by the menu: the Open dialog answered with `path`, then
    // "Select IED" with its first IED when the file offers one. False when it was not offered.
    bool ConfigureByMenu(const QString& path)
    {
        DialogAnswer<QFileDialog> open([path](QFileDialog& dlg) {
            dlg.selectFile(path);
            static_cast<QDialog&>(dlg).accept();  // QFileDialog's own accept takes the chosen file
        });
        DialogAnswer<CSelectIedDlg> ied([](CSelectIedDlg& dlg) {
            dlg.List()->setCurrentRow(0);
            dlg.Button(CSelectIedDlg::kOkId)->click();
        });
        return Trigger(FrameCmd::kConfigureScl);
    }
    // The command by the menu with the "SCL Generation Options" dialog's OK and the file chooser's `path`.
    bool TriggerWithOptions(uint32_t command, const QString& path)
    {
        chooser.answers = {path};
        DialogAnswer<CSclOptionsDlg> ok([](CSclOptionsDlg& dlg) { dlg.Button(CSclOptionsDlg::kOkId)->click(); });
        return Trigger(command);
    }

    bool RelayHoldsConfiguration() const
    {
        for (const AddressItem& a : kAddressItems) {
            if (!RelayHas(a.name, a.configured))
                return false;
        }
        return true;
    }
    // Some station bus item waits to be written.
    bool AnyChanged()
    {
        CParamGroup* group = document.Device().FindGroup("Iec61850");
        if (group == nullptr)
            return false;
        const CParamGroup::PageLock page = WaitForPage(*group);
        for (const AddressItem& a : kAddressItems) {
            const CParameter* item = group->FindParam(a.name);
            if (item != nullptr && (item->GetWriteAccess() & kWriteChanged) != 0)
                return true;
        }
        return false;
    }
    // The schema errors of a written file that its source did not have; "no file" when none was written.
    std::vector<std::string> SchemaFaults(const QString& path)
    {
        if (!QFile::exists(path))
            return {"no file"};
        const std::string written = ReadFile(path);
        const std::string edition = SchemaEditionOf(written);
        return NewErrors(schemas.Errors(edition, WithAddressTypes(written)),
                         schemas.Errors(edition, WithAddressTypes(TemplateText())));
    }

    // Get CID/IID File with the options dialog's OK, saved as `name`; what went wrong, empty when
    // the file was written.
    std::string GetCid(const char* name)
    {
        if (!frame.IsConnected())
            return "not connected";
        const QString path = temp.File(name);
        if (!TriggerWithOptions(FrameCmd::kGetCidIid, path))
            return "not offered";
        WaitFor(5000 * kSlowdown, [&] { return QFile::exists(path) || !ShownErrors().empty(); });
        // The window stays until the user closes it.
        if (frame.Progress().IsCreated() &&
            frame.Progress().State()->WindowState().buttonEnabled[CProgressLogState::kCloseButton])
            frame.Progress().State()->PressClose();
        return QFile::exists(path) ? std::string() : "no file";
    }

    // The road; the first step that fails ends it.
    FileRoadOutcome RunRoad()
    {
        if (!ConnectByMenu())
            return Stopped("connect");
        if (!WaitForModelRead())
            return Stopped("read the model");

        // The relay's master file as a CID, with the subscription it holds from before.
        if (std::string why = GetCid("before.cid"); !why.empty())
            return Stopped("CID before, " + why);
        const std::string before = ReadFile(temp.File("before.cid"));
        if (before.find("<ExtRef iedName=\"PEER\"") == std::string::npos)
            return Stopped("CID before has the relay's inputs");

        // The public file as published: no IED of ours, and nothing is changed.
        if (!ConfigureByMenu(m_publicScd))
            return Stopped("configure offered");
        const std::vector<FakeHost::Message> messages = host.Messages();
        if (messages.size() <= messagesBefore || messages.back().text != CSclConfigurator::kNoCompatibleDevices)
            return Stopped("public file refused");
        ++messagesBefore;  // the refusal was this step's answer, not a failure
        if (AnyChanged() || !SetCommands().empty())
            return Stopped("refused file changed nothing");

        // Its second IED ours: the address items set and written, its subscription to the first
        // IED's switch sent to the relay in place of the earlier one.
        relay->Transcript().Clear();
        if (!ConfigureByMenu(m_ourScd))
            return Stopped("configure offered again");
        WaitFor(15000 * kSlowdown, [this] {
            return (RelayHoldsConfiguration() && !AnyChanged()) || !frame.IsConnected() || !ShownErrors().empty();
        });
        if (!RelayHoldsConfiguration() || AnyChanged())
            return Stopped("configured items written");
        if (!relay->WithDevice([](sim::CSimDevice& d) { return d.scl.extRefFile.has_value(); }))
            return Stopped("subscription file sent");

        // The CID again: the relay's new name and the subscription it now keeps.
        if (std::string why = GetCid("relay.cid"); !why.empty())
            return Stopped("CID after, " + why);
        const std::string cid = ReadFile(temp.File("relay.cid"));
        if (cid.find("<IED name=\"IED2\"") == std::string::npos)
            return Stopped("CID after names the configured relay");
        if (cid.find("<ExtRef iedName=\"IED1\"") == std::string::npos || cid.find("iedName=\"PEER\"") != std::string::npos)
            return Stopped("CID after has the relay's new inputs");

        // Offline: the ICD file from the relay's template and the document's model.
        if (!Trigger(FrameCmd::kDisconnect))
            return Stopped("disconnect offered");
        WaitFor(5000 * kSlowdown, [this] { return !frame.IsConnected(); });
        if (frame.IsConnected() || !TriggerWithOptions(FrameCmd::kCreateIcd, temp.File("offline.icd")))
            return Stopped("create ICD offered offline");
        if (!QFile::exists(temp.File("offline.icd")))
            return Stopped("ICD written");
        return {.completed = true, .step = {}, .shown = {}};
    }

    // Every file written passes its edition's schema; the ICD is the document's model.
    void ExpectWrittenFilesValid()
    {
        for (const char* name : {"before.cid", "relay.cid", "offline.icd"}) {
            const QString path = temp.File(name);
            if (QFile::exists(path)) {
                EXPECT_EQ(SchemaFaults(path), std::vector<std::string>{}) << name;
            }
        }
    }

    SclSchemaSet schemas;
    QString m_programFolder;
    QString m_publicScd;
    QString m_ourScd;
};

TEST_F(EndToEndIec61850Threads, ConfigureFromTheStationFileThenCidAndOfflineIcd)
{
    StartSclRelay();
    QElapsedTimer clock;
    clock.start();
    const FileRoadOutcome outcome = RunRoad();
    std::printf("[ road     ] iec61850: %s in %lld ms\n",
                outcome.completed ? "completed" : ("stopped at " + outcome.step).c_str(),
                static_cast<long long>(clock.elapsed()));
    ASSERT_TRUE(outcome.completed) << outcome.step << ": " << outcome.shown << "\n" << Log();
    EXPECT_EQ(ShownErrors(), "");
    EXPECT_EQ(SchemaFaults(temp.File("before.cid")), std::vector<std::string>{});
    EXPECT_EQ(SchemaFaults(temp.File("relay.cid")), std::vector<std::string>{});
    EXPECT_EQ(SchemaFaults(temp.File("offline.icd")), std::vector<std::string>{});
    // The configured IED name is the name both files give the relay.
    for (const char* name : {"relay.cid", "offline.icd"})
        EXPECT_NE(ReadFile(temp.File(name)).find("<IED name=\"IED2\""), std::string::npos) << name;
}

// The road with the line's seeded faults: garbled and dropped bytes in 1 % of the answers, late
// answers and one cut connection; the relay ends its answers with the checksum prompt.
class EndToEndIec61850FaultsThreads : public EndToEndIec61850Threads {
protected:
    static constexpr uint32_t kRunBoundMs = 40000;

    void RunSeeds(uint32_t first, uint32_t last)
    {
        const platform::ScopedClockSpeed fast(4.0);
        FaultTally tally;
        for (uint32_t seed = first; seed <= last; ++seed) {
            SCOPED_TRACE("seed " + std::to_string(seed));
            ASSERT_NO_FATAL_FAILURE(StartNextRun());
            for (const char* name : {"before.cid", "relay.cid", "offline.icd"})
                QFile::remove(temp.File(name));
            StartSclRelay([](sim::CSimDevice& d) { d.prompt = sim::PromptChecksum::Sum; });
            // The cut somewhere in the road, or past its end for some seeds.
            SeedLineFaults(seed, static_cast<int>(20 + seed * 53 % 300));
            QElapsedTimer clock;
            clock.start();
            const FileRoadOutcome outcome = RunRoad();
            tally.Count("iec61850", seed, outcome, clock.elapsed(), kRunBoundMs * kSlowdown);
            // Nothing shown as written that the relay does not hold; a file written is a valid one.
            EXPECT_EQ(WrongValues(), std::vector<std::string>{});
            ExpectWrittenFilesValid();
            if (frame.IsConnected())
                frame.DisconnectDevice();
        }
        tally.Print(first, last);
    }
};

// Two halves, each well inside a test's time limit.
TEST_F(EndToEndIec61850FaultsThreads, SeededFaultsSeeds1To4)
{
    RunSeeds(1, 4);
}

TEST_F(EndToEndIec61850FaultsThreads, SeededFaultsSeeds5To8)
{
    RunSeeds(5, 8);
}

} // namespace
