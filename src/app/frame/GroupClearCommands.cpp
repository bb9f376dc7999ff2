/*
 * Carries out the two clearing commands of the frame's command table. Each handler takes its own
 * guard without waiting, so a call made while the first still runs returns at once. It then looks
 * for its group in the document, clears it and has the parameter pane repainted.
 */
#include "app/frame/GroupClearCommands.h"

#include "app/document/Morvex3Doc.h"
#include "app/frame/FrameCommands.h"
#include "app/frame/MainFrame.h"
#include "groups/EventLogGroup.h"
#include "groups/OutputMatrixGroup.h"
#include "model/Device.h"
#include "model/ModelGuard.h"
#include "platform/SingleLock.h"

void RegisterGroupClearCommands(CFrameCommandHandlers& handlers, CGroupClearCommands& commands)
{
    using namespace FrameCmd;
    // The handlers keep this address, so the commands object must outlive their use.
    CGroupClearCommands* c = &commands;
    handlers.Register(kClearMatrix, [c] { c->OnClearMatrix(); });
    handlers.Register(kClearEventBuffer, [c] { c->OnClearEventBuffer(); });
}

void CGroupClearCommands::OnClearMatrix()
{
    platform::CSingleLock running(&m_clearMatrixGuard);
    if (!running.Lock(0))
        return;
    CMorvex3Doc& document = m_frame.Document();
    // The cast gives null for no current group as well as for another kind of page.
    auto* page = dynamic_cast<COutputMatrixGroup*>(m_frame.GetCurrentGroup());
    if (document.IsEmpty() || page == nullptr)
        return;
    {
        // The worker's refreshes and writes walk the rows: none runs while they change.
        CModelChangeLock change(document.Device().ModelGuard());
        // After 15000 ms without the lock the command gives up, with the rows and the modified
        // flag untouched.
        if (!change.Lock(kModelWaitMs))
            return;
        // The cleared rows wait for the next write; until then the document holds them alone.
        if (page->ClearMatrixConnections() > 0)
            document.SetModified();
    }
    m_frame.View().RepaintParamView();
}

void CGroupClearCommands::OnClearEventBuffer()
{
    platform::CSingleLock running(&m_clearEventsGuard);
    if (!running.Lock(0))
        return;
    CMorvex3Doc& document = m_frame.Document();
    if (document.IsEmpty())
        return;
    // Searched by type, so the log is cleared whichever page is shown.
    auto* events = dynamic_cast<CEventLogGroup*>(document.Device().FindGroupByType(kGroupTypeEventLog));
    if (events == nullptr)
        return;
    events->ClearEvents();
    if (m_frame.GetCurrentGroup() == events)
        m_frame.View().RepaintParamView();
}
