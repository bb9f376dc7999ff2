/*
 * Converts the window placement between a struct and its fixed 44-byte file form, and loads and
 * saves that form. Both directions walk the same field list, so the byte layout is defined in one
 * place. Loading checks the size but not the values; whoever applies the record has to judge
 * those.
 */
#include "app/application/WindowPlacement.h"

#include "platform/ProgramFiles.h"

#include <QFile>
#include <QSaveFile>
#include <QtEndian>

#include <array>

namespace {

// The fields in file order.
std::array<uint32_t*, 11> Fields(WindowPlacement& p)
{
    // Signed fields are viewed as unsigned, which C++ allows for the same integer type, so -1 is
    // stored as FF FF FF FF and comes back as -1. Reordering this list changes the file format.
    return {&p.length,
            &p.flags,
            &p.showCmd,
            reinterpret_cast<uint32_t*>(&p.minX),
            reinterpret_cast<uint32_t*>(&p.minY),
            reinterpret_cast<uint32_t*>(&p.maxX),
            reinterpret_cast<uint32_t*>(&p.maxY),
            reinterpret_cast<uint32_t*>(&p.left),
            reinterpret_cast<uint32_t*>(&p.top),
            reinterpret_cast<uint32_t*>(&p.right),
            reinterpret_cast<uint32_t*>(&p.bottom)};
}

} // namespace

QByteArray WindowPlacement::ToBytes() const
{
    // Fields hands out non-const pointers, hence the copy in a const method.
    WindowPlacement copy = *this;
    QByteArray bytes(kSize, '\0');
    int offset = 0;
    for (const uint32_t* field : Fields(copy)) {
        qToLittleEndian(*field, bytes.data() + offset);
        offset += 4;
    }
    return bytes;
}

std::optional<WindowPlacement> WindowPlacement::FromBytes(const QByteArray& bytes)
{
    if (bytes.size() != kSize)
        return std::nullopt;
    WindowPlacement record;
    int offset = 0;
    for (uint32_t* field : Fields(record)) {
        *field = qFromLittleEndian<uint32_t>(bytes.constData() + offset);
        offset += 4;
    }
    return record;
}

std::optional<QString> GetPlacementFilePath(const QString& programName)
{
    return platform::CProgramFiles::UserDataPath(programName + ".pos");
}

bool LoadWindowPlacementFile(const QString& path, WindowPlacement& record)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // A shorter file yields fewer bytes and is refused by FromBytes; bytes after the first 44 are
    // ignored. The caller's record changes only on success.
    const std::optional<WindowPlacement> read = WindowPlacement::FromBytes(file.read(WindowPlacement::kSize));
    if (!read)
        return false;
    record = *read;
    return true;
}

bool SaveWindowPlacementFile(const QString& path, const WindowPlacement& record)
{
    const QByteArray bytes = record.ToBytes();
    {
        // Asking for one byte more than the record makes a longer file compare unequal, so it is
        // rewritten. The inner scope closes this handle before the file is replaced.
        QFile old(path);
        if (old.open(QIODevice::ReadOnly) && old.read(WindowPlacement::kSize + 1) == bytes)
            return true;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(bytes);
    // QSaveFile writes to a temporary file and puts it in place here; commit also fails after an
    // earlier write error, so the result of write needs no check of its own.
    return file.commit();
}
