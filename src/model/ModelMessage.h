#pragma once
// The plain message boxes of the device model ("Too long ID(3)", "Memory error!" and the like):
// shown through the host, so that a read on the communication worker thread asks the user-
// interface thread to show them, under the program's name.

#include <string>

void ShowModelMessage(const std::string& text);
