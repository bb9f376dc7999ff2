#pragma once
// Runs a ".run" script against the connected device: one parenthesised statement a line that
// sends commands and compares the replies, with loop counters, named numeric variables, waits,
// limit checks, an error exit and up to five extra serial ports for auxiliary equipment.
//
// A runner lives for one run. The caller holds the device port's lock for the whole run, which
// happens on the user-interface thread; every wait pumps messages so that Stop stays usable.

#include "comm/ComPort.h"
#include "comm/ScriptLoop.h"
#include "comm/ScriptVariable.h"

#include <QString>

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CProgressLogDlg;

class CScriptRunner {
public:
    static constexpr size_t kExtraPorts = 5;
    static constexpr size_t kLoops = 10;
    static constexpr size_t kVariables = 20;
    // The longest statement text, also after substitution; a longer one stops the script.
    static constexpr size_t kLongestText = 1023;
    static constexpr size_t kLongestVariableText = 1024;
    static constexpr size_t kLongestReadLine = 127;

    CScriptRunner() = default;
    virtual ~CScriptRunner();
    CScriptRunner(const CScriptRunner&) = delete;
    CScriptRunner& operator=(const CScriptRunner&) = delete;

    // Reads the whole file and splits it into lines; false when nothing could be read.
    bool LoadScript(const QString& file);
    void FreeScript();
    // Runs the loaded script on the device port; true when its end was reached.
    bool RunScript(CComPort& port, CProgressLogDlg* window);

    // Replaces every "%" reference in place; false on a bad reference.
    bool SubstituteVariables(std::string& text) const;
    double GetVariable(std::string_view name) const;
    // False when all slots hold other names. The value changes only when the expression can be
    // evaluated.
    bool SetVariable(std::string_view name, std::string_view expression);
    // The same for a UTF-16 text of at most 1024 characters.
    bool SetVariableW(std::string_view name, std::u16string_view text);

    const std::vector<std::string>& Lines() const { return m_lines; }
    size_t LineBreaks() const { return m_lineBreaks; }

private:
    enum class Outcome { GoOn, Stop };
    struct Run;
    using Statement = std::optional<Outcome> (CScriptRunner::*)(Run&, const char*);
    static const std::array<Statement, 17> kStatements;

    // The statements in the order they are tried; none when the line is not that statement.
    std::optional<Outcome> Echo(Run& run, const char* line);
    std::optional<Outcome> Send(Run& run, const char* line);
    std::optional<Outcome> SendToPort(Run& run, const char* line);
    std::optional<Outcome> WriteToPort(Run& run, const char* line);
    std::optional<Outcome> ReadPort(Run& run, const char* line);
    std::optional<Outcome> CalibrationPassword(Run& run, const char* line);
    std::optional<Outcome> BeginLoop(Run& run, const char* line);
    std::optional<Outcome> EndLoop(Run& run, const char* line);
    std::optional<Outcome> OpenPort(Run& run, const char* line);
    std::optional<Outcome> WaitBoot(Run& run, const char* line);
    std::optional<Outcome> WaitPrompt(Run& run, const char* line);
    std::optional<Outcome> Expect(Run& run, const char* line);
    std::optional<Outcome> WaitMs(Run& run, const char* line);
    std::optional<Outcome> CheckLimits(Run& run, const char* line);
    std::optional<Outcome> ErrorExit(Run& run, const char* line);
    std::optional<Outcome> Set(Run& run, const char* line);
    std::optional<Outcome> Debug(Run& run, const char* line);

    // How a statement's text field was scanned.
    enum class Field { NoMatch, Bad, Ok };
    // Scans `line` with `pattern`, whose one text conversion comes last (after the number, when
    // `number` is given), and substitutes the text. Bad: too long, or a bad reference.
    Field ScanText(const char* line, const char* pattern, std::string& text, int* number = nullptr) const;
    // The statement's outcome when its field is not Ok.
    static std::optional<Outcome> Refusal(Field field);

    Outcome AliveCheck(Run& run);
    Outcome ResetDevice(Run& run);
    Outcome DeviceCommand(Run& run, const std::string& text);
    Outcome CommandOn(Run& run, CComPort& port, const std::string& text);
    Outcome HandleResult(Run& run, int result, std::string_view sent, const std::u16string& reply);
    void LogReply(Run& run, std::string_view sent, const std::u16string& reply);
    // A text about to go out on `port`: its password tracker is the one the log masks with.
    static void NoteSent(Run& run, CComPort& port, std::string_view text);
    // Adds a line when the debug level is at least `level`; a line of level 0 has none and always
    // shows. Passwords masked.
    void Log(Run& run, int level, std::string text) const;
    void LogMasked(Run& run, int level, const std::string& text) const;
    // Pumps for `ms`; false when cancelled.
    bool Wait(Run& run, uint32_t ms) const;
    void WaitForRestart(Run& run);
    // The extra port of a statement's number; none when it is not 0 to 4.
    CComPort* ExtraPort(int number);
    CScriptLoop* Loop(int number);

    std::array<CComPort, kExtraPorts> m_ports;
    std::vector<std::string> m_lines;
    size_t m_lineBreaks = 0;
    int32_t m_debugLevel = 2;
    std::array<CScriptLoop, kLoops> m_loops;
    std::array<CScriptVariable, kVariables> m_variables;
};
