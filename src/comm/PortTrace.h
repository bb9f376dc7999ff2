#pragma once
// The communication trace "serial.log" of one port, written in the program's debug mode only:
// an entry per command sent ("TX"), per reply read ("RX") and per SPA-bus frame and text line (no
// tag), each as a line feed, the tag, the local time and the data between double quotes. Passwords
// are masked by the port's tracker before they reach the file.

#include <QFile>

#include <string_view>

class CPasswordMask;

class CPortTrace {
public:
    // Reads the debug mode into the trace flags and, when it is on, creates the file anew in the
    // user's data folder. False when the file could not be made.
    bool Open();
    void Close();
    bool IsOn() const { return m_on; }
    // Extra trace lines in the progress window; on together with the trace.
    bool IsVerbose() const { return m_verbose; }
    // `outgoing`: the data is a line about to be sent, which may be a password answer.
    void Line(std::string_view tag, std::string_view data, const CPasswordMask& mask, bool outgoing);

private:
    bool m_on = false;
    bool m_verbose = false;
    QFile m_file;
};
