#pragma once
// The template files "<type>_<version>.zfm" in the program's "configs" folder.

#include "xrio/ConfigTemplate.h"

#include <QString>

#include <optional>
#include <string>
#include <vector>

inline constexpr const char* kConfigsFolder = "configs";
inline constexpr const char* kTemplateSuffix = ".zfm";

// Orders version texts so that the highest comes last: runs of digits compare by their number
// ("1.10" after "1.9"), other characters as they are.
bool VersionLess(const std::string& a, const std::string& b);

// The versions of `type`'s templates in `folder`, lowest first; none for a type that is no safe
// file-name part.
std::vector<std::string> ListTemplateVersions(const QString& folder, const std::string& type);

// The path of the template of `type` and `version` in `folder`; nothing when either would make
// the name leave the folder.
std::optional<QString> TemplatePath(const QString& folder, const std::string& type, const std::string& version);

// The lines of a template file, each without its LF and a CR before it; nothing when the file
// does not open.
std::optional<TemplateLines> ReadTemplateLines(const QString& path);
