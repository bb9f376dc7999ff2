// Reading XRio files into the device: the round trip of an exported file, the derived values,
// the primary-value ratio, the selectors, clamped values and files that are refused.

#include "XRioExportSupport.h"

#include "TempFolder.h"

#include "common/Utf8.h"
#include "model/ParamGroup.h"
#include "model/Parameter.h"

#include <QFile>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <array>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Every parameter's elements by name.
using Snapshot = std::map<std::string, std::vector<std::u16string>>;

// Copies the element texts of each parameter, so that a later Take can be compared with this one
// by ChangedNames. The copy does not follow the device: it has to be taken before the import under
// test.
Snapshot Take(const CDevice& device)
{
    Snapshot snapshot;
    for (const auto& group : device.Groups()) {
        for (const auto& item : group->Items()) {
            std::vector<std::u16string>& values = snapshot[item->GetName()];
            // An item that reports no elements still has its element 0 read, so it gets an entry
            // with one value.
            for (int i = 0; i < std::max(1, item->GetElementCount()); ++i)
                values.push_back(item->GetValue(i));
        }
    }
    return snapshot;
}

// Lists the parameters whose texts differ, in the map's alphabetical order. Both snapshots should
// come from the same device, because at() throws for a name that the earlier one lacks.
std::vector<std::string> ChangedNames(const Snapshot& before, const Snapshot& after)
{
    std::vector<std::string> names;
    for (const auto& [name, values] : after) {
        if (before.at(name) != values)
            names.push_back(name);
    }
    return names;
}

// Lists the parameters that carry the change mark, whatever their values. Sorting them puts the
// names in the order ChangedNames uses, so one expected list serves both.
std::vector<std::string> MarkedNames(const CDevice& device)
{
    std::vector<std::string> names;
    for (const auto& group : device.Groups()) {
        for (const auto& item : group->Items()) {
            if ((item->GetWriteAccess() & kWriteChanged) != 0)
                names.push_back(item->GetName());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Removes only the change mark, so that marks found after the next import come from that import.
void ClearMarks(CDevice& device)
{
    for (const auto& group : device.Groups()) {
        for (const auto& item : group->Items())
            item->ClearWriteFlags(kWriteChanged);
    }
}

// Gives a marker text for an unknown parameter, so a misspelt name fails a comparison instead of
// crashing.
std::string Value(const CDevice& device, const char* name, int element = 0)
{
    const CParameter* item = device.FindParam(name);
    return item == nullptr ? "<none>" : Utf16ToUtf8(item->GetValue(element));
}

// The assertion leaves only this function when the file cannot be opened; the caller goes on and
// its own checks then fail.
void WriteText(const QString& path, const std::string& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.data(), static_cast<qint64>(text.size()));
}

// Puts the value in without escaping it. The tests with entities rely on this to get "&x;" into
// the file as a reference.
std::string Param(const std::string& id, const std::string& value)
{
    return "<Parameter Id=\"" + id + "\"><Value>" + value + "</Value></Parameter>";
}

// A file as a test-set user may hand it back: GEN values, zone 1's R, and the RIO blocks given.
std::string CustomFile(const std::string& gen, const std::string& r, const std::string& rio = {})
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<XRio><CUSTOM><Block Id=\"GEN\">" + gen +
           "</Block><Block Id=\"ZM1\">" + Param("R", r) + "</Block></CUSTOM><RIO>" + rio + "</RIO></XRio>\n";
}

// The four nominal values that the impedance ratio needs; together they give 0.5.
const std::string kRatioGen = Param("GEN_VTP1", "20000") + Param("GEN_VTS1", "100") + Param("GEN_CTP1", "400") +
                              Param("GEN_CTS1", "1");

// Inserts the windings and points as they are given. An empty argument leaves them out but keeps
// the DIFFBIAS and TRIPCHAR elements.
std::string Differential(const std::string& windings, const std::string& points)
{
    return "<DIFFERENTIAL Type=\"RIOBlock\" BlockType=\"DIFFERENTIAL\">" + windings + "<DIFFBIAS><TRIPCHAR>" +
           points + "</TRIPCHAR></DIFFBIAS></DIFFERENTIAL>";
}

// An empty argument leaves out the whole element, so the import meets a missing node and not an
// empty value.
std::string Winding(const std::string& connection, const std::string& number)
{
    std::string text = "<WINDING>";
    if (!connection.empty())
        text += "<CONNECTION><Value>" + connection + "</Value></CONNECTION>";
    if (!number.empty())
        text += "<CONNECTIONNUMBER><Value>" + number + "</Value></CONNECTIONNUMBER>";
    return text + "</WINDING>";
}

// Unlike Winding, it keeps the element for an empty argument: the point is still counted, but its
// X or Y has no number.
std::string Point(const std::string& x, const std::string& y)
{
    return "<POINT><X><Value>" + x + "</Value></X><Y><Value>" + y + "</Value></Y></POINT>";
}

// Imports `text` written into a file of a fresh folder.
bool ImportText(const std::string& text, double ioMin = 0.05, bool primary = false,
                std::vector<std::string>* clamped = nullptr)
{
    // The folder has to outlive the import, which reads the file from it.
    const TempFolder folder;
    const QString path = folder.File("in.xrio");
    WriteText(path, text);
    CXRioConverter converter;
    // Imports into the active document, so callers check the result on the device they have
    // opened.
    const bool ok = converter.ImportFile(path.toStdString(), ioMin, primary);
    // The list belongs to the converter, which ends with this function, so it is copied out.
    if (clamped != nullptr)
        *clamped = converter.ClampedParams();
    return ok;
}

} // namespace

