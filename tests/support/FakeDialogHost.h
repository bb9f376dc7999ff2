#pragma once
// The dialog host of headless tests: each dialog that runs is opened and handed to the next script,
// which acts on it as a user would (UserType, UserClick, UserSelect, UserClose) until it ends. A
// dialog that no script expects, or that its script leaves open, is closed as with Escape and, when
// it still stays, ended as cancelled; the runs are recorded, so a test sees what it did not expect.

#include "common/DialogHost.h"
#include "common/DialogModel.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class FakeDialogHost : public IDialogHost {
public:
    struct Run {
        int templateId = 0;
        int result = 0;
        bool scripted = false;  // a script of this dialog's template acted on it
        bool leftOpen = false;  // the script did not end it
    };

    // The next dialog must be of `Dialog`'s template; `script` acts on it.
    template <class Dialog>
    void Expect(std::function<void(Dialog&)> script)
    {
        std::lock_guard lock(m_mutex);
        m_scripts.push_back({Dialog::kTemplateId, [script = std::move(script)](CDialogModel& dialog) {
                                 auto* typed = dynamic_cast<Dialog*>(&dialog);
                                 ASSERT_NE(typed, nullptr) << "not the dialog the script was written for";
                                 script(*typed);
                             }});
    }

    int RunModal(CDialogModel& dialog) override
    {
        Run run{dialog.TemplateId()};
        std::function<void(CDialogModel&)> script;
        {
            std::lock_guard lock(m_mutex);
            if (!m_scripts.empty() && m_scripts.front().templateId == run.templateId) {
                script = std::move(m_scripts.front().script);
                m_scripts.pop_front();
            }
        }
        dialog.StartModal();
        if (script && !dialog.IsEnded()) {
            run.scripted = true;
            script(dialog);
        }
        if (!dialog.IsEnded()) {
            run.leftOpen = true;
            dialog.UserClose();
        }
        if (!dialog.IsEnded())
            dialog.EndDialog(CDialogModel::kIdCancel);
        run.result = dialog.Result();
        std::lock_guard lock(m_mutex);
        m_runs.push_back(run);
        return run.result;
    }

    std::vector<Run> Runs() const
    {
        std::lock_guard lock(m_mutex);
        return m_runs;
    }
    size_t PendingScripts() const
    {
        std::lock_guard lock(m_mutex);
        return m_scripts.size();
    }
    // Scripts of dialogs that never came.
    void ClearScripts()
    {
        std::lock_guard lock(m_mutex);
        m_scripts.clear();
    }

private:
    struct Pending {
        int templateId;
        std::function<void(CDialogModel&)> script;
    };
    mutable std::mutex m_mutex;
    std::deque<Pending> m_scripts;
    std::vector<Run> m_runs;
};

// Installs a fake dialog host for the scope of a test.
class ScopedFakeDialogHost : public FakeDialogHost {
public:
    ScopedFakeDialogHost() { IDialogHost::SetCurrent(this); }
    ~ScopedFakeDialogHost() override { IDialogHost::SetCurrent(nullptr); }
    ScopedFakeDialogHost(const ScopedFakeDialogHost&) = delete;
    ScopedFakeDialogHost& operator=(const ScopedFakeDialogHost&) = delete;
};
