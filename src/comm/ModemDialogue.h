#pragma once
// The Hayes modem dialogue of a serial device port: a command line and the modem's answer, the
// call made when the port opens ("AT", the init string, the dial command and number, then CONNECT
// or OK) and the hang-up when it closes ("+++" between guard times, then "ATH0"). It keeps the
// modem's init string, dial command and phone number.

#include <cstddef>
#include <string>
#include <string_view>

class CPortLine;
class CProgressLogDlg;

class CModemDialogue {
public:
    explicit CModemDialogue(CPortLine& line) : m_line(line) {}

    void SetNumber(std::string initString, std::string dialCommand, std::string phoneNumber);

    // One step: the length of the modem's answer (at most `size` bytes kept in `answer`), or 0.
    size_t Command(std::string_view command, std::string& answer, size_t size, CProgressLogDlg* progress);
    // Makes the call on the open line: true when connected, else the port is closed.
    bool Dial(CProgressLogDlg* progress);
    void HangUp();

private:
    // The answer to `command` ends in "OK"; `retry` sends it once more when nothing came back.
    bool AnswersOk(std::string_view command, bool retry, CProgressLogDlg* progress);
    // One more line of the modem's; false when none came.
    bool ReadAnswer(char* line, size_t size, size_t& length, CProgressLogDlg* progress);

    CPortLine& m_line;
    std::string m_initString;
    std::string m_dialCommand;
    std::string m_phoneNumber;
};
