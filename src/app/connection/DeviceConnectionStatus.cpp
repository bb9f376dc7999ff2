// CDeviceConnection: the status bar's texts while the connection works, in the user's language.

#include "app/connection/DeviceConnection.h"
#include "app/frame/MainFrame.h"

// Sets the status bar's text and m_inOperation together: a busy text raises the flag, the ready
// text drops it and enables the panes. A caller gives either a text or a kind, which StatusText
// turns into the text for the user's language.
void CDeviceConnection::ShowBusyStatus(const std::string& text)
{
    m_inOperation = true;
    View().SetStatusText(text);
}

void CDeviceConnection::ShowReadyStatus()
{
    m_inOperation = false;
    View().SetStatusText("Ready");
    View().EnablePanes();
}

std::string CDeviceConnection::StatusText(int kind) const
{
    switch (kind) {
    case kBusyWriting:
        return m_frame.Text("Writing settings to device...", "Päivitetään laitteen asetuksia...");
    case kBusyReading:
        return m_frame.Text("Reading parameters...", "Luetaan asetuksia...");
    case kBusyDisconnecting:
        return m_frame.Text("Disconnecting...", "Suljetaan yhteyttä...");
    case kStatusReady:
        return m_frame.Text("Ready", "Valmis");
    // A kind without a case of its own gets this general text.
    default:
        return m_frame.Text("Communicating with the device...", "Kommunikointi käynnissä...");
    }
}

void CDeviceConnection::ShowBusyStatus(int kind)
{
    ShowBusyStatus(StatusText(kind));
    View().UpdateToolbar();
}
