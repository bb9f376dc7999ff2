#pragma once
// The name, type and values of an item or group. Values travel as text: element i of a value is
// line i of a CTextLines, and numbers are parsed from that text only when a caller asks for one.
// The device list holds what was last read from or written to the device, the current list what
// is shown and edited.

#include "comm/ReplyCheck.h"
#include "common/TextLines.h"
#include "model/ParamAccess.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class CComPort;
class CProgressLogDlg;

// What a comparison with the device found; the two bits may come together.
enum CompareFlags : int {
    kCompareSame = 0,
    kCompareDifferent = 1,   // an element differs from the device's
    kCompareIncomplete = 2,  // not everything could be compared: no answer, a failed read, a cancel
};

// The item commands that FormatCommand builds.
enum ItemCommandKind : int {
    kCommandSet = 0,
    kCommandGet = 1,
    kCommandDescribe = 2,
};

class CParamValue : public CParamAccess {
public:
    static constexpr std::size_t kMaxNameBytes = 32;
    static constexpr std::size_t kMaxTypeKeywordBytes = 18;
    // The caller's buffer of GetValueText holds 900 characters with its terminator.
    static constexpr std::size_t kValueTextSize = 900;
    // Put in front of an element that the device refused or that failed a check.
    static constexpr std::u16string_view kErrorMark = u"ERROR ";
    // The choice index of an element that is none of the choices.
    static constexpr int32_t kNoChoice = 999;
    // Its value becomes the access password once the device has taken it.
    static constexpr std::string_view kChangePasswordItem = "Change_pwd";

    int32_t GetChoiceIndex() const { return m_choiceIndex; }
    void SetChoiceIndex(int32_t index) { m_choiceIndex = index; }
    int32_t GetElementCount() const { return m_elementCount; }
    void SetElementCount(int32_t count) { m_elementCount = count; }

    // The item's ID (a decimal number for a marker item) and the first word of its format text,
    // UTF-8, each cut to its size at a character boundary.
    const std::string& GetName() const { return m_name; }
    void SetName(std::string_view name);
    const std::string& GetTypeKeyword() const { return m_typeKeyword; }
    void SetTypeKeyword(std::string_view keyword);

    CTextLines& GetValueList() { return m_values; }
    const CTextLines& GetValueList() const { return m_values; }
    CTextLines& GetDeviceValueList() { return m_deviceValues; }
    const CTextLines& GetDeviceValueList() const { return m_deviceValues; }

    // Element i of the current list; empty past the end.
    std::u16string GetValue(int i) const;
    // Element i as the 900-character buffer of the editors takes it: cut to 899 characters so
    // that the terminator fits. Nothing past the end.
    std::optional<std::u16string> GetValueText(int i) const;
    // The decimal number at the start of element i, as the C library reads it (leading white
    // space, a sign, digits); 0 when the element is missing or holds no number, the nearest
    // 32-bit value when it is out of range.
    int32_t GetValueInt(int i) const;

    // Writes element i of the current list; missing lines up to i are added.
    void SetValue(int i, std::u16string_view text);
    void SetValueUtf8(int i, std::string_view text);
    // Writes n in decimal and returns the number that element i held before.
    int32_t SetValueInt(int i, int32_t n);

    // Element i of both lists is the same text; an element missing from a list reads as empty,
    // so that two lists that both lack it agree.
    static bool ElementsAgree(const CTextLines& a, const CTextLines& b, int i);

    std::u16string GetDeviceValue(int i) const;
    int32_t GetDeviceValueInt(int i) const;
    // Writes element i of the device list and returns its old text.
    std::u16string ExchangeDeviceValue(int i, std::u16string_view text);

    // Characters of the longest of the first element-count current elements.
    std::size_t GetMaxValueLength() const;

    // SetErrorMark leaves an element that already holds the mark alone; ClearErrorMark removes
    // the mark and everything before it.
    void SetErrorMark(int i);
    void ClearErrorMark(int i);
    bool HasErrorMark() const;
    // Whether element i holds the mark; below 0: whether any element does.
    bool HasErrorMarkAt(int i) const;
    // The mark is what the page shows of a refusal, never a value: what goes to the relay, a
    // script, a document or an export is the element without it.
    std::u16string GetUnmarkedValue(int i) const;
    std::u16string GetUnmarkedValueText() const;

