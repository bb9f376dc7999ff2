#pragma once
// The plain warning box of the connection dialogs: one OK button, the program name as caption.

#include <string_view>

void ShowProgramWarning(std::string_view text);
