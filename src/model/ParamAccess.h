#pragma once
// Root of the attribute chain that every item and group of the device model carries: who may read
// and write it. Readers and writers pass masks of which every bit must be present; the required
// level is the lowest login level whose write access the ACCESS words ask for.

#include "common/AccessLevelCode.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Bits of the read-flag word.
enum ReadAccessBits : uint32_t {
    kReadReadable = 0x1,           // the access words hold "R"
    kReadSynchronised = 0x2,       // device and current values agree after a read or a write
    kReadOrdinary = 0x4,
    kReadKept = 0x8,               // tested by no reader, stored with the word
    kReadNotFaultLog = 0x10,
    kReadDescriptionPending = 0x20, // access words not applied yet; a value read describes first
    kReadOrdinaryPoll = 0x40,      // part of the poll mask 199
    kReadByGet = 0x80,             // the value may be read with "g"
    kReadNotEvent = 0x100,
    kReadAllElements = 0x200,      // all elements come with the description
    kReadFullRefresh = 0x400,      // set with 0x1 for "R"; part of the full-refresh mask 1157
};

// Bits of the write-flag word.
enum WriteAccessBits : uint32_t {
    kWriteWritable = 0x1,          // at the current login level
    kWriteChanged = 0x2,           // a current value waits to be written
    kWriteWithChanges = 0x4,       // written with the other changes, else at once when edited
    kWriteInWriteAll = 0x8,
    kWriteUnconditional = 0x10,    // not governed by a condition item
    kWriteInPlace = 0x20,
    kWriteOrdinary = 0x40,
    kWriteCommand = 0x80,          // the access words grant a C word
    kWriteGranted = 0x100,         // granted with 0x1 by W and C words
};

class CParamAccess {
public:
    static constexpr uint32_t kReadAccessReset = 0x7FF;
    static constexpr uint32_t kWriteAccessReset = 0x17C;
    static constexpr std::size_t kMaxAccessTextBytes = 20;
    static constexpr std::size_t kMaxAccessWords = 4;

    CParamAccess() = default;
    CParamAccess(const CParamAccess&) = default;
    CParamAccess& operator=(const CParamAccess&) = default;
    virtual ~CParamAccess() = default;

    uint32_t GetReadAccess() const { return m_readAccess; }
    uint32_t GetWriteAccess() const { return m_writeAccess; }

    // True when every bit of the mask is set; a mask of 0 always passes.
    bool TestReadFlags(uint32_t mask) const;
    // As TestReadFlags, except that a changed item passes a mask holding 0x100 without the
    // write-all bit 0x8, so that the current-view write mode also writes changes outside "write all".
    bool TestWriteFlags(uint32_t mask) const;

    void SetReadFlags(uint32_t bits) { m_readAccess |= bits; }
    void ClearReadFlags(uint32_t bits) { m_readAccess &= ~bits; }
    void SetWriteFlags(uint32_t bits) { m_writeAccess |= bits; }
    void ClearWriteFlags(uint32_t bits) { m_writeAccess &= ~bits; }

    // Read word 0x7FF, write word 0x17C, required level 1000.
    void ResetFlags();

    // Readable but not writable at the current login level.
    bool IsReadOnly() const;

    // The ACCESS words as the device sent them, cut to 20 bytes at a character boundary; callers
    // that must refuse a longer text test its size first.
    const std::string& GetAccessText() const { return m_accessText; }
    void SetAccessText(std::string_view text);
    // The first four words of the access text; blanks and tabs separate them, runs of them count
    // as one separator.
    std::vector<std::string> GetAccessWords() const;

    int32_t GetRequiredLevel() const { return m_requiredLevel; }
    void SetRequiredLevel(int32_t level) { m_requiredLevel = level; }

private:
    uint32_t m_readAccess = kReadAccessReset;
    uint32_t m_writeAccess = kWriteAccessReset;
    std::string m_accessText;
    int32_t m_requiredLevel = kAccessReadOnly;
};
