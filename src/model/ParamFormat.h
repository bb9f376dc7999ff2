#pragma once
// The last link of the attribute chain: how an item or group is shown and edited. Items and groups
// both derive from it; a group keeps its title in the description and its menu folder here.

#include "common/TextLines.h"
#include "model/ParamValue.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Bits of the format-flag word, set by marker codes, by the access word "AutoBoot" and by the
// unit; the page drawing and the editors read them.
enum TypeFlagBits : uint32_t {
    kTypeSectionHeading = 0x1,     // with 0x800 a tabbed heading
    kTypeNewSection = 0x2,
    kTypeTableBlock = 0x4,
    kTypePhasor = 0x8,
    kTypeAutoBoot = 0x10,          // a successful write asks for a device restart
    kTypeNotDrawn = 0x20,
    kTypePrintPageBreak = 0x40,
    kTypeShared = 0x80,            // attribute sharing with the first group
    kTypePageEndsBefore = 0x100,
    kTypeEventNotDrawn = 0x200,
    kTypeHasUnit = 0x400,
    kTypeTabbedRows = 0x800,
    kTypeTextList = 0x1000,
    kTypeLevelBars = 0x2000,
    kTypeColumnBlock = 0x4000,
    kTypeActiveColumn = 0x8000,
    kTypeLevelVariant = 0x10000,
    kTypeBitList = 0x20000,
    kTypeMarker33 = 0x40000,       // the marker bits below are kept in settings documents only
    kTypeMarker38 = 0x80000,
    kTypeMarker41 = 0x100000,
    kTypeMarker42 = 0x200000,
    kTypeMarker43 = 0x400000,
    kTypeBarChart = 0x800000,
    kTypeOneSlope = 0x1000000,
    kTypeTwoSlopes = 0x2000000,
    kTypeToggle = 0x4000000,
    kTypeWideEditor = 0x8000000,
};

class CArchiveReader;
class CSettingsTextFile;

class CParamFormat : public CParamValue {
public:
    static constexpr std::size_t kMaxUnitBytes = 20;
    static constexpr std::size_t kMaxDescriptionBytes = 220;
    static constexpr std::size_t kMaxLabelBytes = 64;
    // Items declaring more elements than this have none.
    static constexpr int32_t kMaxElements = 700;

    uint32_t GetTypeFlags() const { return m_typeFlags; }
    void SetFormatFlags(uint32_t bits) { m_typeFlags |= bits; }
    void ClearFormatFlags(uint32_t bits) { m_typeFlags &= ~bits; }
    // True when any of the bits is set, unlike the access tests, which need all of them.
    bool TestFormatFlags(uint32_t bits) const { return (m_typeFlags & bits) != 0; }

    int32_t GetLength() const { return m_length; }
    void SetLength(int32_t length) { m_length = length; }

    // The RANGE, ENUM, SET or STRING text: the type keyword and its bounds or choices.
    CTextLines& GetFormatText() { return m_formatText; }
    const CTextLines& GetFormatText() const { return m_formatText; }

    // UTF-8 texts, each cut to its size at a character boundary. A group's description is its
    // title.
    const std::string& GetUnit() const { return m_unit; }
    void SetUnit(std::string_view unit);
    const std::string& GetDescription() const { return m_description; }
    void SetDescription(std::string_view description);
    const std::string& GetLabel() const { return m_label; }
    void SetLabel(std::string_view label);

    int32_t GetFolder() const { return m_folder; }
    void SetFolder(int32_t folder) { m_folder = folder; }

    // The two words that the old archive stores with every item and group; kept, never used.
    int32_t GetArchiveWord(int i) const { return m_archiveWords[i == 0 ? 0 : 1]; }
    void SetArchiveWord(int i, int32_t word) { m_archiveWords[i == 0 ? 0 : 1] = word; }

    // A STRING item has one element, any other as many as its length, none above 700.
    void UpdateElementCount();

    // What the records of groups and items share (ParamFormatRecords.cpp). In a settings document:
    // the name, unit, LENGTH, access text, label, description, format text and current values,
    // written into the record started with the name, and taken from the current record, each text
    // cut to its field. In the old archive: the fields 1 to 11 of either record; the word of field
    // 2, which each reads in its own way, is returned.
    void SetDocumentFields(CSettingsTextFile& file, int recordType) const;
    void TakeDocumentFields(const CSettingsTextFile& file, int recordType);
    uint32_t SerializeHeader(CArchiveReader& archive);

private:
    uint32_t m_typeFlags = 0;
    int32_t m_length = 0;
    CTextLines m_formatText;
    std::string m_unit;
    std::string m_description;
    std::string m_label;
    int32_t m_folder = 0;
    int32_t m_archiveWords[2] = {0, 0};
};