    bool IsHarmonics() const;
    // The item is "pwd", "Change_pwd" or the device's password item: its values are never written down in clear.
    bool IsPasswordItem() const;
    bool IsOmcItem() const;
    // An "OMC_" item of more than 10 elements whose current list holds more than 10 lines but
    // fewer than the element count takes the line count as its element count. Returns the count.
    int32_t TrimOmcCount();

    // "??" and the name; "g" and the name, with "[i]" after element 0; "s" with the name, the
    // index after element 0 and "=" current element i. A STRING or ENUM value goes in quotes when
    // it holds a blank, a tab or an apostrophe, and an empty one as a quoted blank. UTF-8.
    std::string FormatCommand(ItemCommandKind kind, int i) const;

    // Reads the elements from `first` up to the element count, one get command each. Without
    // `overwrite` an element that the user changed (its current and device values differ) keeps
    // both values. The lists change only when the read ends normally (true); a device error on one
    // element skips it. No response or a cancel gives false and changes nothing. A reply that
    // `check` finds cannot be the element's value is asked for again; one that never fits leaves
    // the element as it was, with the port's failure flag set.
    bool ReadFromDevice(CComPort& port, int first, bool overwrite, CProgressLogDlg* progress,
                        const ReplyCheck& check = ReplyCheck());

    // --- Writing (ParamValueWrite.cpp) ---------------------------------------------------------
    // Sends the elements to the device: all of them, or those whose current value differs from
    // the device value. Runs of elements go in multi-set blocks when the device takes them, else
    // each element goes alone; a refused value is tried once more in the text older firmware used
    // for it. 0 when the device stopped answering, the port was lost or aborted; 1 when nothing
    // had to be sent; 2 when values were sent. Elements the device refused carry the error mark.
    int WriteToDevice(CComPort* port, CProgressLogDlg* progress, bool allElements);
    // Block-writes the runs of changed elements; true when every run was taken.
    bool WriteChangedRuns(CComPort& port, CProgressLogDlg* progress);
    // One multi-set block of at most 25 elements from `first`: how many the device took, 0 when
    // it takes no blocks, a value is too long for one or the device refused.
    int WriteBlock(CComPort& port, CProgressLogDlg* progress, int first, int count);
    // The text that older firmware used for the current value of element i, or none.
    std::optional<std::u16string> GetLegacyAlias(CComPort& port, int i) const;

    // --- Comparing (ParamValueCompare.cpp) ----------------------------------------------------
    // Reads the elements from `first` on from the device and compares them with the current
    // values, appending a line "index TAB model value TAB device value" per differing element to
    // `text` when given. Changes neither list. CompareFlags.
    // `check` as for reading: a damaged reply is asked for again rather than shown as a difference.
    int CompareSettings(CComPort& port, std::string* text, int first, CProgressLogDlg* progress = nullptr,
                        const ReplyCheck& check = ReplyCheck());

    // --- Script lines (ParamGroupScript.cpp) -------------------------------------------------
    // "(send '<command>')" with the set command (or another `kind`) of element i; none when the
    // command cannot stand in a script statement unchanged (it holds a quote or a "%", which the
    // script runner reads as the statement's end or a variable, or it is too long).
    std::optional<std::string> FormatScriptCommand(ItemCommandKind kind, int i) const;
    // Appends a set statement and a prompt wait for every element (an "OMC_" item's count trimmed
    // first). A password item's elements and elements that cannot stand in a statement become
    // comment lines instead; returns the number of the latter.
    int WriteScript(std::string& out);

    // Adds '"s name[i]=value" FAILED' (`set`) or '"g name[i]" FAILED' to the window's error list
    // unless it is there already, and counts an error. A password item's value is masked.
    void LogTransferFailure(int i, CProgressLogDlg* progress, bool set) const;

private:
    // How one element's set command ended.
    enum class ElementWrite { Sent, Refused, Stopped };
    // "name" or "name[i]"; element 0 with "[0]" when `indexAlways`.
    std::string ElementName(int i, bool indexAlways) const;
    // A legacy text the device took replaces the value in both lists.
    void TakeAlias(int i, std::u16string_view alias);
    // The short item commands for an item of one or two elements; false when the element must go
    // with the set command instead.
    bool WriteWithItemCommands(CComPort& port, CProgressLogDlg* progress, int i, bool& sent);
    ElementWrite WriteWithSetCommand(CComPort& port, CProgressLogDlg* progress, int i);

    int32_t m_choiceIndex = 0;
    int32_t m_elementCount = 0;
    std::string m_name;
    std::string m_typeKeyword;
    CTextLines m_deviceValues;
    CTextLines m_values;
};
