/*
 * Turns the relay's start-up lines into fault flags that later choose the repairs. TakeLine
 * matches a line's prefix, picks out a block number or card name and hands it to one of the Take
 * methods, which set flags and may return text for the log. Flags are only ever set, so findings
 * add up over the lines. m_lastBlock is shared by two of these methods and holds back repeated log
 * text, not the flags.
 */
#include "app/service/DiagnosticFindings.h"

#include <cctype>
#include <charconv>

namespace {

constexpr std::string_view kErrorMark = "!! ";
constexpr std::string_view kBadBlocks = "!! Too many bad blocks or illegal block format in ";
constexpr std::string_view kUnreadBlock = "!! Cannot read DB block ";
constexpr std::string_view kReadFailure = "!! E2PROM read failure. Block=";
// Eleven characters, as the relay's clock line is told apart from the others.
constexpr std::string_view kRealtime = "!!  Realtime";
constexpr std::string_view kCpuCard = "E2promCpu";
constexpr std::string_view kTrafoCard = "E2promTrafo";

std::string_view SkipBlanks(std::string_view text)
{
    // The cast is needed because isspace is undefined for negative char values.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())) != 0)
        text.remove_prefix(1);
    return text;
}

// A whole number after optional blanks, as the relay prints it; `text` is left after it.
std::optional<int> TakeNumber(std::string_view& text)
{
    text = SkipBlanks(text);
    // from_chars does not accept a leading plus sign.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Text without digits and a number too large for int both end here; `text` then has its blanks
    // and plus sign removed.
    if (error != std::errc())
        return std::nullopt;
    text.remove_prefix(static_cast<size_t>(end - text.data()));
    return value;
}

// A name ends at the first comma or at the line's end.
std::string_view NameUpToComma(std::string_view text)
{
    // Without a comma find gives npos, and substr keeps the whole text.
    text = text.substr(0, text.find(','));
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

} // namespace

std::optional<std::string> CDiagnosticFindings::TakeLine(std::string_view line)
{
    if (!line.starts_with(kErrorMark))
        return std::nullopt;
    if (line.starts_with(kBadBlocks))
        return TakeBadBlocks(NameUpToComma(line.substr(kBadBlocks.size())));
    if (line.starts_with(kUnreadBlock)) {
        std::string_view rest = line.substr(kUnreadBlock.size());
        if (const std::optional<int> block = TakeNumber(rest)) {
            rest = SkipBlanks(rest);
            // "4 from E2promTrafo, x" gives block 4 and the name "E2promTrafo". Without "from" the
            // name is empty, but the block still counts.
            rest = rest.starts_with("from") ? SkipBlanks(rest.substr(4)) : std::string_view();
            return TakeUnreadBlock(*block, NameUpToComma(rest));
        }
        return std::nullopt;
    }
    if (line.starts_with(kReadFailure)) {
        std::string_view rest = line.substr(kReadFailure.size());
        if (const std::optional<int> block = TakeNumber(rest))
            return TakeReadFailure(*block);
        return std::nullopt;
    }
    if (line.starts_with(kRealtime)) {
        m_clock = true;
        return "REALTIME CLOCK ERROR OR CLOCK NOT SET";
    }
    return std::nullopt;
}

std::optional<std::string> CDiagnosticFindings::TakeBadBlocks(std::string_view name)
{
    m_databaseError = true;
    if (name == kCpuCard)
        m_cpuCard = true;
    else if (name == kTrafoCard)
        m_trafoCard = true;
    return "TOO MANY BAD BLOCKS IN \"" + std::string(name) + "\"";
}

std::optional<std::string> CDiagnosticFindings::TakeUnreadBlock(int block, std::string_view name)
{
    m_databaseError = true;
    // These blocks mark only the database error and leave m_lastBlock as it was.
    if (block == 0 || block == 2 || block == 3)
        return std::nullopt;
    // Block 1 marks the CPU card, block 4 the transformer card, and a number outside 0 to 4 marks
    // both.
    m_cpuCard = m_cpuCard || block != 4;
    m_trafoCard = m_trafoCard || block != 1;
    if (!NewBlock(block))
        return std::nullopt;
    return "ERROR FOUND ON \"" + std::string(name) + "\"";
}

std::optional<std::string> CDiagnosticFindings::TakeReadFailure(int block)
{
    if (block >= 0 && block <= 2) {
        m_lowBlocks = true;
        m_blocks[static_cast<size_t>(block)] = true;
    } else if (block == 3 || block == 4) {
        m_highBlocks = true;
        m_blocks[static_cast<size_t>(block)] = true;
    } else {
        // An unknown number cannot index m_blocks, so both ranges are marked instead.
        m_lowBlocks = true;
        m_highBlocks = true;
        m_databaseError = true;
    }
    if (!NewBlock(block))
        return std::nullopt;
    return "E2PROM ERROR FOUND ON DATABASE BLOCK " + std::to_string(block);
}

bool CDiagnosticFindings::NewBlock(int block)
{
    // Only direct repeats are held back: blocks 1, 1, 4, 1 give true, false, true, true.
    if (m_lastBlock == block)
        return false;
    m_lastBlock = block;
    return true;
}

bool CDiagnosticFindings::AnyMarked() const
{
    return m_cpuCard || m_trafoCard || m_databaseError || m_lowBlocks || m_highBlocks || m_clock;
}
