// CDevice: its record in a settings document and the loading of its groups.

#include "model/Device.h"

#include "comm/AccessState.h"
#include "common/LineTools.h"
#include "common/ProgressLogDlg.h"
#include "common/Utf8.h"
#include "model/CompareResultGroup.h"
#include "model/GroupTypeRegistry.h"
#include "model/ParamGroup.h"
#include "model/DocumentRecord.h"
#include "shell/SettingsTextFile.h"

namespace {

// The buffers of the password item's name and the two passwords, terminators included.
constexpr std::size_t kPasswordItemBuffer = 33;
constexpr std::size_t kPasswordBuffer = CAccessState::kLongestPassword + 1;

std::u16string FirstLineOf(const std::u16string& text)
{
    return text.substr(0, text.find(u"\r\n"));
}

} // namespace

bool CDevice::SaveDeviceToDocument(CSettingsTextFile& file, CProgressLogDlg* progress)
{
    UpdateIdentification();
    if (!WriteDeviceRecord(file))
        return false;
    if (progress != nullptr)
        progress->SetRange(0, GetGroupCount());
    for (const auto& group : m_groups) {
        if (progress != nullptr) {
            progress->StepIt();
            progress->AddLine(group->GetDescription());
        }
        // The comparison's page shows one comparison, it is no setting of the relay.
        if (group->GetGroupType() == CCompareResultGroup::kGroupType)
            continue;
        // A group not read yet is written too (its record says so): leaving it out lost it.
        if (!group->SaveToDocument(file))
            return false;
    }
    return true;
}

bool CDevice::WriteDeviceRecord(CSettingsTextFile& file)
{
    const CAccessState& access = CAccessState::Current();
    file.SetValue(kDocDevice, DocumentRecordName(m_deviceName));
    file.SetValue(kDocCustomName, m_customName.GetText());
    file.SetValue(kDocDeviceType, m_deviceType);
    // Only the first line of the serial number is kept, in the model too.
    m_serialNumber.SetText(FirstLineOf(m_serialNumber.GetText()));
    file.SetValue(kDocSerNo, m_serialNumber.GetText());
    file.SetValue(kDocMainLocation, m_mainLocation.GetText());
    file.SetValue(kDocSubLocation, m_subLocation.GetText());
    file.SetValue(kDocUseMainLoc, m_mainLocationItem.GetText());
    file.SetValue(kDocUseSubLoc, m_subLocationItem.GetText());
    file.SetValue(kDocUseCustomName, m_customNameItem.GetText());
    file.SetValueInt(kDocAccess, access.Level());
    file.SetValueBool(kDocShowOnlySelGrp, m_showOnlySelGrp);
    file.SetValueBool(kDocShowOnlyUsedSg, m_showOnlyUsedSg);
    file.SetValueUtf8(kDocPwdName, access.PasswordItem());
    // The configurator and operator passwords are not written: they would stand in clear in every
    // document. Documents that hold them are still read.
    file.SetValueInt(kDocGroupCount, GetGroupCount());
    return file.WriteRecord();
}

int CDevice::LoadDeviceFromDocument(CSettingsTextFile& file, CProgressLogDlg* progress)
{
    SetFolderView(true);
    for (;;) {
        switch (file.GetRecordType()) {
        case kDocKeyNone:
            file.ReadRecord();
            break;
        case kDocDevice:
            TakeDeviceRecord(file, progress);
            file.ReadRecord();
            break;
        case kDocGroup:
            if (!LoadGroupRecord(file, progress))
                return 0;
            break;
        default:
            return 1;
        }
    }
}

void CDevice::TakeDeviceRecord(const CSettingsTextFile& file, CProgressLogDlg* progress)
{
    SetDeviceName(file.GetValue(kDocDevice));
    m_customName.SetText(file.GetValue(kDocCustomName));
    SetDeviceType(file.GetValue(kDocDeviceType));
    m_serialNumber.SetText(FirstLineOf(file.GetValue(kDocSerNo)));
    m_mainLocation.SetText(file.GetValue(kDocMainLocation));
    m_subLocation.SetText(file.GetValue(kDocSubLocation));
    m_mainLocationItem.SetText(file.GetValue(kDocUseMainLoc));
    m_subLocationItem.SetText(file.GetValue(kDocUseSubLoc));
    m_customNameItem.SetText(file.GetValue(kDocUseCustomName));
    CAccessState& access = CAccessState::Current();
    const int32_t level = file.GetValueInt(kDocAccess);
    access.SetLevel(level);
    m_showOnlySelGrp = file.GetValueBool(kDocShowOnlySelGrp);
    m_showOnlyUsedSg = file.GetValueBool(kDocShowOnlyUsedSg);
    access.SetPasswordItem(file.GetValueUtf8(kDocPwdName, kPasswordItemBuffer));
    const auto password = [&file](int index) {
        std::string text = file.GetValueUtf8(index, kPasswordBuffer);
        return text.empty() ? std::string(CAccessState::kPasswordPlaceholder) : text;
    };
    access.SetConfiguratorPassword(password(kDocConfPwd));
    access.SetOperatorPassword(password(kDocOperPwd));
    if (progress != nullptr)
        progress->SetRange(0, file.GetValueInt(kDocGroupCount));
    access.SetAccessLevel(level);
}

bool CDevice::LoadGroupRecord(CSettingsTextFile& file, CProgressLogDlg* progress)
{
    if (progress != nullptr) {
        progress->StepIt();
        progress->AddLine(file.GetValueUtf8(kDocDesc));
    }
    CParamGroup* group = AddGroup(MakeGroup(file.GetValueInt(kDocViewType), progress));
    return group->LoadFromDocument(file);
}
