#pragma once
// The commands of the connection: Connect, Quick connect and Disconnect, Read all settings from
// Device, the communication settings and continuous updating on or off. The connection itself
// (the port, the login, the worker and its timers) is CDeviceConnection's.

class CFrameCommandHandlers;
class CMainFrame;

class CConnectionCommands {
public:
    explicit CConnectionCommands(CMainFrame& frame) : m_frame(frame) {}

    void OnConnectDevice();
    void OnQuickConnect();
    void OnDisconnectDevice();
    // Read all settings from Device: the document read again from the connected device, keeping
    // the file it was bound to (not saved yet).
    void OnReadAllSettings();
    void OnCommSettings();
    void EnableContUpdate();
    void DisableContUpdate();

private:
    // Continuous updating on or off; a connection's timers follow at once.
    void SetContUpdate(bool on);

    CMainFrame& m_frame;
};

void RegisterConnectionCommands(CFrameCommandHandlers& handlers, CConnectionCommands& commands);
