/*
 * Keeps the document strings as constants and picks the settings type that fits the program name.
 */
#include "app/document/DocTemplates.h"

#include "app/application/ProgramName.h"

namespace {

// The two '\n' in a row leave the document name empty, so ZOLTCFG is the third field and .mxs the
// fifth.
constexpr DocTemplate kOld{118, "%s\n\nZOLTCFG\nMorvex Files (*.mxs)\n.mxs\nMorvex3.Document\nMorvex Document"};
constexpr DocTemplate kOwn{119, "%s\n\nZOLTCFG\nZOLTCFG Files (*.zf2)\n.zf2\nZOLTCFG.Document\nZOLTCFG Document"};
constexpr DocTemplate kEdition{126, "%s\n\nKVT\nKVT Files (*.zf2)\n.zf2\nKVT.Document\nKVT Document"};
constexpr DocTemplate kComtrade{120, "%s\n\nZOLTCFG\nCOMTRADE Files (*.cfg)\n.cfg\nRecord.Document\nDisturbance Record"};
constexpr DocTemplate kRaw{124, "%s\n\nZOLTCFG\nRaw Record Files (*.dri)\n.dri\nRecord.Document\nDisturbance Record"};

} // namespace

const DocTemplate& OldFormatTemplate()
{
    return kOld;
}

std::vector<DocTemplate> CurrentTemplates(const CProgramName& name)
{
    // The main edition gets 119, 120, 124 and another one 126, 120, 124; 119 and 126 share the
    // extension .zf2 and are not returned together.
    return {name.IsMainEdition() ? kOwn : kEdition, kComtrade, kRaw};
}
