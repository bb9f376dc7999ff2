/*
 * Keeps the read and write flag words, tests masks against them, and bounds and splits the ACCESS
 * text.
 */
#include "model/ParamAccess.h"

#include "common/Utf8.h"

bool CParamAccess::TestReadFlags(uint32_t mask) const
{
    return (m_readAccess & mask) == mask;
}

bool CParamAccess::TestWriteFlags(uint32_t mask) const
{
    if ((m_writeAccess & mask) == mask)
        return true;
    // Example: the word 0x102 fails the mask 0x108 above, since 0x8 is missing. The mask holds
    // 0x100 and the item is changed, so 0x8 is dropped and 0x100 alone passes.
    if ((mask & kWriteGranted) == 0 || (m_writeAccess & kWriteChanged) == 0)
        return false;
    const uint32_t withoutWriteAll = mask & ~uint32_t{kWriteInWriteAll};
    return (m_writeAccess & withoutWriteAll) == withoutWriteAll;
}

void CParamAccess::ResetFlags()
{
    m_readAccess = kReadAccessReset;
    // This drops the writable, changed and command bits, so IsReadOnly is true after a reset.
    m_writeAccess = kWriteAccessReset;
    m_requiredLevel = kAccessReadOnly;
}

bool CParamAccess::IsReadOnly() const
{
    return (m_readAccess & kReadReadable) != 0 && (m_writeAccess & kWriteWritable) == 0;
}

void CParamAccess::SetAccessText(std::string_view text)
{
    m_accessText = Utf8Prefix(text, kMaxAccessTextBytes);
}

std::vector<std::string> CParamAccess::GetAccessWords() const
{
    constexpr std::string_view kSeparators = " \t";
    const std::string_view text = m_accessText;
    std::vector<std::string> words;
    std::size_t start = text.find_first_not_of(kSeparators);
    while (start != std::string_view::npos && words.size() < kMaxAccessWords) {
        std::size_t end = text.find_first_of(kSeparators, start);
        // A last word has no separator after it; npos as the count takes the rest.
        words.emplace_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        start = end == std::string_view::npos ? end : text.find_first_not_of(kSeparators, end);
    }
    return words;
}
