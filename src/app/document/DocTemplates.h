#pragma once
// The document types the program registers: the old settings format first, then the current one
// (the program's own, or the edition's under another program name), COMTRADE and raw records.
// A document string holds, separated by '\n': window title, document name, file-new name,
// filter name, filter extension, registry type and registry name.

#include <vector>

class CProgramName;

struct DocTemplate {
    int id;
    const char* documentString;
};

// Template 118, registered before the shell command.
const DocTemplate& OldFormatTemplate();
// Templates 119 (or 126 for another program name), 120 and 124, registered after it.
std::vector<DocTemplate> CurrentTemplates(const CProgramName& name);
