// The device info file, the database text lines and the CPU flash mirror probe, without a line.
// CRC suffixes are CRC-16/MODBUS of the text before them, worked out by hand and delivered with
// their bytes exchanged ("123456789" gives 374B).

#include "../comm/PortTestSupport.h"

#include "loader/FirmwareLoader.h"

#include <QFile>

#include <string>
#include <vector>

namespace {

class DeviceInfoFile : public PortTest {
protected:
    void SetUp() override
    {
        PortTest::SetUp();
        dlg.Create();
    }

    // The ASSERT needs a void function and leaves only this one, so a failed write does not end
    // the calling test.
    static void Write(const QString& path, const QByteArray& text)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // A file that cannot be opened gives an empty array, the same as an empty file.
    static QByteArray Contents(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    std::vector<std::string> Log() const { return LogTexts(dlg); }

    CFirmwareLoader loader;
    CProgressLogDlg dlg;
};

TEST_F(DeviceInfoFile, NameCarriesTheSerialNumberOnlyAndNeedsAFolder)
{
    // The serial number is filled with zeros to eight digits.
    EXPECT_EQ(CFirmwareLoader::InfoFileName(5678), "ZOLT00005678.txt");
    // The order matters: the first call fails for want of a folder, the second has a folder but is
    // refused for the serial number 100, and only the third creates the file. The test never makes
    // "work" itself, so saving has to create it.
    EXPECT_EQ(loader.SaveDeviceInfoFile(5678, &dlg), 0);  // no work folder
    ASSERT_TRUE(loader.SetWorkFolder(temp.File("work")));
    EXPECT_EQ(loader.SaveDeviceInfoFile(100, &dlg), 0);
    ASSERT_EQ(loader.SaveDeviceInfoFile(5678, &dlg), 1);
    EXPECT_EQ(loader.InfoFilePath(), temp.File("work/ZOLT00005678.txt"));
    EXPECT_TRUE(QFile::exists(temp.File("work/ZOLT00005678.txt")));
}

TEST_F(DeviceInfoFile, SwitchesAreTakenOnlyAsOneAndWrittenBackAndEveryDisablingIsLogged)
{
    // The switch counts as set only when the whole value is "1" under the exact key: "11" begins
    // with 1 and "DEV_DisableCheckingX" begins with the key, yet both leave checking on.
    struct Case {
        QByteArray line;
        bool disabled;
    };
    const std::vector<Case> cases = {
        {"DEV_DisableChecking:0\r\n", false},
        {"DEV_DisableChecking:1\r\n", true},
        {"DEV_DisableChecking:11\r\n", false},
        {"DEV_DisableCheckingX:1\r\n", false},
    };
    ASSERT_TRUE(loader.SetWorkFolder(temp.File("work")));
    // The test writes its own file before a loader saves one, and QFile does not create missing
    // folders.
    ASSERT_TRUE(loader.CreateFolderPath());
    for (const Case& c : cases) {
        // Without clearing, the message from the row that disables checking would still be found
        // in the rows after it.
        dlg.ClearLog();
        Write(temp.File("work/ZOLT00000042.txt"), "DEV_SWWriteCount:17\r\nSET_DeviceType:ZOLT 812\r\n" + c.line);
        // A new loader for each row, so that a switch read from one file cannot carry over to the
        // next.
        CFirmwareLoader fresh;
        fresh.SetWorkFolder(temp.File("work"));
        // Saving with an existing file reads its values into the loader: the count 17, the device
        // type and the switch come from the text written above.
        ASSERT_EQ(fresh.SaveDeviceInfoFile(42, &dlg), 1);
        EXPECT_EQ(fresh.Identity().checkingDisabled, c.disabled) << c.line.constData();
        EXPECT_EQ(fresh.UpdateCount(), 17);
        EXPECT_EQ(fresh.Identity().deviceType, "ZOLT 812");
        const std::vector<std::string> log = Log();
        const bool logged = std::any_of(log.begin(), log.end(), [](const std::string& l) {
            return l.starts_with("DEVICE CHECKING DISABLED BY ") && l.ends_with("ZOLT00000042.txt");
        });
        EXPECT_EQ(logged, c.disabled) << c.line.constData();
        ASSERT_EQ(fresh.WriteDeviceInfoFile(&dlg), 1);
        // The switch is written back only when it was on; for the other rows the file must not
        // hold it with the value 1.
        EXPECT_EQ(Contents(temp.File("work/ZOLT00000042.txt")).contains("DEV_DisableChecking:1\r\n"), c.disabled);
    }
}

TEST_F(DeviceInfoFile, KeysAreWrittenInTheirOrderWithCrLf)
{
    ASSERT_TRUE(loader.SetWorkFolder(temp.File("work")));
    // The values are set before the save. No file exists yet for serial number 7, so they are
    // still there when the file is written.
    loader.Identity().firmwareMode = "255";
    loader.Identity().deviceType = "ZOLT 255";
    loader.SetUpdateCount(3);
    loader.SetStartingBitRate(38400);
    ASSERT_EQ(loader.SaveDeviceInfoFile(7, &dlg), 1);
    ASSERT_EQ(loader.WriteDeviceInfoFile(&dlg), 1);
    const QByteArray text = Contents(temp.File("work/ZOLT00000007.txt"));
    // Splitting at LF leaves the CR at the end of each piece, which the loop checks, and an empty
    // piece after the last line end, which it passes over.
    const QList<QByteArray> lines = text.split('\n');
    std::vector<std::string> keys;
    for (const QByteArray& line : lines) {
        if (!line.isEmpty()) {
            EXPECT_TRUE(line.endsWith('\r')) << line.constData();
            keys.push_back(line.left(line.indexOf(':')).toStdString());
        }
    }
    // The order is part of the format, so a new key must be added here at the place where it is
    // written. The switch DEV_DisableChecking is not in the list because it is off here.
    const std::vector<std::string> expected = {
        "DEV_BootCodeVer", "DEV_SWType", "DEV_SWDevice", "DEV_SWWriteCount", "DEV_ROMSize", "DEV_RAMSize",
        "DEV_CPUROMSize", "DEV_OriginalBitRate", "DEV_SWBitRate", "DEV_BootCodeBitRate", "SET_SWMode",
        "SET_DeviceType", "SET_DeviceName", "SET_mAOutput", "ZEF_PATH", "ZEF_SWType", "ZEF_SWDevice", "ZEF_SWSize"};
    EXPECT_EQ(keys, expected);
    EXPECT_TRUE(text.contains("SET_SWMode:255\r\nSET_DeviceType:ZOLT 255\r\n"));
    // The ROM size was never set in this test, and an unknown size is written as -1. The starting
    // bit rate comes out under DEV_OriginalBitRate.
    EXPECT_TRUE(text.contains("DEV_SWWriteCount:3\r\nDEV_ROMSize:-1\r\n"));
    EXPECT_TRUE(text.contains("DEV_OriginalBitRate:38400\r\n"));
}

TEST_F(DeviceInfoFile, AnEntryOf119CharactersIsRefusedAndWritingStopsThere)
{
    ASSERT_TRUE(loader.SetWorkFolder(temp.File("work")));
    ASSERT_EQ(loader.SaveDeviceInfoFile(9, &dlg), 1);
    // Key and value are counted together without the ':' between them: 1 + 117 = 118 is accepted,
    // 1 + 118 = 119 is not. An empty key is refused whatever the value.
    EXPECT_EQ(loader.WriteInfoLine("K", std::string(117, 'v')), 1);  // 118 together
    EXPECT_EQ(loader.WriteInfoLine("K", std::string(118, 'v')), 0);  // 119
    EXPECT_EQ(loader.WriteInfoLine("", "v"), 0);

    loader.Identity().deviceName = std::string(110, 'n');  // "SET_DeviceName" + 110 = 124
    // SET_mAOutput comes after SET_DeviceName in the file, so its absence shows that writing
    // stopped at the refused entry and did not just leave that one out.
    loader.Identity().mAOption = "Yes";
    EXPECT_EQ(loader.WriteDeviceInfoFile(&dlg), 0);
    const QByteArray text = Contents(temp.File("work/ZOLT00000009.txt"));
    EXPECT_TRUE(text.contains("SET_DeviceType:"));
    EXPECT_FALSE(text.contains("SET_DeviceName"));
    EXPECT_FALSE(text.contains("SET_mAOutput"));
    EXPECT_FALSE(Contains(Log(), "Saving new firmware info ..."));
}

TEST_F(DeviceInfoFile, AnUnusableWorkFolderFallsBackToTheUsersOwnFolderNeverTemp)
{
    // A plain file takes the place of the parent folder, so "blocker/work" cannot be created.
    // SetWorkFolder accepts the path all the same; the fallback happens when the file is saved.
    Write(temp.File("blocker"), "a file where a folder should be");
    ASSERT_TRUE(loader.SetWorkFolder(temp.File("blocker/work")));
    // TEMP points to a folder of the test, so a file put there by mistake would be found. The
    // variable belongs to the whole process and is removed again at the end for the tests that
    // follow.
    qputenv("TEMP", temp.File("tmp").toUtf8());
    ASSERT_EQ(loader.SaveDeviceInfoFile(5678, &dlg), 1);
    EXPECT_EQ(loader.InfoFilePath(), temp.File("user/ZOLT00005678.txt"));
    EXPECT_FALSE(QFile::exists(temp.File("tmp/ZOLT00005678.txt")));
    qunsetenv("TEMP");
}

TEST_F(DeviceInfoFile, ValuesAreFoundByWholeKeyWithinTheirCapacity)
{
    ASSERT_TRUE(loader.SetWorkFolder(temp.File("work")));
    ASSERT_TRUE(loader.CreateFolderPath());
    // Each line sets a trap: a longer key with the same beginning, a line of over 300 characters
    // before a second one with the same key, a value of 46 characters at the capacity limit, and a
    // line with no key.
    Write(temp.File("work/ZOLT00000001.txt"),
          "DEV_SWTypeX:no\r\nDEV_SWType:ABC\r\nSET_DeviceName:" + QByteArray(300, 'x') +
              "\r\nSET_DeviceName:second\r\nSET_mAOutput:" + QByteArray(46, 'y') + "\r\n:orphan\r\n");
    ASSERT_EQ(loader.SaveDeviceInfoFile(1, &dlg), 1);
    struct Case {
        const char* key;
        size_t capacity;
        int found;
        std::string value;
    };
    // A value is found when it is shorter than the capacity less 2. "ABC" fits 6, since 3 < 4, and
    // 46 characters fit 49, since 46 < 47, but not 48, since 46 is not below 46.
    const std::vector<Case> cases = {
        {"DEV_SWType", 20, 1, "ABC"},
        {"DEV_SWType", 5, 0, ""},             // capacity 5 or less
        {"DEV_SWType", 6, 1, "ABC"},          // 3 < 6 - 2
        {"SET_DeviceName", 48, 1, "second"},  // the over-long line is not read
        {"SET_mAOutput", 48, 0, ""},          // 46 is not shorter than 48 - 2
        {"SET_mAOutput", 49, 1, std::string(46, 'y')},
        {"", 48, 0, ""},
        {"DEV_Missing", 48, 0, ""},
    };
    for (const Case& c : cases) {
        std::string value;
        EXPECT_EQ(loader.ReadInfoValue(c.key, value, c.capacity), c.found) << c.key << " " << c.capacity;
        // On a failure only the result is checked; the content of `value` is left open.
        if (c.found != 0) {
            EXPECT_EQ(value, c.value) << c.key;
        }
    }
    // Saving has already read the file into the identity, by the same rules: the over-long device
    // name was passed over there too.
    EXPECT_EQ(loader.Identity().softwareType, "ABC");
    EXPECT_EQ(loader.Identity().deviceName, "second");
}

TEST(DatabaseTextLines, EachLineIsCheckedByItsKindAndCounted)
{
    // `lines` and `items` are the totals expected after the row, not its own share. A bad CRC
    // fails the line but still counts it, here from 2 to 3, while a blank in the wrong place or a
    // third token fails it without counting. An "s Io" line adds an item and "s Delay" does not.
    struct Case {
        const char* line;
        int valid;
        int lines;
        int items;
    };
    // Run in order: FORMAT opens free text until the next named line.
    const std::vector<Case> cases = {
        {"PACK 1", 1, 0, 0},
        {"PACK 0", 0, 0, 0},
        {"PACK 9999", 1, 0, 0},
        {"PACK 10000", 0, 0, 0},
        {"START", 1, 0, 0},
        {"LINES 12", 1, 0, 0},
        {"free text outside FORMAT", 0, 0, 0},
        {"FORMAT", 1, 0, 0},
        {"Feeder relay, station 4", 1, 0, 0},
        {"s Io[0]=5;D972", 1, 1, 1},
        {"after an s line", 0, 1, 1},
        {"s Delay=0.50;B1C5", 1, 2, 1},
        {"s Delay=0.50;B1C6", 0, 3, 1},        // bad CRC
        {"s Name=a b;B63F", 0, 3, 1},          // a blank in the value
        {"s Io[0]=5 ;F8B9", 0, 3, 1},          // a blank before the CRC: a third field
        {"w 8000 0102030405;45B7", 1, 4, 2},  // two tokens, the second of odd length
        {"w 8000 01020304;8588", 1, 5, 3},
        {"w 8000010;266E", 1, 6, 3},          // one token of even length
        {"w 80000102;A859", 0, 7, 3},         // one token of odd length
        {"w 8000 01 02;0000", 0, 7, 3},       // three tokens
        {"END", 1, 7, 3},
    };
    // One loader for the whole table, because it remembers between calls whether free text is
    // allowed. The same words could pass after FORMAT and fail once an s line has come.
    CFirmwareLoader loader;
    // ParseDbLine adds to the caller's counters and never resets them, so they start at 0 here and
    // run through the table.
    int lines = 0;
    int items = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(loader.ParseDbLine(c.line, lines, items), c.valid) << c.line;
        EXPECT_EQ(lines, c.lines) << c.line;
        EXPECT_EQ(items, c.items) << c.line;
    }
}

TEST(CpuFlashMirror, TwoReadsAt512KTellTheSize)
{
    using Bytes = std::vector<uint8_t>;
    // Stepping by 37 makes each byte differ from the one before, so this block has far more than
    // 16 changes and counts as real code.
    Bytes code(1024);
    for (size_t i = 0; i < code.size(); ++i)
        code[i] = static_cast<uint8_t>(i * 37 + 11);
    // A single differing byte is enough to make the two reads unequal.
    Bytes other = code;
    other[500] ^= 0x55;
    Bytes fill10(1024, 0x10);
    Bytes mostly10 = fill10;
    // At most 127 of the 1024 bytes are replaced, which leaves the fill byte above the limit of
    // 896.
    for (size_t i = 0; i < 127; ++i)
        mostly10[i * 8] = static_cast<uint8_t>(i);  // 897 of 0x10 remain
    Bytes steps(1024);
    for (size_t i = 0; i < steps.size(); ++i)
        steps[i] = static_cast<uint8_t>(i / 70);     // 14 changes, fewer than 16
    struct Case {
        const char* what;
        Bytes first, second;
        uint32_t size;
    };
    // A first read of nothing but 0xFF gives 0x100000 even though the second read differs.
    // Otherwise the larger size needs two equal reads with enough variety: equal blocks of mostly
    // 0x10 or with few changes prove nothing and give 0x80000, as do differing reads.
    const std::vector<Case> cases = {
        {"erased", Bytes(1024, 0xFF), code, 0x100000},
        {"equal reads of 0x10", fill10, fill10, 0x80000},
        {"more than 896 of 0x10", mostly10, mostly10, 0x80000},
        {"few changes", steps, steps, 0x80000},
        {"equal code", code, code, 0x100000},
        {"differing reads", code, other, 0x80000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CFirmwareLoader::ClassifyMirror(c.first, c.second), c.size) << c.what;
}

} // namespace
