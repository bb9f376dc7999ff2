/*
 * Lays out a language packet in memory as it will stand in flash. The constructor works front to
 * back, because each area starts where the one before it ends: the names fix the table's place,
 * the table's size fixes the first record, and the last record fixes the total size. BuildHeader
 * comes last since it writes the table offset and size found on the way. Positions are computed as
 * flash addresses and stored as offsets from the packet's start.
 */
#include "loader/LanguagePacketImage.h"

#include "loader/LanguagePacketData.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// Header fields a packet sets over those of the program header.
enum PacketHeader : uint32_t {
    kPacketSize = 2,        // 4
    kUpdateCount = 6,       // 2
    kYear = 8,              // 2, then month, day, hour, minute a byte each
    kVersionMajor = 94,     // 2
    kVersionMinor = 96,     // 2
    kPacketMark = 98,       // 1
    kDatabaseWriting = 100, // 2
    kItemCount = 102,       // 2
    kNameAt = 104,          // 4
    kNamesAt = 108,         // 4
    kTableAt = 112,         // 4
};

// Zero bytes behind the language name's own zero byte.
constexpr uint32_t kNamePadding = 2;
// Distance kept between the areas before their start is rounded down.
constexpr uint32_t kAreaGap = 32;

void Put16(uint8_t* at, uint32_t value)
{
    at[0] = static_cast<uint8_t>(value >> 8);
    at[1] = static_cast<uint8_t>(value);
}

void Put32(uint8_t* at, uint32_t value)
{
    Put16(at, value >> 16);
    Put16(at + 2, value);
}

uint32_t RoundDown16(uint32_t value) { return value & ~uint32_t{15}; }

// The zero byte is added even for an empty text, so an item without a name still takes its place
// in the name list and the order matches the table.
void Append(std::vector<uint8_t>& out, std::span<const char> text)
{
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

} // namespace

std::vector<uint8_t> CLanguagePacketImage::BuildRecord(std::span<const char> description, std::span<const char> label,
                                                       std::span<const char> unit)
{
    std::vector<uint8_t> record(kRecordHeaderSize, 0);
    const std::span<const char> texts[] = {description, label, unit};
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        if (texts[i].empty())
            continue;
        // The offset is taken before the text is appended. With description "AB", no label and
        // unit "V" the header words are 8, 0, 11, 0 and the record is 13 bytes long.
        Put16(record.data() + 2 * i, static_cast<uint32_t>(record.size()));
        Append(record, texts[i]);
    }
    return record;
}

CLanguagePacketImage::CLanguagePacketImage(const LanguagePacketData& data, std::span<const uint8_t> programHeader,
                                           const CreationTime& created)
    : m_address(data.flashAddress)
{
    const std::string_view language = data.LanguageName();
    m_name.assign(language.begin(), language.end());
    m_name.resize(language.size() + 1 + kNamePadding, 0);

    for (const ParamTextRecord& item : data.items)
        Append(m_names, std::span(item.name.data(), item.nameLength));
    const auto namesSize = static_cast<uint32_t>(m_names.size());
    // The full address is rounded, not the offset, so the table is 16-byte aligned in flash
    // wherever the packet lies. With A = 0x1A0000 and 10 bytes of names, 512 + 10 + 32 = 554
    // becomes 544. Rounding takes off at most 15, so at least 17 bytes of gap remain.
    m_tableOffset = RoundDown16(m_address + kNamesOffset + namesSize + kAreaGap) - m_address;

    const auto count = static_cast<uint32_t>(data.items.size());
    m_table.resize(4 * std::size_t{count});
    uint32_t next = RoundDown16(m_address + m_tableOffset + 4 * count + kAreaGap) + 2;
    // Without items the size reaches to where the first record would have begun.
    uint32_t end = next;
    for (uint32_t i = 0; i < count; ++i) {
        const ParamTextRecord& item = data.items[i];
        Record record{next, BuildRecord(std::span(item.description.data(), item.descriptionLength),
                                        std::span(item.label.data(), item.labelLength),
                                        std::span(item.unit.data(), item.unitLength))};
        Put32(m_table.data() + 4 * i, record.address - m_address);
        end = record.address + static_cast<uint32_t>(record.bytes.size());
        // Next even address with at least one byte left free: an end of 600 or 601 both give 602.
        next = (end + 2) & ~uint32_t{1};
        m_records.push_back(std::move(record));
    }
    m_size = end - m_address;
    BuildHeader(data, programHeader, created);
}

void CLanguagePacketImage::BuildHeader(const LanguagePacketData& data, std::span<const uint8_t> programHeader,
                                       const CreationTime& created)
{
    // The firmware's header goes in first, so the fields set below win and the others keep its
    // values; bytes it doesn't supply stay zero.
    std::copy_n(programHeader.begin(), std::min<std::size_t>(programHeader.size(), kHeaderSize), m_header.begin());
    uint8_t* h = m_header.data();
    Put32(h + kPacketSize, m_size);
    Put16(h + kUpdateCount, 0);
    Put16(h + kYear, static_cast<uint32_t>(created.year));
    h[kYear + 2] = static_cast<uint8_t>(created.month);
    h[kYear + 3] = static_cast<uint8_t>(created.day);
    h[kYear + 4] = static_cast<uint8_t>(created.hour);
    h[kYear + 5] = static_cast<uint8_t>(created.minute);
    // An empty version keeps the firmware's numbers. "6.21" is stored as 6 and 21, and "7" as 7
    // and 0.
    if (const std::string version(data.Version()); !version.empty()) {
        int major = 0;
        int minor = 0;
        std::sscanf(version.c_str(), "%d.%d", &major, &minor);
        Put16(h + kVersionMajor, static_cast<uint32_t>(major));
        Put16(h + kVersionMinor, static_cast<uint32_t>(minor));
    }
    h[kPacketMark] = 1;
    Put16(h + kDatabaseWriting, 0);
    Put16(h + kItemCount, static_cast<uint32_t>(data.items.size()));
    Put32(h + kNameAt, kNameOffset);
    Put32(h + kNamesAt, kNamesOffset);
    Put32(h + kTableAt, m_tableOffset);
}
