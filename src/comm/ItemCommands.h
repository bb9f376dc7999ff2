#pragma once
// The item commands of a device port: reading and writing one item ("g", "s"), writing with
// read-back, several elements in one line ("sm") and describing an item ("?"), with the ENUM
// choices read from a description. Every one fails at once on a closed port. It remembers whether
// the device takes "sm".

#include "comm/ItemDescription.h"

#include <string>
#include <string_view>
#include <vector>

class CCommandTransaction;
class CPortLine;
class CProgressLogDlg;

class CItemCommands {
public:
    CItemCommands(CPortLine& line, CCommandTransaction& transaction) : m_line(line), m_transaction(transaction) {}

    int GetItem(std::string_view name, std::string& value, size_t size, CProgressLogDlg* progress);
    int SetItem(std::string_view name, std::string_view value, CProgressLogDlg* progress);
    int SetItemVerified(std::string_view name, std::string_view value, CProgressLogDlg* progress);
    // The same with a UTF-16 value, whose UTF-8 form is shorter than 96 bytes.
    int SetItemW(std::string_view name, std::u16string_view value, CProgressLogDlg* progress);
    int SetItemVerifiedW(std::string_view name, std::u16string_view value, CProgressLogDlg* progress);
    int SetMultiple(std::string_view name, int first, const std::vector<std::string>& values, CProgressLogDlg* progress);
    bool DetectSetMultiple();
    bool IsMultiSetSupported() const { return m_multiSetSupported; }
    bool ReadItemDescription(std::string_view name, ItemDescription& record, CProgressLogDlg* progress);
    // The describe reply `reply` of item `name` into `record`; a reply the parser could not use
    // sets the failure flag.
    bool ParseItemDescription(std::string_view name, std::string_view reply, ItemDescription& record,
                              CProgressLogDlg* progress);
    int GetEnumIndex(std::string_view name, CProgressLogDlg* progress);

    // One command without a reply kept, and once more after a failure that leaves the port
    // usable (not cancelled, not in the no-response state).
    bool SendWithRepeat(const std::string& command, size_t maxLength, CProgressLogDlg* progress);
    // The choices of an ENUM format text, as the device lists them after "ENUM ".
    static std::vector<std::string> EnumChoices(std::string_view range);

private:
    CPortLine& m_line;
    CCommandTransaction& m_transaction;
    bool m_multiSetSupported = false;
};
