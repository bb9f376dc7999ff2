// Fuzzes the old archive's reader over the layout of an old settings document: any bytes must
// end in a model read whole or in the reader's first error, never in a crash or an allocation
// larger than the archive.

#include "shell/ArchiveReader.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

std::size_t g_size = 0;

void ReadText(CArchiveReader& archive)
{
    const std::size_t before = archive.Position();
    const ArchiveString s = archive.ReadString();
    Check(archive.Position() - before <= g_size);
    Check(s.bytes.size() <= 3 * g_size);   // UTF-16 units grow to at most three bytes each
    Check(archive.Ok() || s.bytes.empty());
}

void ReadItem(CArchiveReader& archive)
{
    for (int field = 1; field <= 16; ++field) {
        if (field == 2 || field == 8 || field == 11 || field == 13 || field == 14 || field == 16)
            archive.ReadDword();
        else
            ReadText(archive);
    }
}

void ReadGroup(CArchiveReader& archive)
{
    for (int field = 1; field <= 10; ++field) {
        if (field == 2 || field == 8)
            archive.ReadDword();
        else
            ReadText(archive);
    }
    archive.ReadDword();
    const uint32_t type = archive.ReadDword();
    archive.ReadDword();
    if (type != 0)
        return;
    Check(archive.ReadDwords(500).size() == (archive.Ok() ? 500u : 0u));
    const uint32_t items = archive.ReadDword();
    if (!archive.CheckCount(items, 16))
        return;
    for (uint32_t i = 0; i < items && archive.Ok(); ++i)
        ReadItem(archive);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    g_size = size;
    CArchiveReader archive(std::string(reinterpret_cast<const char*>(data), size));
    archive.ReadDword();
    ReadText(archive);
    for (int field = 1; field <= 6; ++field)
        ReadText(archive);
    const uint32_t groups = archive.ReadDword();
    for (int field = 8; field <= 10; ++field)
        ReadText(archive);
    archive.ReadDword();
    ReadText(archive);
    if (archive.CheckCount(groups, 13)) {
        for (uint32_t g = 0; g < groups && archive.Ok(); ++g)
            ReadGroup(archive);
    }
    Check(archive.Position() <= size);
    Check(archive.Ok() == archive.DescribeError().empty());
    if (!archive.Ok()) {
        Check(archive.ReadDword() == 0 && archive.ReadString().bytes.empty());
    }
    return 0;
}
