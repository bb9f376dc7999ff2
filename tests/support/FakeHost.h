#pragma once
// The host of headless tests: it records every message box and progress window asked for, from
// any thread, and answers catalog questions from a script (Cancel once the script is used up).

#include "common/Host.h"
#include "common/MessageCatalog.h"

#include <deque>
#include <mutex>
#include <string>
#include <vector>

class FakeHost : public IHost {
public:
    struct Question {
        int code;
        uint32_t flags;
        std::vector<MessageArg> args;
    };
    struct Message {
        std::string text;
        std::string caption;
        SystemIcon icon;
    };

    // The answers to the next questions, in order.
    void Answer(std::initializer_list<int> answers)
    {
        std::lock_guard lock(m_mutex);
        m_answers.insert(m_answers.end(), answers);
    }

    int AskMessage(int code, uint32_t flags, const std::vector<MessageArg>& args) override
    {
        std::lock_guard lock(m_mutex);
        m_questions.push_back({code, flags, args});
        return NextAnswer();
    }
    int AskQuestion(const MessageBoxContent& content) override
    {
        std::lock_guard lock(m_mutex);
        m_prepared.push_back(content);
        return NextAnswer();
    }
    void ShowSystemMessage(const std::string& text, const std::string& caption, SystemIcon icon) override
    {
        std::lock_guard lock(m_mutex);
        m_messages.push_back({text, caption, icon});
    }
    void ShowProgressWindow(const std::shared_ptr<CProgressLogState>&) override
    {
        std::lock_guard lock(m_mutex);
        ++m_windowsShown;
    }
    void CloseProgressWindow(const std::shared_ptr<CProgressLogState>&) override
    {
        std::lock_guard lock(m_mutex);
        ++m_windowsClosed;
    }

    std::vector<Question> Questions() const
    {
        std::lock_guard lock(m_mutex);
        return m_questions;
    }
    // The questions asked with a prepared box.
    std::vector<MessageBoxContent> PreparedQuestions() const
    {
        std::lock_guard lock(m_mutex);
        return m_prepared;
    }
    std::vector<Message> Messages() const
    {
        std::lock_guard lock(m_mutex);
        return m_messages;
    }
    int WindowsShown() const
    {
        std::lock_guard lock(m_mutex);
        return m_windowsShown;
    }
    int WindowsClosed() const
    {
        std::lock_guard lock(m_mutex);
        return m_windowsClosed;
    }

private:
    int NextAnswer()
    {
        if (m_answers.empty())
            return kResultCancel;
        const int answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }

    mutable std::mutex m_mutex;
    std::deque<int> m_answers;
    std::vector<Question> m_questions;
    std::vector<MessageBoxContent> m_prepared;
    std::vector<Message> m_messages;
    int m_windowsShown = 0;
    int m_windowsClosed = 0;
};

// Installs a fake host for the scope of a test.
class ScopedFakeHost : public FakeHost {
public:
    ScopedFakeHost() { IHost::SetCurrent(this); }
    ~ScopedFakeHost() override { IHost::SetCurrent(nullptr); }
    ScopedFakeHost(const ScopedFakeHost&) = delete;
    ScopedFakeHost& operator=(const ScopedFakeHost&) = delete;
};
