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
    SetAccessText(archive.ReadText());
    if (archive.ReadDword() != 0)
        SetFormatFlags(kTypeAutoBoot);
    SetDescription(archive.ReadText());
    SetLabel(archive.ReadText());
    SetLength(std::atoi(archive.ReadText().c_str()));
    SetName(archive.ReadText());
    GetFormatText().SetText(Utf8ToUtf16(archive.ReadText()));
    SetArchiveWord(1, archive.ReadLong());
    SetUnit(archive.ReadText());
    GetValueList().SetText(Utf8ToUtf16(archive.ReadText()));
    SetArchiveWord(0, archive.ReadLong());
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
