/*
 * Wraps the IEC 61850 configurator as a job the frame can run: the job owns its configurator,
 * installs the dialogs on construction, and forwards the port and the run to it.
 */
#include "app/iec61850/SclConfigureJob.h"

#include "iec61850/SclConfigurator.h"

namespace {

class CConfiguratorJob : public ISclConfigureJob {
public:
    explicit CConfiguratorJob(const std::function<void(CSclConfigurator&)>& installDialogs)
    {
        // Calling an empty std::function would throw, so a missing installer is skipped.
        if (installDialogs)
            installDialogs(m_configurator);
    }
    void SetPort(CComPort* port, CProgressLogDlg* progress, int language) override
    {
        m_configurator.SetPort(port, progress, language);
    }
    bool Run(bool& datasetsWritten) override { return m_configurator.Run(datasetsWritten); }

private:
    CSclConfigurator m_configurator;
};

} // namespace

std::unique_ptr<ISclConfigureJob> ISclConfigureJob::MakeConfigurator(
    const std::function<void(CSclConfigurator&)>& installDialogs)
{
    return std::make_unique<CConfiguratorJob>(installDialogs);
}
