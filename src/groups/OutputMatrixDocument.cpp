// COutputMatrixGroup: its records in a settings document and in the old archive.

#include "groups/OutputMatrixGroup.h"

#include "shell/ArchiveReader.h"
#include "shell/SettingsTextFile.h"

namespace {

// A matrix group holds the output list and the column list, no further sub-group.
constexpr int kSubGroupRecords = 2;

} // namespace

bool COutputMatrixGroup::SaveToDocument(CSettingsTextFile& file)
{
    if (!CParamGroup::SaveToDocument(file))
        return false;
    if (!m_outputs || !m_columns)
        return true;
    return m_outputs->SaveToDocument(file) && m_columns->SaveToDocument(file);
}

bool COutputMatrixGroup::LoadFromDocument(CSettingsTextFile& file)
{
    // The group's own record and its items, up to the first record that is neither.
    CParamGroup::LoadFromDocument(file);
    int subGroups = 0;
    for (;;) {
        const int type = file.GetRecordType();
        if (type == kDocKeyNone) {
            file.ReadRecord();
            continue;
        }
        if (type != kDocSubGroup)
            return true;
        if (++subGroups > kSubGroupRecords)
            return false;
        auto subGroup = std::make_unique<CSubGroup>();
        subGroup->SetDevice(GetDevice());
        subGroup->LoadFromDocument(file);
        if (subGroups == 1)
            SetOutputList(std::move(subGroup));
        else
            SetColumnList(std::move(subGroup));
    }
}

void COutputMatrixGroup::LoadLayout(CArchiveReader& archive)
{
    CParamGroup::LoadLayout(archive);
    if (GetGroupType() != kMatrixType || !archive.Ok())
        return;
    auto outputs = std::make_unique<CSubGroup>();
    outputs->SetDevice(GetDevice());
    outputs->SerializeItems(archive);
    auto columns = std::make_unique<CSubGroup>();
    columns->SetDevice(GetDevice());
    if (archive.Ok())
        columns->SerializeItems(archive);
    SetOutputList(std::move(outputs));
    SetColumnList(std::move(columns));
}
