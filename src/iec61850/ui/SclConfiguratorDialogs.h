#pragma once
// The windowed program's answers to the configurator's questions: the Open dialog of the SCL
// file and the "Select IED" dialog, over the active window.

class CSclConfigurator;

void InstallSclConfiguratorDialogs(CSclConfigurator& configurator);
