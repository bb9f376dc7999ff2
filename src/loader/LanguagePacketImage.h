#pragma once
// The memory image of a language packet at its flash address A: a 256-byte header taken from the
// firmware's program header, the language name at A + 272, the item names at A + 512, an offset
// table at A + T and the item records at even addresses behind it. Numbers are big-endian; the
// areas are kept apart because the file gives each its own records and the gaps stay erased.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

struct LanguagePacketData;

class CLanguagePacketImage {
public:
    static constexpr uint32_t kHeaderSize = 256;
    static constexpr uint32_t kNameOffset = 272;
    static constexpr uint32_t kNamesOffset = 512;
    static constexpr uint32_t kRecordHeaderSize = 8;

    // When the packet was made (local time), for the header.
    struct CreationTime {
        int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    };

    struct Record {
        uint32_t address = 0;
        std::vector<uint8_t> bytes;
    };

    // `programHeader` gives the header's first bytes (missing ones are 0).
    CLanguagePacketImage(const LanguagePacketData& data, std::span<const uint8_t> programHeader,
                         const CreationTime& created);

    uint32_t Address() const { return m_address; }
    uint32_t TableOffset() const { return m_tableOffset; }
    // End of the last record - A.
    uint32_t Size() const { return m_size; }
    const std::array<uint8_t, kHeaderSize>& Header() const { return m_header; }
    const std::vector<uint8_t>& LanguageName() const { return m_name; }
    const std::vector<uint8_t>& Names() const { return m_names; }
    const std::vector<uint8_t>& Table() const { return m_table; }
    const std::vector<Record>& Records() const { return m_records; }

    // An item's record: the offsets of description, label and unit (0 for an absent text), a zero
    // word, then the present texts each with its zero byte.
    static std::vector<uint8_t> BuildRecord(std::span<const char> description, std::span<const char> label,
                                            std::span<const char> unit);

private:
    void BuildHeader(const LanguagePacketData& data, std::span<const uint8_t> programHeader,
                     const CreationTime& created);

    uint32_t m_address = 0;
    uint32_t m_tableOffset = 0;
    uint32_t m_size = 0;
    std::array<uint8_t, kHeaderSize> m_header{};
    std::vector<uint8_t> m_name;
    std::vector<uint8_t> m_names;
    std::vector<uint8_t> m_table;
    std::vector<Record> m_records;
};
