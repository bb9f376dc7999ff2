// CParamGroup and CSubGroup: their records in the old archive (read only).

#include "model/ParamGroup.h"

#include "common/Utf8.h"
#include "model/GroupType.h"
#include "model/SubGroup.h"
#include "shell/ArchiveReader.h"

#include <cstdlib>

namespace {

// The fewest bytes an item record can take: ten strings of a length byte and six words.
constexpr std::size_t kSmallestItemRecord = 10 + 6 * 4;

} // namespace

void CParamGroup::Serialize(CArchiveReader& archive)
{
    // The second word of a group is not used.
    SerializeHeader(archive);
    SetGroupType(archive.ReadLong());
    SetSelected(archive.ReadDword() != 0);
    if (archive.Ok() && !HasArchiveLayoutOfItsOwn(GetGroupType()))
        CParamGroup::LoadLayout(archive);
}

void CParamGroup::LoadLayout(CArchiveReader& archive)
{
    const std::vector<uint32_t> rows = archive.ReadDwords(kRowCount);
    for (std::size_t i = 0; i < rows.size(); ++i)
        SetRowTop(static_cast<int>(i), static_cast<int32_t>(rows[i]));
    SerializeParams(archive, archive.ReadDword());
}

int CParamGroup::SerializeParams(CArchiveReader& archive, uint32_t count)
{
    if (!archive.CheckCount(count, kSmallestItemRecord))
        return GetItemCount();
    SetArchiveItemCount(static_cast<int32_t>(count));
    for (uint32_t i = 0; i < count && archive.Ok(); ++i)
        AppendItem(std::make_unique<CParameter>())->Serialize(archive);
    return GetItemCount();
}

void CParamGroup::CopyHeader(const CParamGroup& other)
{
    SetAccessText(other.GetAccessText());
    SetDescription(other.GetDescription());
    SetLabel(other.GetLabel());
    SetLength(other.GetLength());
    SetName(other.GetName());
    GetFormatText().Assign(other.GetFormatText());
    SetArchiveWord(0, other.GetArchiveWord(0));
    SetArchiveWord(1, other.GetArchiveWord(1));
    SetUnit(other.GetUnit());
    GetValueList().Assign(other.GetValueList());
    SetGroupType(other.GetGroupType());
    SetSelected(other.IsSelected());
}

void CSubGroup::SerializeItems(CArchiveReader& archive)
{
    SerializeParams(archive, archive.ReadDword());
}
