// CParameter: its record in the old archive (read only).

#include "model/Parameter.h"

#include "common/Utf8.h"
#include "shell/ArchiveReader.h"

#include <cstdlib>

namespace {

// Bits of the item's archive flags that the old archive sets.
constexpr uint8_t kArchiveFlagBit0 = 0x1;
constexpr uint8_t kArchiveFlagBit1 = 0x2;

} // namespace

void CParameter::Serialize(CArchiveReader& archive)
{
    // The second word of an item is its AutoBoot flag.
    if (SerializeHeader(archive) != 0)
        SetFormatFlags(kTypeAutoBoot);
    archive.ReadString();
    SetChoiceIndex(archive.ReadLong());
    uint8_t flags = GetArchiveFlags();
    if (archive.ReadDword() != 0)
        flags |= kArchiveFlagBit0;
    GetDeviceValueList().SetText(Utf8ToUtf16(archive.ReadText()));
    if (archive.ReadDword() != 0)
        flags |= kArchiveFlagBit1;
    SetArchiveFlags(flags);
    ResetFlags();
    ClearReadFlags(kReadDescriptionPending);
    ApplyAccessWords();
}
