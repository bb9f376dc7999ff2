/*
 * Judges whether bytes look like UTF-8 and repairs texts in which stray single bytes are mixed
 * with it. Both judgements run ForEachLead over the lead bytes and differ in where they stop:
 * HasUtf8Sequence at the first good sequence, IsValidUtf8 at the first bad one. IsUtf8File applies
 * the former to the start of a file, and RepairUtf8 makes its own pass with a count of the
 * continuation bytes still due.
 */
#include "common/Utf8Check.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <system_error>
#include <utility>

namespace {

constexpr bool IsContinuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

unsigned char ByteAt(std::string_view text, std::size_t pos)
{
    return static_cast<unsigned char>(text[pos]);
}

// Continuation bytes a lead byte calls for; 0 for a byte that is no lead.
int ContinuationsOf(unsigned char b)
{
    if ((b & 0xE0) == 0xC0)
        return 1;
    if ((b & 0xF0) == 0xE0)
        return 2;
    if ((b & 0xF8) == 0xF0)
        return 3;
    return 0;
}

bool IsWellFormedAt(std::string_view text, std::size_t pos, int continuations)
{
    std::size_t end = pos + 1 + static_cast<std::size_t>(continuations);
    if (end > text.size())
        return false;
    for (std::size_t i = pos + 1; i < end; ++i) {
        if (!IsContinuation(ByteAt(text, i)))
            return false;
    }
    // One continuation byte too many also spoils the sequence: C3 A9 is well formed at the end of
    // a text, C3 A9 A9 is not.
    return end == text.size() || !IsContinuation(ByteAt(text, end));
}

// Every lead byte, with whether it begins a well-formed sequence; the callback returns false to
// stop.
template <typename Visit>
void ForEachLead(std::string_view text, Visit visit)
{
    // Steps by single bytes; the continuation bytes inside a sequence call for none themselves and
    // so are passed over.
    for (std::size_t pos = 0; pos < text.size(); ++pos) {
        int continuations = ContinuationsOf(ByteAt(text, pos));
        if (continuations > 0 && !visit(IsWellFormedAt(text, pos, continuations)))
            return;
    }
}

} // namespace

// Plain ASCII has no lead byte and gives false here, while IsValidUtf8 gives true for it.
bool HasUtf8Sequence(std::string_view text)
{
    bool found = false;
    ForEachLead(text, [&](bool wellFormed) {
        found = wellFormed;
        return !found;
    });
    return found;
}

bool IsValidUtf8(std::string_view text)
{
    bool valid = true;
    ForEachLead(text, [&](bool wellFormed) {
        valid = wellFormed;
        return valid;
    });
    return valid;
}

bool IsUtf8File(const std::filesystem::path& path)
{
    constexpr std::uintmax_t kHeadSize = 1023;
    std::error_code error;
    // The error_code form reports a missing or unreadable file without throwing.
    std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size == 0)
        return false;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::string head(static_cast<std::size_t>(std::min(size, kHeadSize)), '\0');
    file.read(head.data(), static_cast<std::streamsize>(head.size()));
    // A short read, as when the file has shrunk since its size was taken, gives false rather than
    // a verdict on the zero bytes left in the buffer.
    if (static_cast<std::size_t>(file.gcount()) != head.size())
        return false;
    return HasUtf8Sequence(head);
}

void RepairUtf8(std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    int expected = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        unsigned char b = ByteAt(text, pos);
        // Bytes still due are handled first; otherwise a continuation byte of a kept sequence
        // would be taken for Latin-1.
        if (expected > 0) {
            --expected;
            if (!IsContinuation(b)) {
                out += static_cast<char>(0x80);
                // `pos` stays where it is, so the byte is looked at again after the filling: E2 82
                // 41 becomes E2 82 80 41.
                continue;
            }
            out += static_cast<char>(b);
        } else if (b < 0x80) {
            out += static_cast<char>(b);
        } else if (int continuations = ContinuationsOf(b);
                   continuations > 0 && pos + 1 < text.size() && IsContinuation(ByteAt(text, pos + 1))) {
            out += static_cast<char>(b);
            expected = continuations;
        } else {
            // The byte value serves as the code point: E9 before a blank becomes C3 A9.
            out += static_cast<char>(0xC0 | (b >> 6));
            out += static_cast<char>(0x80 | (b & 0x3F));
        }
        ++pos;
    }
    text = std::move(out);
}
