#pragma once
// The English or Finnish form of a text that goes to a progress window, by the window's language.

#include "common/ProgressLogDlg.h"

#include <string_view>

// A line for the progress window of an operation, when it has one.
inline void LogLine(CProgressLogDlg* progress, std::string_view text)
{
    if (progress != nullptr)
        progress->AddLine(text);
}

inline std::string_view LogText(const CProgressLogDlg* progress, std::string_view english, std::string_view finnish)
{
    return progress != nullptr && progress->GetLanguage() == 1 ? finnish : english;
}

// A fixed text and its Finnish twin.
struct Twin {
    const char* english;
    const char* finnish;
};

inline const char* TextOf(const Twin& twin, const CProgressLogDlg* progress)
{
    return progress != nullptr && progress->GetLanguage() == 1 ? twin.finnish : twin.english;
}
