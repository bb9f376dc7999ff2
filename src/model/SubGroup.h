#pragma once
// A group whose items come from a text list, one item per line, rather than from the relay's
// menu: the special groups keep their column lists in such groups. An item whose name does not
// begin with a digit is described on the relay.

#include "model/ParamGroup.h"

#include <string_view>

class CSubGroup : public CParamGroup {
public:
    // One item for each line of `textList`; a name of 32 characters or more leaves the item
    // unnamed and says "Too long ID(4)".
    void CreateItems(std::u16string_view textList, CComPort* port, CProgressLogDlg* progress);

    // From its sub-group record through its parameter records; false when it stopped at another
    // record, which is where the file is left.
    bool LoadFromDocument(CSettingsTextFile& file) override;
    // The sub-group record ("     SUBGROUP:" with one blank) and its items' records.
    bool SaveToDocument(CSettingsTextFile& file) override;
    // The archive record: the item count and that many items.
    void SerializeItems(CArchiveReader& archive);
};