TEST(XRioImport, AnExportedFileComesBackWithOnlyTheReformattedValuesAndIsThenAFixedPoint)
{
    struct Case {
        const char* fixture;
        std::vector<std::string> changed;
    };
    const Case cases[] = {
        // The minimum current of the dialog replaces the relay's.
        {"distance-relay.zf2", {"Io_min_Z1e"}},
        // Numbers through a conversion or a computation come back with 2 decimals.
        {"transformer-relay.zf2", {"IDiff_Over1_PickUp", "IDiff_Over1_Slope1", "IDiff_Over1_Slope2", "Sgen"}},
    };
    InEveryLocale([&](const char* locale) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.fixture) + " " + locale);
            ActiveXRioDocument document(c.fixture);
            const TempFolder folder;
            const std::string path = folder.File("round.xrio").toStdString();
            // The first round may reformat values; the second exports what the first stored and
            // must then change nothing.
            for (int round = 1; round <= 2; ++round) {
                ClearMarks(document.Device());
                const Snapshot before = Take(document.Device());
                CXRioConverter converter;
                ASSERT_TRUE(converter.ExportFile(path, DefaultDistanceOptions(), DefaultDifferentialOptions()));
                // The minimum current given here is 0.1 while the fixture holds 0.05, which is why
                // Io_min_Z1e changes in round 1. In round 2 it already has the new value.
                ASSERT_TRUE(converter.ImportFile(path, 0.1, false));
                const std::vector<std::string> expected = round == 1 ? c.changed : std::vector<std::string>{};
                EXPECT_EQ(ChangedNames(before, Take(document.Device())), expected) << "round " << round;
                // Values and marks have to agree: a parameter written again with the same text
                // must not be marked as changed.
                EXPECT_EQ(MarkedNames(document.Device()), expected) << "round " << round;
                EXPECT_TRUE(converter.ClampedParams().empty());
            }
        }
    });
}

