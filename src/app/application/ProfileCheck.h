#pragma once
// A settings file that cannot be read as settings would be overwritten, and lost, by the next
// write; it is set aside instead, and the program starts on a fresh one.

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace platform {
class CProfile;
}

// When the profile's file exists and does not read as settings, renames it to a name beside it
// ("<file>.unreadable", numbered when taken) and opens the profile anew through `reopen`. The
// name it was kept under, or nothing when the file was fine (or could not be moved).
std::optional<QString> SetAsideUnreadableProfile(std::unique_ptr<platform::CProfile>& profile,
                                                 const std::function<std::unique_ptr<platform::CProfile>()>& reopen);
