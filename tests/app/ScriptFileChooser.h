#pragma once
// A file chooser for tests: it records what each dialog was asked to show and answers with the
// paths given, in order (cancel once they are used up).

#include "common/FileChooser.h"

#include <deque>
#include <vector>

class ScriptFileChooser : public IFileChooser {
public:
    std::optional<QString> ChooseFile(const FileDialogRequest& request) override
    {
        requests.push_back(request);
        if (answers.empty())
            return std::nullopt;
        const QString answer = answers.front();
        answers.pop_front();
        return answer;
    }

    std::deque<QString> answers;
    std::vector<FileDialogRequest> requests;
};
