// CSclConfigurator: configuring the relay from the chosen IED.
#include "iec61850/SclConfigurator.h"

void CSclConfigurator::SetPort(CComPort* /*port*/, CProgressLogDlg* /*progress*/, int /*language*/) {}

bool CSclConfigurator::Run(bool& datasetsWritten)
{
    datasetsWritten = false;
    return false;
}
