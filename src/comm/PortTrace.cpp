/*
 * Writes masked, timed entries to a log file. Open decides from the debug mode whether there is a
 * trace, and Line drops entries while there is none.
 */
#include "comm/PortTrace.h"

#include "comm/PasswordMask.h"
#include "common/FormatText.h"
#include "common/ProgramContext.h"
#include "platform/ProgramFiles.h"

#include <QTime>

bool CPortTrace::Open()
{
    const bool debug = ProgramContext::Current().IsDebugMode();
    m_on = debug;
    m_verbose = debug;
    if (!debug)
        return true;
    // QFile must be closed before it is given a name.
    if (m_file.isOpen())
        m_file.close();
    const auto path = platform::CProgramFiles::UserDataPath("serial.log");
    if (path)
        m_file.setFileName(*path);
    return path && m_file.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

void CPortTrace::Close()
{
    if (!m_file.isOpen())
        return;
    m_file.flush();
    m_file.close();
}

void CPortTrace::Line(std::string_view tag, std::string_view data, const CPasswordMask& mask, bool outgoing)
{
    if (!m_on || !m_file.isOpen())
        return;
    // Masking works on a copy, so the caller's bytes stay as they are.
    std::string text(data);
    if (outgoing)
        mask.ApplyToOutgoing(text);
    else
        mask.Apply(text);
    const QTime now = QTime::currentTime();
    // A "TX" entry at five past nine begins with TX 09:05:00.
    std::string entry = "\n" + std::string(tag) + " " +
                        FormatText("%02d:%02d:%02d", now.hour(), now.minute(), now.second()) + " \"" + text + "\"";
    m_file.write(entry.data(), static_cast<qint64>(entry.size()));
}
