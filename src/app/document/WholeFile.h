#pragma once
// Files the commands write in one go: the new content replaces the old only once it is all on
// disk, so a failed write leaves the file that was there.

#include <QString>

#include <string_view>

bool WriteWholeFile(const QString& path, std::string_view bytes);
