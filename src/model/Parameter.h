#pragma once
// One item of the relay's database: a setting, a measurement, a command, a text or a marker. The
// item learns what it is from its description ("? name"): its ACCESS words become read and write
// rights for the current login level, the first word of its format text its type. A marker is an
// item whose name is a number; it is never described or read, and its number changes the flags
// of the items after it.
//
// Items of the same name in several groups are twins: a value read or written for one is copied
// to the others. An item may depend on a condition item (the marker 13 blocks) and may own a
// display item.

#include "model/PageView.h"
#include "model/ParamDisplayItem.h"
#include "model/ParamFormat.h"
#include "model/TypeCodeRun.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CArchiveReader;
class CChangeLog;
class CComPort;
class CDevice;
class CParamGroup;
class CProgressLogDlg;
class CSettingsTextFile;

// How an item's value is shown and edited.
enum FormatKind : int {
    kFormatOther = 0,
    kFormatString = 1,
    kFormatRange = 2,
    kFormatChoice = 3,   // ENUM or SET
    kFormatToggle = 4,   // an ENUM with the two choices of "ForceFlag"
};

// What the output matrix keeps per item, and alone sets and reads: an output's kind name and
// index within the kind, the flag byte (in use, active; a connection row's active flag) and the
// count of rows connected to a column. The flags are written by the worker's poll and read by
// drawing without a lock.
struct MatrixItemState {
    static constexpr uint8_t kInUse = 0x1;
    static constexpr uint8_t kActive = 0x4;

    std::string kindName;
    int32_t kindIndex = 0;
    std::atomic<uint8_t> flags{0};
    int32_t connectedRows = 0;

    bool Has(uint8_t bit) const { return (flags.load() & bit) != 0; }
    void Set(uint8_t bit, bool on)
    {
        if (on)
            flags.fetch_or(bit);
        else
            flags.fetch_and(static_cast<uint8_t>(~bit));
    }
};

class CParameter : public CParamFormat {
public:
    // Type words of this many characters or more are refused.
    static constexpr std::size_t kLongestTypeWord = 15;

    CParameter();
    CParameter(const CParameter&) = delete;
    CParameter& operator=(const CParameter&) = delete;
    ~CParameter() override;

    // The code of a marker item: its name is a nonzero decimal number and nothing but blanks
    // follows it ("12 " is marker 12; "33abc" and "0" are no markers).
    static std::optional<int32_t> MarkerCode(std::string_view name);
    bool IsMarker() const { return MarkerCode(GetName()).has_value(); }

    // Description. ReadInfo describes the item on the device and applies what it says; InitOffline
    // applies the fields already held, for a document opened without a device.
    bool ReadInfo(CComPort* port, uint32_t readMask, CProgressLogDlg* progress);
    bool InitOffline(CProgressLogDlg* progress);
    // Access words, type keyword, choice index, element count and the unit flag; nothing while the
    // description is not yet applied (ReadAccess 0x20).
    void ApplyInfo();
    // The access words for the current login level under the write-level cap. A lock-exempt list
    // given is remembered for the calls without one.
    void ApplyAccessWords(const std::vector<std::string>* lockExempt = nullptr);
    void ParseTypeKeyword();
    FormatKind GetFormatKind() const;

    // Value reading. ReadValue reads the item's value with the get command, or its whole
    // description while that is not applied yet or the mask asks for it (0x400). False without a
    // port, for a marker, for an item that may not be read with "g", and when the read failed;
    // true also when the mask excludes the item and nothing is read.
    bool ReadValue(CComPort* port, uint32_t readMask, CProgressLogDlg* progress);
    // Merges tab-separated UTF-8 values into the elements from `first` on; an element the user
    // changed takes its field only with `overwrite`. Returns the index after the last field.
    int MergeValuesText(int first, std::string_view text, bool overwrite);
    // What a get reply of this item must look like to be its value (CReplyCheck).
    ReplyCheck ValueCheck() const;
    CReplyCheck::ValueKind ValueKind() const;
    // Not writable, or the element's current value equals its device value.
    bool IsElementUnchanged(int i) const;

    // Both flag words lose their 16 low bits, as for a marker item.
    void ClearBothWords();
    // Drops a trailing blank of an ENUM format text.
    void TrimEnumFormatText();

    // Marker codes: applies the code in force to this item and returns the code for the next one.
    int32_t ApplyTypeCode(int32_t code, CTypeCodeRun& run);
    // Takes the attributes of the same-named item of the first group.
    void ShareAttributes(CParameter& firstGroupItem);

