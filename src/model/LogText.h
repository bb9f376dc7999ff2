#pragma once
// The English or Finnish form of a model text, by the language of the progress window it goes to.

#include "common/ProgressLogDlg.h"

#include <string_view>

inline std::string_view LogText(const CProgressLogDlg* progress, std::string_view english, std::string_view finnish)
{
    return progress != nullptr && progress->GetLanguage() == 1 ? finnish : english;
}
