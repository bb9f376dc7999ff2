/*
 * Reads bracketed numbers out of single received lines and turns the port's state into yes-or-no
 * answers. It keeps no state of its own; ReadSize and ReadChecksum share one parser and differ in
 * the sign they admit and the range they check.
 */
#include "iec61850/DescriptionFileLines.h"

#include "comm/ComPort.h"
#include "common/ProgressLogDlg.h"

#include <limits>

namespace {

// The digits after "[", blanks and an optional sign: their value, none when there are none.
std::optional<int64_t> BracketedNumber(std::string_view line, bool allowMinus)
{
    if (line.empty() || line.front() != '[')
        return std::nullopt;
    size_t i = 1;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < line.size() && (line[i] == '+' || (allowMinus && line[i] == '-'))) {
        negative = line[i] == '-';
        ++i;
    }
    const size_t first = i;
    int64_t value = 0;
    // 2^33 lies above both 32-bit ranges. Stopping there also keeps a long run of digits from
    // overflowing, since ten times this limit plus 9 still fits 64 bits.
    constexpr int64_t kLimit = int64_t{1} << 33;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9') {
        value = value * 10 + (line[i] - '0');
        // A minus sign is lost on this path, which does no harm: "[-9999999999" gives +2^33, and
        // ReadSize rejects that as well.
        if (value > kLimit)
            return kLimit;  // out of range for every caller
        ++i;
    }
    if (i == first)
        return std::nullopt;
    // What follows the digits is ignored, so "[ 120" and "[120]" both give 120.
    return negative ? -value : value;
}

}  // namespace

bool CDescriptionFileLines::SendCommand(CComPort& port, std::string_view command, CProgressLogDlg* progress)
{
    if (port.IsSpaBusMode())
        return port.SpaWrite(command, progress, 0, "M", 1);
    return port.WriteCommand(command);
}

bool CDescriptionFileLines::IsInfoLine(std::string_view line)
{
    return line.size() >= 2 && line.starts_with("**");
}

std::optional<int32_t> CDescriptionFileLines::ReadSize(std::string_view line)
{
    const std::optional<int64_t> value = BracketedNumber(line, true);
    if (!value || *value > std::numeric_limits<int32_t>::max() || *value < std::numeric_limits<int32_t>::min())
        return std::nullopt;
    return static_cast<int32_t>(*value);
}

std::optional<uint32_t> CDescriptionFileLines::ReadChecksum(std::string_view line)
{
    const std::optional<int64_t> value = BracketedNumber(line, false);
    if (!value || *value > std::numeric_limits<uint32_t>::max())
        return std::nullopt;
    return static_cast<uint32_t>(*value);
}

bool CDescriptionFileLines::IsStopped(CComPort& port, CProgressLogDlg* progress)
{
    // Without a progress window this is false even for a lost device; IsLineDown still reports
    // that case.
    return progress != nullptr && (port.IsDeviceLost() || progress->IsCancelled());
}

bool CDescriptionFileLines::IsLineDown(const CComPort& port)
{
    return port.IsNotResponding() || port.IsDeviceLost();
}
