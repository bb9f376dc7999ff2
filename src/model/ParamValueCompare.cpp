// CParamValue: comparing an item's current values with what the device holds, without changing
// either list.

#include "model/ParamValue.h"

#include "comm/ComPort.h"
#include "comm/ReplyValue.h"
#include "common/LineTools.h"
#include "common/Utf8.h"

namespace {

// The difference text of one item is kept within this many bytes, in whole lines.
constexpr std::size_t kDifferenceRoom = 4096;
constexpr std::u16string_view kUseIndexZero = u"USE INDEX 0 ONLY";

void AddDifferenceLine(std::string* text, int i, std::u16string_view model, std::u16string_view device)
{
    if (text == nullptr)
        return;
    const std::string line =
        std::to_string(i) + "\t" + Utf16ToUtf8(model) + "\t" + Utf16ToUtf8(device) + "\r\n";
    if (text->size() + line.size() < kDifferenceRoom)
        *text += line;
}

} // namespace

int CParamValue::CompareSettings(CComPort& port, std::string* text, int first, CProgressLogDlg* progress,
                                 const ReplyCheck& check)
{
    constexpr std::string_view kMatrixDifference = "-\tMATRIX";
    int flags = kCompareSame;
    // An output-matrix item is reported once, whatever differs.
    const auto differs = [&](int i, std::u16string_view device) {
        flags |= kCompareDifferent;
        if (IsOmcItem()) {
            if (text != nullptr)
                text->assign(kMatrixDifference);
            return true;
        }
        AddDifferenceLine(text, i, GetValue(i), device);
        return false;
    };
    for (int n = first; n < m_elementCount; ++n) {
        std::u16string reply;
        const int result = port.Command(FormatCommand(kCommandGet, n), &reply, kStandardPrompt, true, progress, 0, check);
        if (result != kTransactDone && result != kTransactRetried) {
            if (result != kTransactCancelled)
                LogTransferFailure(n, progress, false);
            return flags | kCompareIncomplete;
        }
        // As when reading: the device keeps the whole value in element 0.
        if (n > 0 && reply == kUseIndexZero)
            break;
        const int lines = CountTextLinesW(reply);
        if (lines > 1) {
            // The device answered with the rest of the list: line j is element n + j.
            for (int j = 0; j < lines && n + j < m_elementCount; ++j) {
                const std::u16string device = CReplyValue::Decoded(GetTextLineW(reply, j));
                if (device != GetValue(n + j) && differs(n + j, device))
                    break;
            }
            break;
        }
        CReplyValue::Decode(reply);
        if (reply != GetValue(n) && differs(n, reply))
            break;
    }
    return flags;
}
