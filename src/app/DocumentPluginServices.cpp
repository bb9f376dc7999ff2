/*
 * Answers queries about the open document and its current group, and passes value edits to the
 * parameter view's editor instead of writing them into the model here.
 */
#include "app/DocumentPluginServices.h"

#include "app/MainFrame.h"
#include "app/Morvex3Doc.h"
#include "app/ParamViewEditor.h"
#include "model/ParamGroup.h"

bool CDocumentPluginServices::HasDeviceModel() const
{
    return !m_document.IsEmpty();
}

int CDocumentPluginServices::CurrentGroup() const
{
    return m_document.GetCurrentGroupIndex();
}

std::optional<std::string> CDocumentPluginServices::CurrentGroupName() const
{
    const CParamGroup* group = CMainFrame::GetCurrentGroup(&m_document);
    // Having no current group gives an empty optional, which a caller can tell apart from a group
    // with an empty name.
    if (group == nullptr)
        return std::nullopt;
    return group->GetName();
}

CParameter* CDocumentPluginServices::FindParamByName(std::u16string_view name)
{
    if (m_document.IsEmpty())
        return nullptr;
    return m_document.Device().FindParamByName(name);
}

bool CDocumentPluginServices::CommitValue(CParameter& item, int element, std::u16string_view text)
{
    return m_editor.CommitValue(&item, element, std::u16string(text), -1);
}
