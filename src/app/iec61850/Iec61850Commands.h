#pragma once
// The IEC 61850 and fieldbus description files: the ICD and CID/IID files read from the relay, an
// ICD file made from the template, the configuration from an SCD/CID/IID file, and the DeviceNet
// and EtherNet/IP EDS files.

#include "platform/Semaphore.h"

#include <functional>
#include <memory>

class CComPort;
class CFrameCommandHandlers;
class CMainFrame;
class CMorvex3Doc;
class CProgressLogDlg;
class CSclConfigurator;
class CSclModel;
class CWriteCompareCommands;
class ISclConfigureJob;
struct CSclOptionFlags;

class CIec61850Commands {
public:
    static constexpr int kDrainOperation = 10;
    static constexpr int kIcdOperation = 31;
    static constexpr int kEdsOperation = 32;
    static constexpr int kIidOperation = 33;

    // A configuration that changed settings writes them through the writing commands.
    CIec61850Commands(CMainFrame& frame, CWriteCompareCommands& writing);

    void OnGetIcdFile() { GetIcdFile(false); }
    void OnGetCidIidFile() { GetIcdFile(true); }
    void GetIcdFile(bool iidMode);
    void OnGetDeviceNetEds() { GetEdsFile(true); }
    void OnGetEtherNetIpEds() { GetEdsFile(false); }
    void GetEdsFile(bool deviceNet);
    void OnCreateIcdFile();
    void OnConfigureScl();

    // What Configure with SCD/CID/IID file runs; the configurator while none is set.
    using SclConfigureFactory = std::function<std::unique_ptr<ISclConfigureJob>()>;
    void SetSclConfigureFactory(SclConfigureFactory factory) { m_sclConfigureFactory = std::move(factory); }
    // The windows the IEC 61850 objects ask through: the "SCL Generation Options" dialog, and the
    // configurator's file and IED choice. None answers as Cancel.
    void SetSclOptionsChooser(std::function<bool(CSclOptionFlags&)> choose) { m_chooseSclOptions = std::move(choose); }
    void SetSclConfiguratorDialogs(std::function<void(CSclConfigurator&)> install)
    {
        m_installSclConfiguratorDialogs = std::move(install);
    }

private:
    // The frame of the guarded device transfers: `transfer` runs with the port locked and the idle
    // disconnection stopped; `afterReady` once the status shows "Ready", before the device is
    // checked. False when the command did not run (it runs already, no port, no lock).
    bool RunGuardedTransfer(platform::CSemaphore& guard, const std::function<void(CComPort&)>& transfer,
                            const std::function<void()>& afterReady = {});
    // A failed transfer: a disconnection after errors or a cancel, else the relay's remaining lines dropped.
    void EndFailedTransfer(CComPort& port);
    void OpenTransferProgress(CComPort& port, int operation);
    void RereadIec61850Groups(CComPort& port);
    // The frame's choosers handed to a model of the IEC 61850 commands.
    void PrepareSclModel(CSclModel& model);

    CMainFrame& m_frame;
    // The frame's document and progress window, which live as long as it.
    CMorvex3Doc& m_document;
    CProgressLogDlg& m_progress;
    CWriteCompareCommands& m_writing;
    SclConfigureFactory m_sclConfigureFactory;
    std::function<bool(CSclOptionFlags&)> m_chooseSclOptions;
    std::function<void(CSclConfigurator&)> m_installSclConfiguratorDialogs;
    // A long transfer's own semaphore, tried without waiting.
    platform::CSemaphore m_icdGuard{1, 1};
    platform::CSemaphore m_configureGuard{1, 1};
    platform::CSemaphore m_deviceNetGuard{1, 1};
    platform::CSemaphore m_etherNetIpGuard{1, 1};
};

void RegisterIec61850Commands(CFrameCommandHandlers& handlers, CIec61850Commands& commands);
