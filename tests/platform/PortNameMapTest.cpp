/*
 * Checks the two-way mapping between COM numbers and device paths, then the scan that lists the
 * ports present. Fixed offsets per device family come first, then overrides, which are loaded from
 * a profile or set directly and take precedence in both directions. The scan tests build a small
 * sys and dev tree in a temporary folder and pass it as the root, so the machine's own ports do
 * not affect the expected numbers.
 */
#include "platform/PortNameMap.h"
#include "platform/Profile.h"

#include "TempFolder.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <unistd.h>

using namespace platform;

TEST(PortNameMap, ComNamesAndDevicePaths)
{
    CPortNameMap map;
    struct Case {
        const char* com;
        const char* path;
    } const cases[] = {
        {"COM1", "/dev/ttyS0"},      {"COM4", "/dev/ttyS3"},      {"com12", "/dev/ttyS11"},
        {"COM101", "/dev/ttyUSB0"},  {"COM105", "/dev/ttyUSB4"},  {"COM201", "/dev/ttyACM0"},
        {"COM301", "/dev/ttyAMA0"},  {"COM400", "/dev/ttyAMA99"}, {"COM1023", ""},
        {"COM0", ""},                {"COM", ""},                 {"COM1024", ""},
        {"COM3x", ""},               {"Network", ""},             {"LPT1", ""},
    };
    // An empty path stands for a name that maps to no device. The families start at 1, 101, 201
    // and 301, so COM105 is ttyUSB4 (105 - 101).
    for (const Case& c : cases) {
        EXPECT_EQ(map.DevicePath(c.com), c.path) << c.com;
        if (*c.path != '\0') {
            EXPECT_EQ(map.ComNumber(c.path), ComNumberOf(c.com)) << c.path;
        }
    }
    // By offset this would be 101 + 100 = 201, which already belongs to ttyACM0, so the reverse
    // lookup must give 0.
    EXPECT_EQ(map.ComNumber("/dev/ttyUSB100"), 0);
    EXPECT_EQ(map.ComNumber("/dev/pts/3"), 0);
    EXPECT_EQ(map.ComNumber("ttyS0"), 0);
}

TEST(PortNameMap, OverridesFromTheProfileNameAnyDevice)
{
    TempFolder tmp;
    auto profile = CProfile::FromFile(tmp.File("p.ini"));
    profile->WriteString("PortMap", "COM7", "/dev/pts/3");
    profile->WriteString("PortMap", "COM1", "/dev/ttyUSB2");
    profile->WriteString("PortMap", "Bogus", "/dev/null");
    CPortNameMap map;
    map.LoadOverrides(*profile);
    EXPECT_EQ(map.DevicePath("COM7"), "/dev/pts/3");
    EXPECT_EQ(map.DevicePath("COM1"), "/dev/ttyUSB2");
    EXPECT_EQ(map.ComNumber("/dev/pts/3"), 7);
    EXPECT_EQ(map.ComNumber("/dev/ttyUSB2"), 1);  // the override wins over the fixed offset
    EXPECT_EQ(map.DevicePath("COM2"), "/dev/ttyS1");
    map.ClearOverrides();
    EXPECT_EQ(map.DevicePath("COM7"), "/dev/ttyS6");
}

namespace {

// Passing null for the type leaves that file out, as for the USB port below. The file is closed on
// return, so its content is on disk before the scan reads it.
void MakeTty(const QString& root, const QString& name, const char* type)
{
    const QString dir = root + "/sys/class/tty/" + name;
    QDir().mkpath(dir + "/device");
    if (type != nullptr) {
        QFile f(dir + "/type");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(type);
    }
}

} // namespace

TEST(PortNameMap, ScanFindsPortsWithHardwareBehindThem)
{
    TempFolder tmp;
    const QString root = tmp.Path();
    MakeTty(root, "ttyS0", "4\n");   // a real UART
    MakeTty(root, "ttyS1", "0\n");   // a placeholder the kernel always makes
    MakeTty(root, "ttyUSB0", nullptr);
    QDir().mkpath(root + "/sys/class/tty/tty0");  // a console, no device link
    QDir().mkpath(root + "/sys/class/tty/ttyACM3");  // no device link: gone
    QDir().mkpath(root + "/dev/serial/by-id");
    // The link's target, dev/ttyACM1 under the root, is never created: the port is found from the
    // link alone and gets 201 + 1 = 202.
    ASSERT_EQ(symlink("../../ttyACM1", (root + "/dev/serial/by-id/usb-Adapter_123-if00").toLocal8Bit().constData()), 0);

    CPortNameMap map;
    EXPECT_EQ(map.ScanPresentPorts(tmp.PathStd()), (std::vector<int>{1, 101, 202}));

    // An override that exists is present; one that does not hides what its number named.
    const QString fake = tmp.File("fake-port");
    // Opening for writing creates the file, and an empty regular file is enough for the override
    // to count as present.
    QFile(fake).open(QIODevice::WriteOnly);
    map.SetOverride(9, fake.toStdString());
    map.SetOverride(1, "/no/such/device");
    EXPECT_EQ(map.ScanPresentPorts(tmp.PathStd()), (std::vector<int>{9, 101, 202}));
}

// Neither sys nor dev exists under this root; missing directories must give an empty list.
TEST(PortNameMap, ScanOfAnEmptyTreeFindsNothing)
{
    TempFolder tmp;
    CPortNameMap map;
    EXPECT_TRUE(map.ScanPresentPorts(tmp.PathStd()).empty());
}