TEST(XRioImport, PrimaryValuesAreDividedByTheImpedanceRatioIntoTheSelectedSettingGroup)
{
    struct Case {
        bool primary;
        const char* selector;  // SGrpAct_Z1
        const char* element0;
        const char* element1;
    };
    // Ratio (1 * 20000) / (400 * 100) = 0.5; the fixture's Z1R holds 5.00 and 6.00.
    const Case cases[] = {
        {true, "1", "20.00", "6.00"},
        {true, "2", "5.00", "20.00"},
        {true, "3", "5.00", "6.00"},
        {false, "1", "10", "6.00"},
        {false, "2", "5.00", "10"},
    };
    // The selector picks the element that is written: "1" the first, "2" the second, and "3"
    // neither. As a primary value, 10 is divided by 0.5 and stored as 20.00; as a secondary value,
    // the file's text "10" is stored without added decimals.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.primary ? "primary " : "secondary ") + c.selector);
        ActiveXRioDocument document("distance-relay.zf2");
        // A temporary converter is enough, since the setting is stored in the active document,
        // where the converter inside ImportText finds it.
        CXRioConverter().SetParamValue("SGrpAct_Z1", c.selector, 0);
        EXPECT_TRUE(ImportText(CustomFile(kRatioGen, "10"), 0.05, c.primary));
        EXPECT_EQ(Value(document.Device(), "Z1R", 0), c.element0);
        EXPECT_EQ(Value(document.Device(), "Z1R", 1), c.element1);
        EXPECT_EQ(Value(document.Device(), "Z1R_Prim", 0), "2.50");  // never an import target
    }
}

TEST(XRioImport, WithoutAUsableRatioPrimaryValuesAreSkipped)
{
    // VTP1, VTS1, CTP1, CTS1; an empty text leaves the value out.
    using Gen = std::array<const char*, 4>;
    // Two sets lack a value and two hold a zero. A zero for CTP1 would make the ratio a division
    // by zero, and a zero for VTP1 would make the ratio itself zero, by which nothing can be
    // divided.
    for (const Gen& gen : {Gen{"20000", "100", "400", ""}, Gen{"20000", "100", "0", "1"},
                           Gen{"0", "100", "400", "1"}, Gen{"", "100", "400", "1"}}) {
        std::string text;
        const char* ids[] = {"GEN_VTP1", "GEN_VTS1", "GEN_CTP1", "GEN_CTS1"};
        for (int i = 0; i < 4; ++i) {
            // Compares the first character with the terminating zero, so an empty text adds no
            // parameter.
            if (*gen[i] != 0)
                text += Param(ids[i], gen[i]);
        }
        ActiveXRioDocument document("distance-relay.zf2");
        // The import still succeeds: a missing ratio costs only the impedances, not the whole
        // file.
        EXPECT_TRUE(ImportText(CustomFile(text, "10"), 0.05, true));
        // Element 1 is the one the fixture's selector points to, so an import despite the missing
        // ratio would show here.
        EXPECT_EQ(Value(document.Device(), "Z1R", 1), "6.00") << text;
    }
}

TEST(XRioImport, ZoneActivityTexts)
{
    // Only the exact text "false" switches the zone off; "False" and "0" switch it on like other
    // texts.
    for (const auto& [text, expected] : {std::pair{"true", "On"}, {"yes", "On"}, {"False", "On"}, {"0", "On"},
                                         {"false", "Off"}}) {
        ActiveXRioDocument document("distance-relay.zf2");
        // Starts from a value that is neither On nor Off, so both expected results prove that the
        // import wrote something.
        CXRioConverter().SetParamValue("Enable_Z1", "Blocked", 0);
        const std::string rio = "<DISTANCE BlockType=\"DISTANCE\"><PROTECTIONDEVICE><ZONES><ZONE Id=\"ZONE1\">"
                                "<ACTIVE><Value>" + std::string(text) + "</Value></ACTIVE></ZONE></ZONES>"
                                "</PROTECTIONDEVICE></DISTANCE>";
        EXPECT_TRUE(ImportText(CustomFile({}, {}, rio)));
        EXPECT_EQ(Value(document.Device(), "Enable_Z1"), expected) << text;
    }
}

