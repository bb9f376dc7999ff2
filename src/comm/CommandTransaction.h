#pragma once
// One command transaction of a device port: the command line sent, the reply read up to the
// prompt, error and information lines told apart, up to three retries with their progress lines,
// and the result code; also the liveness check that decides between "the device answers, but not
// to this command" and no response, and the keep-alive of a port that may have been idle.

#include <optional>
#include <string>
#include <string_view>

class CComPort;
class CProgressLogDlg;

class CCommandTransaction {
public:
    // `quiet`: a liveness check made for a caller that tells of the failure itself, so that the
    // communication error is told once.
    explicit CCommandTransaction(CComPort& port, bool quiet = false) : m_port(port), m_quiet(quiet) {}

    // A TransactionResult.
    int Run(std::string_view command, std::string* reply, std::optional<std::string_view> prompt, bool retry,
            CProgressLogDlg* progress, size_t maxLength);
    // One attempt over the text protocol: an attempt code, the reply in `reply`, and the line to
    // log before a repetition in `retryText`.
    int TextAttempt(std::string_view command, std::string_view& reply, std::optional<std::string_view> prompt,
                    CProgressLogDlg* progress, size_t maxLength, std::string& retryText);
    bool CheckAlive(bool showMessage, CProgressLogDlg* progress);
    int KeepAlive();

private:
    // How the attempts ended when none succeeded.
    enum class Last { None, DeviceError, TooLong, NotThisCommand };
    // A device error reply of an attempt: the result when it ends the transaction.
    std::optional<int> DeviceError(std::string_view command, std::string_view answer, CProgressLogDlg* progress,
                                   std::string& retryText);
    int AttemptsUsedUp(Last last, CProgressLogDlg* progress);
    void LogErrorLines(std::string_view reply, CProgressLogDlg* progress);
    // A device that is already sending: alive once the line is quiet.
    bool WaitUntilQuiet(CProgressLogDlg* progress);

    CComPort& m_port;
    bool m_quiet;
};
