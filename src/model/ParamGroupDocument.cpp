// CParamGroup and CSubGroup: their records in a settings document.

#include "model/ParamGroup.h"

#include "common/Utf8.h"
#include "model/Device.h"
#include "model/SubGroup.h"
#include "shell/SettingsTextFile.h"

namespace {

// The title group of folder pages keeps the folder view on.
constexpr std::string_view kFolderTitleGroup = "ZCTitle";

// A group that was not read yet carries its read word with this bit in its record; the older
// reader takes no read word from a group record.
constexpr uint32_t kNotReadMark = kReadDescriptionPending;

} // namespace

// The group's own record goes out ahead of its items and kept sub-groups, because LoadFromDocument
// ends a group at the next group record; items written earlier would be taken by the group before.
// The first failed write ends the save with false.
bool CParamGroup::SaveToDocument(CSettingsTextFile& file)
{
    SetDocumentFields(file, kDocGroup);
    file.SetValueInt(kDocFolder, GetFolder());
    file.SetValueInt(kDocViewType, GetGroupType());
    file.SetValueBool(kDocSelected, IsSelected());
    if (IsNotYetRead())
        file.SetValueInt(kDocReadAccess, static_cast<int32_t>(kNotReadMark));
    if (!file.WriteRecord())
        return false;
    for (const auto& item : m_items) {
        if (!item->SaveToDocument(file))
            return false;
    }
    for (const auto& subGroup : m_keptSubGroups) {
        if (!subGroup->SaveToDocument(file))
            return false;
    }
    return true;
}

bool CParamGroup::LoadFromDocument(CSettingsTextFile& file)
{
    // Dropped before the records change the items; UpdateSettingGroupItems follows once the last
    // record is in.
    m_settingGroup.reset();
    bool ownRecordTaken = false;
    // Takes records until one belongs to somebody else. With group, item, item, group, the second
    // group record finds ownRecordTaken set and ends the loop unread, so the caller still has it
    // as the current record.
    for (;;) {
        const int type = file.GetRecordType();
        if (type == kDocKeyNone) {
            file.ReadRecord();
        } else if (type == kDocGroup && !ownRecordTaken) {
            ownRecordTaken = true;
            TakeDocumentFields(file, kDocGroup);
            SetGroupType(file.GetValueInt(kDocViewType));
            GetDeviceValueList().SetText(file.GetValue(kDocValuePrev));
            SetSelected(file.GetValueBool(kDocSelected));
            SetFolder(file.GetValueInt(kDocFolder));
            SetNotYetRead((static_cast<uint32_t>(file.GetValueInt(kDocReadAccess)) & kNotReadMark) != 0);
            CDevice* device = GetDevice();
            // Needs the folder set above: a group in folder 0 turns the device's folder view off,
            // unless it is the title group.
            if (GetFolder() == 0 && device != nullptr && device->IsFolderView() && GetName() != kFolderTitleGroup)
                device->SetFolderView(false);
            file.ReadRecord();
        } else if (type == kDocParameter) {
            // No ReadRecord here: the item's own loader has to move on to the next record, or this
            // loop would meet the same one again.
            LoadItemRecord(file);
        } else if (type == kDocSubGroup && m_standIn) {
            auto subGroup = std::make_unique<CSubGroup>();
            subGroup->SetDevice(GetDevice());
            subGroup->LoadFromDocument(file);
            KeepSubGroup(std::move(subGroup));
        } else {
            break;
        }
    }
    UpdateSettingGroupItems();
    return true;
}

void CParamGroup::LoadItemRecord(CSettingsTextFile& file)
{
    CParameter* item = AddNamedItem(file.GetValueUtf8(kDocParameter));
    item->LoadFromDocument(file);
}

void CParamGroup::KeepSubGroup(std::unique_ptr<CSubGroup> subGroup)
{
    m_keptSubGroups.push_back(std::move(subGroup));
}

// Returns false at the first record that is not its own, which is the normal end;
// CParamGroup::LoadFromDocument ignores the result.
bool CSubGroup::LoadFromDocument(CSettingsTextFile& file)
{
    bool ownRecordTaken = false;
    for (;;) {
        const int type = file.GetRecordType();
        if (type == kDocKeyNone) {
            file.ReadRecord();
        } else if (type == kDocSubGroup && !ownRecordTaken) {
            ownRecordTaken = true;
            file.ReadRecord();
        } else if (type == kDocParameter) {
            AppendItem(std::make_unique<CParameter>())->LoadFromDocument(file);
        } else {
            return false;
        }
    }
}

bool CSubGroup::SaveToDocument(CSettingsTextFile& file)
{
    // The blank only makes the record exist; the loader takes no field from it.
    file.SetValueUtf8(kDocSubGroup, " ");
    if (!file.WriteRecord())
        return false;
    for (const auto& item : Items()) {
        if (!item->SaveToDocument(file))
            return false;
    }
    return true;
}
