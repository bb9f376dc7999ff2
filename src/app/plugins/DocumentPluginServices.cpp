/*
 * Answers the plugin hosts from the open document and passes their value changes to the parameter
 * view's editor. It keeps no state beyond its references, so an answer reflects the document at
 * the time of the call.
 */
#include "app/plugins/DocumentPluginServices.h"

#include "app/frame/MainFrame.h"
#include "app/document/Morvex3Doc.h"
#include "app/view/ParamViewEditor.h"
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
    if (group == nullptr)
        return std::nullopt;
    return group->GetName();
}

CParameter* CDocumentPluginServices::FindParamByName(std::u16string_view name)
{
    // The device is not asked for while the document is empty; the caller gets null.
    if (m_document.IsEmpty())
        return nullptr;
    return m_document.Device().FindParamByName(name);
}

bool CDocumentPluginServices::CommitValue(CParameter& item, int element, std::u16string_view text)
{
    return m_editor.CommitValue(&item, element, std::u16string(text), -1);
}
