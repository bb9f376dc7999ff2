/*
 * Registers the two dialogs as the configurator's callbacks; the active window is looked up at
 * each file request, not at installation.
 */
#include "iec61850/ui/SclConfiguratorDialogs.h"

#include "iec61850/SclConfigurator.h"
#include "iec61850/ui/BrowseSclFile.h"
#include "iec61850/ui/SelectIedDlg.h"

#include <QApplication>

void InstallSclConfiguratorDialogs(CSclConfigurator& configurator)
{
    configurator.SetFileBrowser([](std::string& path) { return BrowseSclFile(path, QApplication::activeWindow()); });
    configurator.SetIedChooser(&CSelectIedDlg::Choose);
}
