// CDevice: writing groups.

#include "model/Device.h"

#include "comm/ComPort.h"
#include "common/LogText.h"
#include "common/ProgressLogDlg.h"
#include "model/ParamGroup.h"

// The result tells whether writing can go on to another group, not whether this index existed: an
// index outside the list writes nothing and leaves the answer to the port and cancel checks at the
// end.
bool CDevice::WriteGroup(CComPort* port, int index, int mode, CChangeLog* changeLog, CProgressLogDlg* progress)
{
    // The sign is tested before the cast, which would turn -1 into a huge index.
    if (index >= 0 && static_cast<std::size_t>(index) < m_groups.size()) {
        CParamGroup& group = *m_groups[static_cast<std::size_t>(index)];
        if (progress != nullptr && mode != kWriteModeChanged && !group.GetDescription().empty()) {
            progress->AddLine(" " + std::string(43, '_'));
            progress->AddLine("/     " + group.GetDescription() + ":");
        }
        // A failure without a port is not counted as a lost relay and ends in true below.
        if (!group.WriteChanges(port, progress, mode, changeLog) && port != nullptr) {
            // The relay was lost on the way: what was not written stays changed, and the write
            // is not reported as done.
            if (progress != nullptr) {
                progress->AddError(group.GetName() + " " +
                                   std::string(LogText(progress, "NOT WRITTEN: THE DEVICE IS NOT RESPONDING",
                                                       "EI KIRJOITETTU: LAITE EI VASTAA")));
                progress->CountError();
            }
            return false;
        }
    }
    if (port == nullptr)
        return true;
    // Even after a successful group, an aborted or closed port or a cancelled progress window
    // gives false.
    return !port->IsAborted() && port->IsOpen() && !(progress != nullptr && progress->IsCancelled());
}

// True means only that the name was found; the outcome of WriteChanges is not passed on.
bool CDevice::WriteGroupByName(CComPort* port, std::string_view name, int mode, CChangeLog* changeLog,
                               CProgressLogDlg* progress)
{
    CParamGroup* group = FindGroup(name);
    if (group == nullptr)
        return false;
    group->WriteChanges(port, progress, mode, changeLog);
    return true;
}