    // Twins. Each link given is stored; an absent one is left as it is.
    void SetTwins(std::optional<CParameter*> previous, std::optional<CParameter*> next);
    CParameter* GetPreviousTwin() const { return m_previousTwin; }
    CParameter* GetNextTwin() const { return m_nextTwin; }
    // Copies element i (-1: all elements) to the other item where it differs, with the choice
    // index and the synchronised and changed flags; false when nothing differed.
    bool CopyValuesTo(CParameter& other, int i);
    // Copies to the twins along the chain, each way up to the first twin that already agrees.
    void PropagateToLinked(int i);
    // Takes the item out of its chain of twins, joining its neighbours.
    void UnlinkTwins();

    CParameter* GetConditionItem() const { return m_conditionItem; }
    int32_t GetConditionValue() const { return m_conditionValue; }
    void SetCondition(CParameter* item, int32_t value);
    // Some item is written and compared only while this one holds a given choice.
    bool IsConditionItem() const { return m_isConditionItem; }
    // The choice the device holds in element 0, read without touching the model's values; none
    // when the device did not answer.
    std::optional<int32_t> ReadDeviceChoice(CComPort& port, CProgressLogDlg* progress) const;

    uint8_t GetArchiveFlags() const { return m_archiveFlags; }
    void SetArchiveFlags(uint8_t flags) { m_archiveFlags = flags; }
    int32_t GetHeaderSearchStart() const { return m_headerSearchStart; }
    void SetHeaderSearchStart(int32_t index) { m_headerSearchStart = index; }

    MatrixItemState& Matrix() { return m_matrix; }
    const MatrixItemState& Matrix() const { return m_matrix; }

    CParamDisplayItem* GetDisplayItem() const { return m_displayItem.get(); }
    void SetDisplayItem(std::unique_ptr<CParamDisplayItem> item) { m_displayItem = std::move(item); }

    // ENUM choices: the format text after its first blank, taken one at a time (blank-separated or
    // in double quotes). None for other types.
    std::optional<std::u16string> GetEnumList() const;
    int GetEnumChoiceCount() const;
    // The index of element i among the choices (quotes around it removed), 999 when it is none of
    // them; stored as the choice index.
    int32_t FindEnumIndex(int i);
    // Writes choice n as element i: -1 when there is no such choice, else 0.
    int SelectEnumChoice(int n, int i);
    // Of a two-choice item: choice 1 while element i is choice 0, else choice 0.
    std::optional<std::u16string> GetOtherChoice(int i) const;
    bool IsFirstChoice(int i) const;
    // The non-empty choices whose bit is set in `mask`, bit 0 first, while each fits with its
    // terminator in `room` characters and one place stays free.
    std::vector<std::u16string> GetEnumChoices(uint32_t mask, std::size_t room) const;
    // The same with the room cut to 512, as UTF-8.
    std::vector<std::string> CopyEnumChoices(uint32_t mask, std::size_t room) const;

    // A phasor item without values.
    bool IsEmptyPhasor() const;

    // --- Settings documents and the old archive (ParameterDocument.cpp, ParameterArchive.cpp) ---
    // The parameter record. The values of a password item are written masked; the device values
    // always go with the current ones, so that a document opened again shows no change that was
    // not there. False when the file did not take the record.
    bool SaveToDocument(CSettingsTextFile& file) const;
    // The current record when it is a parameter record (0 otherwise), then the next record is
    // read; 1.
    int LoadFromDocument(CSettingsTextFile& file);
    // The item's archive record; its flag words are then those of its access words.
    void Serialize(CArchiveReader& archive);

    // --- Drawing of an item row (ParameterDraw.cpp); each returns the page rows it covered ----
    // The colour of element i's value (-1: of the item as a whole): grey when not writable, yellow
    // with an error mark, red when changed and unlike the device value, else black.
    platform::Colour GetValueColor(int i) const;
    // The description at x 20 of the row, in yellow when an element holds the error mark.
    int DrawName(PageContext& page, platform::Colour colour, int row) const;
    // Every element's value right-aligned before x 420, or a two-choice item's toggle icon.
    int DrawValues(PageContext& page, platform::Colour colour, int row);
    // The unit at x 430 beside every element, when the item shows one.
    int DrawUnit(PageContext& page, platform::Colour colour, int row) const;
    // Every element split at its tabs into cells of the given widths from x 180 on.
    int DrawTabbedRows(PageContext& page, platform::Colour colour, int row,
                       const std::array<int32_t, 40>& widths) const;
    // Where element i lies in the item's range, in per mille (0 to 1000); -1 unless the item is a
    // RANGE item whose format text and element read as numbers.
    int GetRangePosition(int i) const;

    // What the item is called in logs and reports: its description, else its label, else its name.
    const std::string& GetItemText() const;

