#pragma once
// One command transaction of a device port: the command line sent, the reply read up to the
// prompt, error and information lines told apart, up to three retries with their progress lines,
// and the result code; also the liveness check that decides between "the device answers, but not
// to this command" and no response. In SPA-bus mode each attempt goes through the bus framing.
// The transaction keeps the running command and the commands the device refused.

#include "comm/RefusedCommands.h"
#include "comm/ReplyCheck.h"

#include <optional>
#include <string>
#include <string_view>

class CPortLine;
class CProgressLogDlg;
class CSpaBus;

class CCommandTransaction {
public:
    // No caller sends longer commands with "$XX" escapes; one that did would go out half-unescaped,
    // so it is refused.
    static constexpr size_t kLongestEscapedCommand = 511;

    CCommandTransaction(CPortLine& line, CSpaBus& spaBus) : m_line(line), m_spaBus(spaBus) {}

    // A TransactionResult.
    int Run(std::string_view command, std::string* reply, std::optional<std::string_view> prompt, bool retry,
            CProgressLogDlg* progress, size_t maxLength);
    // The same, where a reply that `check` finds cannot be the answer is taken as no answer to
    // this command and retried, unless the prompt's checksum vouched for it.
    int Run(std::string_view command, std::string* reply, std::optional<std::string_view> prompt, bool retry,
            CProgressLogDlg* progress, size_t maxLength, const ReplyCheck& check);
    // One attempt over the text protocol: an attempt code, the reply in `reply`, and the line to
    // log before a repetition in `retryText`.
    int TextAttempt(std::string_view command, std::string_view& reply, std::optional<std::string_view> prompt,
                    CProgressLogDlg* progress, size_t maxLength, std::string& retryText);
    bool CheckAlive(bool showMessage, CProgressLogDlg* progress) { return CheckAlive(showMessage, progress, false); }
    // A liveness check made for a caller that tells of the failure itself, so that the
    // communication error is told once.
    bool CheckAliveQuietly(CProgressLogDlg* progress) { return CheckAlive(false, progress, true); }

    // Commands the device answered "Illegal parameter".
    CRefusedCommands& RefusedCommands() { return m_refused; }
    const CRefusedCommands& RefusedCommands() const { return m_refused; }
    // The running or last command, passwords masked.
    std::string LoggedCommand() const;

private:
    // How the attempts ended when none succeeded.
    enum class Last { None, DeviceError, TooLong, NotThisCommand, DoesNotFit };
    bool CheckAlive(bool showMessage, CProgressLogDlg* progress, bool quiet);
    int Run(std::string_view command, std::string* reply, std::optional<std::string_view> prompt, bool retry,
            CProgressLogDlg* progress, size_t maxLength, bool quiet, const ReplyCheck* check = nullptr);
    // A reply that the check refuses, where no checksum guarded it.
    bool Refused(const ReplyCheck* check, std::string_view answer) const;
    // A device error reply of an attempt: the result when it ends the transaction.
    std::optional<int> DeviceError(std::string_view command, std::string_view answer, CProgressLogDlg* progress,
                                   std::string& retryText);
    int AttemptsUsedUp(Last last, CProgressLogDlg* progress, bool quiet);
    void LogErrorLines(std::string_view reply, CProgressLogDlg* progress);
    // A device that is already sending: alive once the line is quiet.
    bool WaitUntilQuiet(CProgressLogDlg* progress);

    CPortLine& m_line;
    CSpaBus& m_spaBus;
    CRefusedCommands m_refused;
    std::string m_command;  // of the running transaction
};