TEST(XRioImport, VectorGroupOnlyFromAllThreeTexts)
{
    struct Case {
        std::string windings;
        const char* expected;
    };
    // Needed are the connections of both windings and the clock number of winding 2: "Y", "d" and
    // "5" give Yd5. Dy11 is the fixture's own group, so it stands for a file whose texts were not
    // enough.
    const Case cases[] = {
        {Winding("Y", "0") + Winding("d", "5"), "Yd5"},
        {Winding("Y", "") + Winding("d", "5"), "Yd5"},  // winding 1's clock number is not read
        {Winding("", "0") + Winding("d", "5"), "Dy11"},
        {Winding("Y", "0") + Winding("", "5"), "Dy11"},
        {Winding("Y", "0") + Winding("d", ""), "Dy11"},
        {{}, "Dy11"},
    };
    for (const Case& c : cases) {
        ActiveXRioDocument document("transformer-relay.zf2");
        EXPECT_TRUE(ImportText(CustomFile({}, {}, Differential(c.windings, {}))));
        EXPECT_EQ(Value(document.Device(), "UnitTrafoConnGrp"), c.expected) << c.windings;
    }
}

TEST(XRioImport, SlopesOnlyFromTwoPointsAtDifferentX)
{
    struct Case {
        std::string points;
        const char* slope1;  // the fixture holds 30 and 60
        const char* slope2;
    };
    // Slope 1 runs from point 2 to point 3, (0.6 − 0.2) / (1.5 − 0.5) = 40 %, and slope 2 from
    // point 3 to point 4, (1.5 − 0.6) / (3 − 1.5) = 60 %. With point 3 at X = 0.5, slope 1 has no
    // width and stays, while slope 2 becomes 0.9 / 2.5 = 36 %. Two decimals mark a slope that was
    // written: "60.00" was computed, "60" is the fixture's text.
    const Case cases[] = {
        {Point("0", "0.2") + Point("0.5", "0.2") + Point("1.5", "0.6") + Point("3", "1.5"), "40.00", "60.00"},
        {Point("0", "0.2") + Point("0.5", "0.2") + Point("0.5", "0.6") + Point("3", "1.5"), "30", "36.00"},
        {Point("0", "0.2") + Point("0.5", "0.2") + Point("1.5", "0.6"), "40.00", "60"},
        {Point("0", "0.2") + Point("0.5", "0.2") + Point("", "0.6") + Point("3", "1.5"), "30", "60"},
        {Point("0", "0.2") + Point("0.5", "0.2") + Point("1.5", "0.6") + Point("1.5", "0.6"), "40.00", "60"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        ActiveXRioDocument document("transformer-relay.zf2");
        EXPECT_TRUE(ImportText(CustomFile({}, {}, Differential({}, c.points))));
        EXPECT_EQ(Value(document.Device(), "IDiff_Over1_Slope1"), c.slope1);
        EXPECT_EQ(Value(document.Device(), "IDiff_Over1_Slope2"), c.slope2);
    }
}

TEST(XRioImport, MinimumCurrentsByTheirSelectorOnlyWithADistanceBlock)
{
    struct Case {
        const char* selector;  // SGrpAct_Z1e
        bool distanceBlock;
        const char* element0;  // the fixture holds 0.05 twice
        const char* element1;
    };
    // The selector chooses the element as it does for the zone resistance, and "3" fits neither.
    // The last case has a valid selector but no DISTANCE block, so the dialog's current is not
    // applied.
    const Case cases[] = {
        {"1", true, "0.10", "0.05"},
        {"2", true, "0.05", "0.10"},
        {"3", true, "0.05", "0.05"},
        {"2", false, "0.05", "0.05"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.selector) + (c.distanceBlock ? " with" : " without"));
        ActiveXRioDocument document("distance-relay.zf2");
        CXRioConverter().SetParamValue("SGrpAct_Z1e", c.selector, 0);
        // An empty DISTANCE element with its BlockType is enough; no zones are needed for the
        // minimum current.
        const std::string rio = c.distanceBlock ? "<DISTANCE BlockType=\"DISTANCE\"/>" : "";
        EXPECT_TRUE(ImportText(CustomFile({}, {}, rio), 0.1));
        EXPECT_EQ(Value(document.Device(), "Io_min_Z1e", 0), c.element0);
        EXPECT_EQ(Value(document.Device(), "Io_min_Z1e", 1), c.element1);
    }
}

