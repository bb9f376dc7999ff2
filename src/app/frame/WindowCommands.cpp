#include "app/frame/WindowCommands.h"

#include "app/document/Morvex3Doc.h"
#include "app/frame/FrameCommands.h"
#include "app/frame/MainFrame.h"
#include "app/view/GroupShortcuts.h"
#include "model/Device.h"
#include "model/ParamGroup.h"

void RegisterWindowCommands(CFrameCommandHandlers& handlers, CWindowCommands& commands)
{
    using namespace FrameCmd;
    CWindowCommands* c = &commands;
    handlers.Register(kAppExit, [c] { c->OnAppExit(); });
    handlers.Register(kSelectGroups, [c] { c->OnSelectGroups(); });
    handlers.Register(kUnselectGroups, [c] { c->OnUnselectGroups(); });
    handlers.Register(kViewGroups, [c] { c->OnViewGroups(); });
    handlers.Register(kViewRecord, [c] { c->OnViewRecord(); });
    handlers.Register(kToggleViewMode, [c] { c->OnToggleViewMode(); });
    handlers.Register(kShowSelectedGroups, [c] { c->OnShowSelectedGroups(); });
    handlers.Register(kShowUsedSignals, [c] { c->OnShowUsedSignals(); });
    handlers.Register(kShowOutputMatrix, [c] { c->OnShowOutputMatrix(); });
    handlers.Register(kShowPhasorDiagram, [c] { c->OnShowPhasorDiagram(); });
    handlers.Register(kNextPane, [c] { c->OnNextPane(); });
    handlers.Register(kPrevPane, [c] { c->OnPrevPane(); });
    handlers.Register(kProgramSettings, [c] { c->OnProgramSettings(); });
}

void CWindowCommands::OnAppExit()
{
    m_frame.View().CloseWindow();
}

void CWindowCommands::OnProgramSettings()
{
    m_frame.View().RunProgramSettings();
}

void CWindowCommands::OnSelectGroups()
{
    m_frame.GroupList().MarkSelected(true);
}

void CWindowCommands::OnUnselectGroups()
{
    m_frame.GroupList().MarkSelected(false);
    if (m_frame.Document().Device().GetShowOnlySelGrp())
        m_frame.GroupList().FillGroupList(true);
    m_frame.View().RepaintParamView();
}

void CWindowCommands::OnShowSelectedGroups()
{
    CDevice& device = m_frame.Document().Device();
    device.SetShowOnlySelGrp(!device.GetShowOnlySelGrp());
    m_frame.GroupList().FillGroupList(device.GetShowOnlySelGrp());
    m_frame.View().RepaintParamView();
}

void CWindowCommands::OnShowUsedSignals()
{
    CDevice& device = m_frame.Document().Device();
    device.SetShowOnlyUsedSg(!device.GetShowOnlyUsedSg());
    // Documents keep the switch.
    m_frame.Document().SetModified();
    m_frame.View().RepaintParamView();
}

void CWindowCommands::OnViewGroups()
{
    m_frame.ShowParameterView();
}

void CWindowCommands::OnViewRecord()
{
    m_frame.ShowRecordView();
}

void CWindowCommands::OnToggleViewMode()
{
    if (m_frame.ViewMode() == CMainFrame::kViewParameters)
        m_frame.ShowRecordView();
    else
        m_frame.ShowParameterView();
}

void CWindowCommands::OnNextPane()
{
    m_frame.View().ActivatePane(1);
}

void CWindowCommands::OnPrevPane()
{
    m_frame.View().ActivatePane(-1);
}

// --- Group shortcuts -------------------------------------------------------------------------------

void CWindowCommands::ShowGroupsInFolder(const std::vector<CParamGroup*>& groups, int folder)
{
    CMorvex3Doc& document = m_frame.Document();
    const CDevice& device = document.Device();
    for (const CParamGroup* wanted : groups) {
        for (int index = 1; index < device.GetGroupCount(); ++index) {
            if (device.GetGroup(index) != wanted)
                continue;
            m_frame.SelectGroupFolder(folder);
            m_frame.GroupList().SelectGroup(index, false);
            document.SetCurrentGroup(index);
            m_frame.View().RepaintParamView();
            break;
        }
    }
    m_frame.View().RepaintGroupList();
    m_frame.View().RepaintCaption();
}

void CWindowCommands::OnShowOutputMatrix()
{
    CDevice& device = m_frame.Document().Device();
    ShowGroupsInFolder(CGroupShortcuts::OutputMatrixGroups(device), CGroupShortcuts::kOutputMatrixFolder);
}

void CWindowCommands::OnShowPhasorDiagram()
{
    CDevice& device = m_frame.Document().Device();
    ShowGroupsInFolder(CGroupShortcuts::PhasorGroups(device), CGroupShortcuts::kPhasorFolder);
}
