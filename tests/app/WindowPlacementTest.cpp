/*
 * Checks that a window placement is stored as a fixed record of 44 bytes, read back equal, and
 * left alone when a load fails or nothing has changed. Maximised() and kMaximisedBytes are the
 * same placement as fields and as bytes, so each direction of the conversion is held against a
 * layout written out by hand. Read and Write reach the file directly, without the functions under
 * test. The tests keep their files in temporary folders.
 */
#include "app/application/WindowPlacement.h"

#include "TempFolder.h"

#include <QDateTime>
#include <QFile>

#include <gtest/gtest.h>

namespace {

WindowPlacement Maximised()
{
    WindowPlacement p;
    p.flags = 2;
    p.showCmd = WindowPlacement::kShowMaximized;
    // Negative values and values above one byte make sign and byte order count: 1034 is 0x040A and
    // is stored as 0a 04 00 00.
    p.minX = p.minY = -32000;
    p.maxX = p.maxY = -8;
    p.left = 10;
    p.top = 20;
    p.right = 1034;
    p.bottom = 788;
    return p;
}

// The record above, byte by byte (32-bit little-endian fields).
const QByteArray kMaximisedBytes = QByteArray::fromHex(
    "2c000000" "02000000" "03000000" "0083ffff" "0083ffff" "f8ffffff" "f8ffffff"
    "0a000000" "14000000" "0a040000" "14030000");

// A file that can't be opened reads as empty, so in a comparison it shows up as a mismatch.
QByteArray Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns void because ASSERT_TRUE needs that. A failed open ends only this helper, not the
// calling test. The QFile closes on return, so the bytes are on file for the load that follows.
void Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST(WindowPlacement, FileHoldsThe44ByteRecord)
{
    EXPECT_EQ(Maximised().ToBytes(), kMaximisedBytes);
    EXPECT_EQ(WindowPlacement::FromBytes(kMaximisedBytes), Maximised());
    // One byte less than the record is enough for a refusal.
    EXPECT_FALSE(WindowPlacement::FromBytes(kMaximisedBytes.left(43)));

    TempFolder temp;
    const QString path = temp.File("Zoltcfg.pos");
    ASSERT_TRUE(SaveWindowPlacementFile(path, Maximised()));
    EXPECT_EQ(Read(path), kMaximisedBytes);
    WindowPlacement loaded;
    ASSERT_TRUE(LoadWindowPlacementFile(path, loaded));
    EXPECT_EQ(loaded, Maximised());
}

TEST(WindowPlacement, ShortMissingOrUnwritableFilesFailAndKeepWhatWasThere)
{
    TempFolder temp;
    WindowPlacement untouched;
    // 77 differs from the value of a fresh record, so a load that fails but still writes into its
    // target is noticed.
    untouched.left = 77;
    WindowPlacement record = untouched;
    EXPECT_FALSE(LoadWindowPlacementFile(temp.File("none.pos"), record));
    // 40 bytes are ten whole fields, yet the record is refused as a whole and none of them is
    // taken over.
    Write(temp.File("short.pos"), kMaximisedBytes.left(40));
    EXPECT_FALSE(LoadWindowPlacementFile(temp.File("short.pos"), record));
    EXPECT_EQ(record, untouched);

    // A longer file gives its first 44 bytes.
    Write(temp.File("long.pos"), kMaximisedBytes + "tail");
    ASSERT_TRUE(LoadWindowPlacementFile(temp.File("long.pos"), record));
    EXPECT_EQ(record, Maximised());

    // Saving does not create missing folders; it reports the failure.
    EXPECT_FALSE(SaveWindowPlacementFile(temp.File("no/such/folder/x.pos"), Maximised()));
}

TEST(WindowPlacement, AnUnchangedPlacementIsNotWrittenAgain)
{
    TempFolder temp;
    const QString path = temp.File("Zoltcfg.pos");
    ASSERT_TRUE(SaveWindowPlacementFile(path, Maximised()));
    // The file is dated three days back because two saves in one test could carry the same time; a
    // rewrite would now move it visibly. The inner block closes the file before the next save.
    const QDateTime old = QDateTime::currentDateTimeUtc().addDays(-3);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
    }
    ASSERT_TRUE(SaveWindowPlacementFile(path, Maximised()));
    // Whole seconds are compared, as a file system may keep times less finely than QDateTime does.
    EXPECT_EQ(QFileInfo(path).lastModified().toUTC().toSecsSinceEpoch(), old.toSecsSinceEpoch());

    // A single changed field must be enough for the file to be written again.
    WindowPlacement moved = Maximised();
    moved.showCmd = WindowPlacement::kShowNormal;
    ASSERT_TRUE(SaveWindowPlacementFile(path, moved));
    EXPECT_NE(QFileInfo(path).lastModified().toUTC().toSecsSinceEpoch(), old.toSecsSinceEpoch());
    EXPECT_EQ(WindowPlacement::FromBytes(Read(path)), moved);
}