TEST(XRioImport, ValuesOutsideTheRangeAreStoredAtTheLimitAndNamed)
{
    ActiveXRioDocument document("distance-relay.zf2");
    std::vector<std::string> clamped;
    // The first value is above its upper limit and the second within its range, so the list of
    // clamped names has to tell them apart.
    const std::string gen = Param("GEN_VTP1", "900000") + Param("GEN_CTS1", "2");
    // The resistance of 500 is given as a secondary value, so no ratio changes it before it meets
    // the limit of 250.
    EXPECT_TRUE(ImportText(CustomFile(gen, "500"), 0.05, false, &clamped));
    EXPECT_EQ(Value(document.Device(), "Z1R", 1), "250");
    EXPECT_EQ(Value(document.Device(), "VTprimary"), "450000");
    EXPECT_EQ(Value(document.Device(), "CTsecondary"), "2");
    // Holds the device's parameter names, not the Ids of the file. CTsecondary is missing because
    // its value was stored as given.
    EXPECT_EQ(clamped, (std::vector<std::string>{"VTprimary", "Z1R"}));
}

TEST(XRioImport, HostileOrBrokenFilesAreRefusedAndNothingIsFetched)
{
    // A local listener stands for any host a file might name: nobody may connect to it.
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    // The port stays zero, which lets the system choose a free one. getsockname below reads back
    // which one it was.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    // Once the socket listens, the system completes connections by itself, so an attempt would be
    // noticed without a call to accept.
    ASSERT_EQ(listen(listener, 4), 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/x";

    const TempFolder folder;
    const QString secret = folder.File("secret.txt");
    // A readable number: if the external entity were resolved, it would arrive as zone 1's
    // resistance and show up as a changed value.
    WriteText(secret, "450");
    std::string deep;
    // Opens 5000 nested elements and closes none, so the text is both very deep and not
    // well-formed.
    for (int i = 0; i < 5000; ++i)
        deep += "<a>";
    // Each entity repeats the one before ten times. Starting from 10 characters in a, the
    // reference to h would expand to 100 million.
    const std::string bomb =
        "<!DOCTYPE XRio [<!ENTITY a \"1234567890\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
        "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"><!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">"
        "<!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\"><!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">]>";
    // CustomFile begins with a declaration of 38 characters and a line break; substr(39) removes
    // them so that the DOCTYPE can be placed ahead of the XRio element.
    const std::string cases[] = {
        CustomFile(kRatioGen, "10").substr(0, 120),  // cut off: not well-formed
        "<?xml version=\"1.0\"?><!DOCTYPE XRio [<!ENTITY x SYSTEM \"file://" + secret.toStdString() +
            "\">]>" + CustomFile({}, "&x;").substr(39),
        "<?xml version=\"1.0\"?><!DOCTYPE XRio [<!ENTITY x SYSTEM \"" + url + "\">]>" +
            CustomFile({}, "&x;").substr(39),
        "<?xml version=\"1.0\"?>" + bomb + CustomFile({}, "&h;").substr(39),
        "<XRio>" + deep,
        "",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text.substr(0, 160));
        ActiveXRioDocument document("distance-relay.zf2");
        const Snapshot before = Take(document.Device());
        EXPECT_FALSE(ImportText(text));
        // Refusing a file has to leave the device untouched: values read before the error must not
        // have been stored.
        EXPECT_EQ(ChangedNames(before, Take(document.Device())), std::vector<std::string>{});
    }
    {
        ActiveXRioDocument document("distance-relay.zf2");
        CXRioConverter converter;
        EXPECT_FALSE(converter.ImportFile(folder.File("missing.xrio").toStdString(), 0.05, false));
        // An external DTD without entities is not loaded; the file is read.
        EXPECT_TRUE(ImportText("<?xml version=\"1.0\"?><!DOCTYPE XRio SYSTEM \"" + url + "\">" +
                               CustomFile({}, "7").substr(39)));
        EXPECT_EQ(Value(document.Device(), "Z1R", 1), "7");
    }
    // With a timeout of 0, poll returns at once; a result of 0 means that no connection is waiting
    // on the listener after the imports above.
    pollfd waiting{listener, POLLIN, 0};
    EXPECT_EQ(poll(&waiting, 1, 0), 0) << "a file made a connection";
    close(listener);
}