    // --- Writing (ParameterWrite.cpp) -----------------------------------------------------------
    // Fits a typed text to the item before it is stored: a STRING text to LENGTH - 1 characters,
    // a number outside a RANGE item's limits to the limit it passed (compared exactly).
    void ClampValueText(std::u16string& text) const;
    // Writes the item now when its write word satisfies `mask` and its condition holds: 0 when
    // it was not written or the write failed, 1 when nothing had to be sent, 2 when values were
    // sent or the item counts as written (an earlier twin was). What was written goes to the
    // change log, when one is given with the device.
    int WriteValue(CComPort* port, uint32_t mask, CChangeLog* changeLog, const CDevice* device,
                   const CParamGroup* group, CProgressLogDlg* progress);
    // Appends a line per element that the device took since its value was `deviceBefore`.
    void WriteChangeLogLine(CChangeLog& changeLog, const CDevice& device, const CParamGroup* group,
                            const CTextLines& deviceBefore) const;

    // --- Script lines (ParamGroupScript.cpp) -------------------------------------------------
    // Appends the item's script lines when its write word satisfies `mask`; true when it did.
    // `leftOut` counts the elements that could not be written as statements.
    bool WriteScript(std::string& out, uint32_t mask, int& leftOut);

    // --- Comparing (ParameterCompare.cpp) -------------------------------------------------------
    // Compares the item with the device when its access satisfies both masks and it may be read
    // with "g"; `text` gets its difference text. CompareFlags.
    int CompareSettings(CComPort* port, std::string* text, uint32_t readMask, uint32_t writeMask,
                        CProgressLogDlg* progress = nullptr);
    // The name of the item's row in a comparison result: a description or label of at least two
    // characters, else the name.
    std::string CompareRowName() const;

    // --- Bit lists (BitList.cpp) ----------------------------------------------------------------
    // Element 0 is the separator, 1 and 2 the heading rows, then the entries, and at the end the
    // catalogue of labels "L0000:text". An entry holds a label followed by its tail (the
    // separator and three characters that stay when the label changes); an entry of a label that
    // spans n elements continues in n - 1 elements that begin with the separator.
    bool IsBitListHeader(int i) const;
    bool HasBitListPrefix(int i) const;
    bool IsClearedEntry(int i) const;
    // The text of label k, or empty; moves the cached first-header index on.
    std::u16string FormatBitLabel(int k);
    // The number of elements an entry of label k spans (1 to 8), else 0.
    int BitLabelSpan(int k);
    // The label an entry text holds, plus 1: the label that the text begins with as a whole name
    // (followed by the separator), the longest of them; 0 when none.
    int ParseBitLabel(std::u16string_view entry);
    // The last entry before the labels that is not cleared, not below 2.
    int LastUsedEntry();
    // Sets the entry at element i to label k, or clears it for -1, with its continuations.
    void EditBitListEntry(int k, int i);
    // Writes each entry as the number of its label plus 1 (0 for none); false when the device
    // stopped answering.
    bool WriteBitList(CComPort* port, CProgressLogDlg* progress, bool allElements);

private:
    std::vector<std::u16string> EnumChoices() const;
    // Element i without surrounding quotes.
    std::u16string UnquotedValue(int i) const;
    // Marks the item as read: the changed flag off, the synchronised flag on.
    void MarkSynchronised();
    void ApplyConditionBlock(int32_t code, CTypeCodeRun& run);
    bool ReadRemainingElements(CComPort& port, uint32_t readMask, CProgressLogDlg* progress);
    // The element writes of WriteValue, by the mask.
    int WriteElements(CComPort* port, uint32_t mask, CProgressLogDlg* progress);
    // The condition item holds the value this item is written or compared under.
    bool ConditionHolds(CComPort* port, CProgressLogDlg* progress);
    // Whether a comparison under `writeMask` looks at this item.
    bool IsCompared(uint32_t writeMask) const;
    // Bit lists: the separator, the first header index after scanning, and element texts.
    std::u16string BitListSeparator() const;
    int FirstBitListHeader();
    std::u16string ClearedBitListText(std::u16string_view text) const;
    std::u16string ContinuationText(std::u16string_view text) const;

    CParameter* m_previousTwin = nullptr;
    CParameter* m_nextTwin = nullptr;
    CParameter* m_conditionItem = nullptr;
    bool m_isConditionItem = false;
    uint8_t m_archiveFlags = 0;
    int32_t m_conditionValue = 0;
    int32_t m_headerSearchStart = 0;
    std::unique_ptr<CParamDisplayItem> m_displayItem;
    MatrixItemState m_matrix;
};
