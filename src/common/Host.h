#pragma once
// The one narrow way by which code below the application reaches the user: catalog messages and
// plain message boxes, and the windows of progress dialogs. The windowed program installs a Qt
// host; headless runs keep the silent default; tests install a recording fake. Every call may come
// from any thread: an implementation that shows windows does so on the user-interface thread.

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

class CProgressLogState;
struct MessageBoxContent;

// An argument of a catalog message: an integer for "%d", a UTF-16 text for "%s".
using MessageArg = std::variant<int32_t, std::u16string>;

// Results of a message box, as the platform numbers them.
enum MessageResult : int {
    kResultOk = 1,
    kResultCancel = 2,
    kResultYes = 6,
    kResultNo = 7,
};

// Icons of a plain message box.
enum class SystemIcon { None, Information, Warning, Error, Question };

class IHost {
public:
    virtual ~IHost() = default;

    // Shows the catalog message `code` with its flags word and arguments and waits for the answer:
    // kResultYes (also OK), kResultNo or kResultCancel. Code 26 is the range question, whose
    // arguments are the item's name and description (either may be left out); its flags are unused.
    virtual int AskMessage(int code, uint32_t flags, const std::vector<MessageArg>& args) = 0;

    // A question the catalog has no code for, in the program's message box as `content` prepares
    // it (its texts already translated); answered as AskMessage is.
    virtual int AskQuestion(const MessageBoxContent& content) = 0;

    // A plain message box with one OK button (texts UTF-8).
    virtual void ShowSystemMessage(const std::string& text, const std::string& caption, SystemIcon icon) = 0;

    // The window of a progress dialog is to be shown, or taken down. The view keeps the state it
    // shows, so the dialog object may go before its window does.
    virtual void ShowProgressWindow(const std::shared_ptr<CProgressLogState>& state) = 0;
    virtual void CloseProgressWindow(const std::shared_ptr<CProgressLogState>& state) = 0;

    // The host in use; never null (the silent host until one is installed).
    static IHost& Current();
    // Installs a host (null: back to the silent one). The caller keeps it alive while installed.
    static void SetCurrent(IHost* host);
};

// The silent host of headless runs: no windows, every question answered Cancel.
class CSilentHost : public IHost {
public:
    int AskMessage(int, uint32_t, const std::vector<MessageArg>&) override { return kResultCancel; }
    int AskQuestion(const MessageBoxContent&) override { return kResultCancel; }
    void ShowSystemMessage(const std::string&, const std::string&, SystemIcon) override {}
    void ShowProgressWindow(const std::shared_ptr<CProgressLogState>&) override {}
    void CloseProgressWindow(const std::shared_ptr<CProgressLogState>&) override {}
};
