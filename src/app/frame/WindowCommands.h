#pragma once
// The commands on the window itself: the view modes and panes, the group list's selection and
// filters, the group shortcuts (output matrix, phasor diagram), the program settings and Exit.

#include <vector>

class CFrameCommandHandlers;
class CMainFrame;
class CParamGroup;

class CWindowCommands {
public:
    explicit CWindowCommands(CMainFrame& frame) : m_frame(frame) {}

    void OnAppExit();
    void OnProgramSettings();
    void OnSelectGroups();
    void OnUnselectGroups();
    void OnShowSelectedGroups();
    void OnShowUsedSignals();
    void OnViewGroups();
    void OnViewRecord();
    void OnToggleViewMode();
    void OnNextPane();
    void OnPrevPane();
    void OnShowOutputMatrix();
    void OnShowPhasorDiagram();

private:
    // Brings up each group in turn in `folder`, so that the last one stays current.
    void ShowGroupsInFolder(const std::vector<CParamGroup*>& groups, int folder);

    CMainFrame& m_frame;
};

void RegisterWindowCommands(CFrameCommandHandlers& handlers, CWindowCommands& commands);
