/*
 * Passes each editor request straight to the main frame and keeps only a reference, so the frame
 * must outlive it; status text goes over as UTF-8.
 */
#include "app/frame/FrameEditorLink.h"

#include "app/connection/DeviceConnection.h"
#include "app/frame/MainFrame.h"
#include "common/Utf8.h"

CComPort* CFrameEditorLink::SelectActivePort()
{
    return m_frame.Connection().SelectActivePort(QString());
}

bool CFrameEditorLink::IsConnected() const
{
    return m_frame.IsConnected();
}

void CFrameEditorLink::SetStatusText(const std::u16string& text)
{
    m_frame.View().SetStatusText(Utf16ToUtf8(text));
}

void CFrameEditorLink::RepaintCaption()
{
    m_frame.View().RepaintCaption();
}
