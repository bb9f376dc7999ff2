// CDevice: its part of the old archive (read only).

#include "model/Device.h"

#include "comm/AccessState.h"
#include "common/LogText.h"
#include "common/ProgressLogDlg.h"
#include "common/Utf8.h"
#include "model/GroupType.h"
#include "model/GroupTypeRegistry.h"
#include "model/ParamGroup.h"
#include "model/SubGroup.h"
#include "shell/ArchiveReader.h"

namespace {

// The fewest bytes a group record can take: eight strings of a length byte and five words.
constexpr std::size_t kSmallestGroupRecord = 8 + 5 * 4;

// The types whose plain group the archive replaces by the group's class after its header.
bool IsReplacedAfterHeader(int32_t type)
{
    const std::optional<GroupTypeClass> entry = FindGroupTypeClass(type);
    return entry.has_value() && entry->archiveReplacedAfterHeader;
}

// An output matrix's archive record goes on with its two column lists.
constexpr int kMatrixColumnLists = 2;

} // namespace

bool CDevice::Serialize(CArchiveReader& archive, CProgressLogDlg* progress)
{
    ReadArchiveHeader(archive);
    const uint32_t count = archive.ReadDword();
    m_mainLocationItem.SetText(Utf8ToUtf16(archive.ReadText()));
    m_subLocationItem.SetText(Utf8ToUtf16(archive.ReadText()));
    m_customNameItem.SetText(Utf8ToUtf16(archive.ReadText()));
    const int32_t level = archive.ReadLong();
    const std::string passwordItem = archive.ReadString().bytes;
    if (!archive.CheckCount(count, kSmallestGroupRecord))
        return false;
    CAccessState::Current().SetPasswordItem(passwordItem);
    DeleteAllGroups();
    CAccessState::Current().SetAccessLevel(level);
    for (uint32_t i = 0; i < count; ++i)
        AddGroup(std::make_unique<CParamGroup>());
    if (progress != nullptr)
        progress->SetRange(0, static_cast<int>(count));
    for (int i = 0; i < GetGroupCount() && archive.Ok(); ++i) {
        GetGroup(i)->Serialize(archive);
        ReplaceByArchiveClass(i, archive, progress);
        if (progress != nullptr) {
            progress->StepIt();
            progress->AddLine(GetGroup(i)->GetDescription());
        }
    }
    return archive.Ok();
}

void CDevice::ReadArchiveHeader(CArchiveReader& archive)
{
    m_customName.SetText(Utf8ToUtf16(archive.ReadText()));
    SetDeviceName(Utf8ToUtf16(archive.ReadText()));
    SetDeviceType(Utf8ToUtf16(archive.ReadText()));
    m_serialNumber.SetText(Utf8ToUtf16(archive.ReadText()));
    m_mainLocation.SetText(Utf8ToUtf16(archive.ReadText()));
    m_subLocation.SetText(Utf8ToUtf16(archive.ReadText()));
}

void CDevice::ReplaceByArchiveClass(int position, CArchiveReader& archive, CProgressLogDlg* progress)
{
    CParamGroup& plain = *GetGroup(position);
    const int32_t type = plain.GetGroupType();
    if (!archive.Ok() || !IsReplacedAfterHeader(type))
        return;
    std::unique_ptr<CParamGroup> made = MakeGroup(type, progress);
    made->CopyHeader(plain);
    RemoveGroupAt(position);
    CParamGroup* group = InsertGroup(std::move(made), position);
    group->LoadLayout(archive);
    // Until the output matrix has its class, its stand-in keeps the two column lists.
    if (type == kGroupTypeOutputMatrix && group->IsStandIn()) {
        for (int k = 0; k < kMatrixColumnLists && archive.Ok(); ++k) {
            auto columns = std::make_unique<CSubGroup>();
            columns->SetDevice(this);
            columns->SerializeItems(archive);
            group->KeepSubGroup(std::move(columns));
        }
    }
}
