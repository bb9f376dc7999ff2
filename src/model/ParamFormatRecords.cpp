// CParamFormat: the fields that group and item records share, in a settings document and in the
// old archive.

#include "model/ParamFormat.h"

#include "common/Utf8.h"
#include "model/DocumentRecord.h"
#include "shell/ArchiveReader.h"
#include "shell/SettingsTextFile.h"

#include <cstdlib>

void CParamFormat::SetDocumentFields(CSettingsTextFile& file, int recordType) const
{
    // The name comes first because it starts the record that the fields below go into.
    file.SetValueUtf8(recordType, DocumentRecordName(GetName()));
    file.SetValueUtf8(kDocUnit, GetUnit());
    file.SetValueInt(kDocLength, GetLength());
    file.SetValueUtf8(kDocAccess, GetAccessText());
    file.SetValueUtf8(kDocLabel, GetLabel());
    file.SetValueUtf8(kDocDesc, GetDescription());
    file.SetValue(kDocRange, GetFormatText().GetText());
    file.SetValue(kDocValue, GetUnmarkedValueText());
}

// Each text passes through the setter that cuts it to its field. The element count is not derived
// here: UpdateElementCount has to run after the length and the format text are in place.
void CParamFormat::TakeDocumentFields(const CSettingsTextFile& file, int recordType)
{
    SetName(file.GetValueUtf8(recordType, kDocNameBuffer));
    SetUnit(file.GetValueUtf8(kDocUnit, kDocUnitBuffer));
    SetLength(file.GetValueInt(kDocLength));
    SetAccessText(file.GetValueUtf8(kDocAccess, kDocAccessBuffer));
    SetLabel(file.GetValueUtf8(kDocLabel, kDocLabelBuffer));
    SetDescription(file.GetValueUtf8(kDocDesc, kDocDescriptionBuffer));
    GetFormatText().SetText(file.GetValue(kDocRange));
    GetValueList().SetText(file.GetValue(kDocValue));
}

// The archive is read in sequence, so the order of these calls is the record layout; moving or
// dropping one shifts every field after it.
uint32_t CParamFormat::SerializeHeader(CArchiveReader& archive)
{
    SetAccessText(archive.ReadText());
    // Held until the end, because the remaining fields must be consumed before the caller
    // interprets it.
    const uint32_t second = archive.ReadDword();
    SetDescription(archive.ReadText());
    SetLabel(archive.ReadText());
    // The length is stored as text; one without leading digits gives 0.
    SetLength(std::atoi(archive.ReadText().c_str()));
    SetName(archive.ReadText());
    GetFormatText().SetText(Utf8ToUtf16(archive.ReadText()));
    // Word 1 comes before word 0 in the record.
    SetArchiveWord(1, archive.ReadLong());
    SetUnit(archive.ReadText());
    GetValueList().SetText(Utf8ToUtf16(archive.ReadText()));
    SetArchiveWord(0, archive.ReadLong());
    return second;
}
