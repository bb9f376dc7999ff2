#pragma once
// An older version kept its settings under the name "Morvex7"; they are discarded at start-up.

#include <QString>

// Removes "<configFolder>/Morvex7.ini" and the ".ini" files of "<configFolder>/Morvex7/" (the
// folder too once it is empty). Nothing else is touched. True when something was removed.
bool DeleteOlderVersionProfile(const QString& configFolder);
