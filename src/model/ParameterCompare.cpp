// CParameter: comparing one item with the device, and the name of its row in the result.

#include "model/Parameter.h"

#include "comm/ComPort.h"
#include "common/Utf8.h"

namespace {

constexpr std::string_view kBitListDifference = "-\tPROFIBUS";
// Descriptions and labels shorter than this do not name a row.
constexpr std::size_t kShortestRowName = 2;

std::size_t CharacterCount(std::string_view utf8)
{
    std::size_t count = 0;
    for (const char c : utf8) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++count;
    }
    return count;
}

} // namespace

int CParameter::CompareSettings(CComPort* port, std::string* text, uint32_t readMask, uint32_t writeMask,
                                CProgressLogDlg* progress)
{
    if (port == nullptr || IsMarker() || !TestReadFlags(readMask) || !IsCompared(writeMask) ||
        !TestReadFlags(kReadByGet))
        return kCompareSame;
    if (!ConditionHolds(port, progress))
        return kCompareSame;
    if (!TestFormatFlags(kTypeBitList))
        return CParamValue::CompareSettings(*port, text, 0, progress, ValueCheck());
    if (text == nullptr)
        return kCompareSame;
    const int flags = CParamValue::CompareSettings(*port, nullptr, 0, progress, ValueCheck());
    if ((flags & kCompareDifferent) != 0)
        text->assign(kBitListDifference);
    return flags;
}

bool CParameter::IsCompared(uint32_t writeMask) const
{
    if (TestWriteFlags(writeMask))
        return true;
    // A condition item is left out of Write All, not out of the comparison: the settings it
    // switches on or off are only as right as it is. Commands stay out.
    return IsConditionItem() && !TestWriteFlags(kWriteCommand) &&
           TestWriteFlags(writeMask & ~uint32_t{kWriteInWriteAll});
}

std::string CParameter::CompareRowName() const
{
    if (CharacterCount(GetDescription()) >= kShortestRowName)
        return GetDescription();
    if (CharacterCount(GetLabel()) >= kShortestRowName)
        return GetLabel();
    return GetName();
}
