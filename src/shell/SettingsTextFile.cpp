#include "shell/SettingsTextFile.h"

#include "shell/SettingsDocText.h"

#include "common/Host.h"
#include "common/Utf8.h"

#include <QIODevice>

#include <algorithm>
#include <limits>
#include <new>

namespace {

constexpr int kFileProblemMessage = 34;
constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kLineEnds = "\r\n";
constexpr std::string_view kBlanksAndLineEnds = " \r\n";
constexpr std::size_t kReadChunk = 64 * 1024;

std::string_view TrimLeft(std::string_view text, std::string_view set)
{
    std::size_t first = text.find_first_not_of(set);
    return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

std::string_view TrimRight(std::string_view text, std::string_view set)
{
    std::size_t last = text.find_last_not_of(set);
    return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

// The first line of "Value:" and "ValuePrev:" keeps its trailing blanks.
bool KeepsTrailingBlanks(int index)
{
    return index == kDocValue || index == kDocValuePrev;
}

// The text as a slot holds it: ASCII without a NUL as it stands, anything else through the
// program's conversions into `scratch`.
std::string_view Normalized(std::string_view text, std::string& scratch)
{
    if (FindHighByte(text, 0) == text.size() && text.find('\0') == std::string_view::npos)
        return text;
    scratch = NormalizeUtf8(text);
    return scratch;
}

// The lines of a value: each ends at LF, a CR before it dropped. A lone CR stays in its line.
template <typename Visit>
void ForEachValueLine(std::string_view text, Visit visit)
{
    std::size_t pos = 0;
    for (;;) {
        std::size_t lf = text.find('\n', pos);
        std::string_view line = text.substr(pos, lf == std::string_view::npos ? std::string_view::npos : lf - pos);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        visit(line);
        if (lf == std::string_view::npos)
            return;
        pos = lf + 1;
    }
}

std::string_view FirstLine(std::string_view text)
{
    std::string_view line;
    bool first = true;
    ForEachValueLine(text, [&](std::string_view l) {
        if (first)
            line = l;
        first = false;
    });
    return line;
}

// The leading decimal number of a text, saturated at the limits of 32 bits; 0 without one.
int32_t LeadingInteger(std::string_view text)
{
    text = TrimLeft(text, " \t");
    bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+'))
        text.remove_prefix(1);
    int64_t value = 0;
    constexpr int64_t kMax = int64_t(std::numeric_limits<int32_t>::max()) + 1;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        value = std::min<int64_t>(value * 10 + (c - '0'), kMax);
    }
    if (negative)
        return static_cast<int32_t>(-value);
    return static_cast<int32_t>(std::min<int64_t>(value, kMax - 1));
}

} // namespace

CSettingsTextFile::CSettingsTextFile(QIODevice& file) : m_file(file) {}

// ---- Writing ----

bool CSettingsTextFile::SetValue(int index, std::u16string_view text)
{
    text = text.substr(0, text.find(u'\0'));
    return StoreValue(index, Utf16ToUtf8(text), text.size());
}

bool CSettingsTextFile::SetValueUtf8(int index, std::string_view text)
{
    std::string scratch;
    std::string_view utf8 = Normalized(text, scratch);
    return StoreValue(index, utf8, Utf16Length(utf8));
}

bool CSettingsTextFile::SetValueInt(int index, int32_t value)
{
    if (value == 0)
        return true;
    return SetValueUtf8(index, std::to_string(value));
}

bool CSettingsTextFile::SetValueBool(int index, bool value)
{
    return SetValueUtf8(index, value ? "TRUE" : "FALSE");
}

bool CSettingsTextFile::StoreValue(int index, std::string_view utf8, std::size_t length)
{
    if (index < 0 || index >= kDocKeyCount)
        return false;
    if (index < kDocFirstField - 1)
        StartRecord(index);
    bool stored = length <= static_cast<std::size_t>(DocKeyword(index).limit);
    if (stored)
        m_slots[static_cast<std::size_t>(index)].assign(utf8);
    else
        ReportProblem();
    ChooseIndent();
    return stored;
}

void CSettingsTextFile::StartRecord(int type)
{
    for (std::string& slot : m_slots)
        slot.clear();
    m_recordType = type;
}

void CSettingsTextFile::ChooseIndent()
{
    switch (m_recordType) {
    case kDocHeader:
    case kDocDevice:
    case kDocEnd:
        m_indent = 0;
        break;
    case kDocGroup:
        m_indent = 3;
        break;
    case kDocSubGroup:
    case kDocParameter:
    case kDocSubParameter:   // never written by the program; indented like the parameter record
        m_indent = 5;
        break;
    default:
        break;
    }
}

void CSettingsTextFile::ReportProblem()
{
    if (m_problemShown)
        return;
    m_problemShown = true;
    Host().AskMessage(kFileProblemMessage, 0, {});
}

bool CSettingsTextFile::WriteRecord()
{
    m_out.clear();
    bool hasRecord = false;
    for (int k = kDocHeader; k <= kDocEnd; ++k) {
        if (!m_slots[static_cast<std::size_t>(k)].empty()) {
            AppendRecordLine(k);
            hasRecord = true;
        }
    }
    if (!hasRecord)
        return false;
    for (int k = kDocFirstField; k < kDocKeyCount; ++k) {
        if (!m_slots[static_cast<std::size_t>(k)].empty())
            AppendField(k);
    }
    m_out += kCrLf;
    const auto size = static_cast<qint64>(m_out.size());
    if (m_file.write(m_out.data(), size) != size) {
        m_writeFailed = true;
        return false;
    }
    return true;
}

// A record line holds the first line of its value only: a record value is one name, and a line
// break in it would open a line that the reader could take for a record or a field.
void CSettingsTextFile::AppendRecordLine(int index)
{
    if (index == kDocEnd && m_escapesWritten) {
        m_out += kEscapedDocumentEnd;
    } else {
        m_out += DocKeyword(index).text;
        m_escapesWritten |= AppendEscaped(m_out, FirstLine(m_slots[static_cast<std::size_t>(index)]));
    }
    m_out += kCrLf;
}

// The first line after the keyword, each further line (an element of a list) indented by the
// keyword's length. Lines are written whole, however long.
void CSettingsTextFile::AppendField(int index)
{
    const std::string_view keyword = DocKeyword(index).text;
    const std::size_t continuationIndent = m_indent + keyword.size();
    bool first = true;
    ForEachValueLine(m_slots[static_cast<std::size_t>(index)], [&](std::string_view line) {
        const std::size_t start = m_out.size();
        const bool continuation = !first;
        first = false;
        m_out.append(m_indent, ' ');
        if (continuation)
            m_out.append(keyword.size(), ' ');
        else
            m_out += keyword;
        m_escapesWritten |= AppendEscaped(m_out, line);
        // Record keywords begin with at most 7 blanks: a continuation line of a shallow field
        // that would read as one gets a blank more, which the reader trims.
        std::size_t length = 0;
        if (continuation && continuationIndent < 8 &&
            RecordKeyAt(std::string_view(m_out).substr(start), length) != kDocKeyNone)
            m_out.insert(start, 1, ' ');
        m_out += kCrLf;
    });
}

// ---- Reading ----

int CSettingsTextFile::ReadRecord()
{
    if (!m_loaded && !Load()) {
        m_recordType = kDocEnd;
        return m_recordType;
    }
    std::size_t start = FindRecordStart(m_readPos);
    std::size_t next = std::string::npos;
    if (start != std::string::npos) {
        std::size_t lineEnd = m_buffer.find('\n', start);
        if (lineEnd != std::string::npos)
            next = FindRecordStart(lineEnd + 1);
    }
    if (next == std::string::npos) {
        Release();
        m_recordType = kDocEnd;
        return m_recordType;
    }
    // The record ends before the line end that precedes the next record.
    std::string_view record = std::string_view(m_buffer).substr(start, next - start);
    if (!record.empty() && record.back() == '\n')
        record.remove_suffix(1);
    ParseRecord(record);
    m_readPos = next;
    return m_recordType;
}

bool CSettingsTextFile::Load()
{
    Release();
    try {
        if (!m_file.isReadable())
            return false;
        std::string bytes;
        if (!m_file.isSequential()) {
            const qint64 size = m_file.size() - m_file.pos();
            if (size < qint64(kMinFileSize) || size > qint64(kMaxFileSize))
                return false;
            bytes.resize(static_cast<std::size_t>(size));
            const qint64 got = m_file.read(bytes.data(), size);
            bytes.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
        } else {
            for (;;) {
                const std::size_t done = bytes.size();
                bytes.resize(done + kReadChunk);
                const qint64 got = m_file.read(bytes.data() + done, qint64(kReadChunk));
                bytes.resize(done + (got < 0 ? 0 : static_cast<std::size_t>(got)));
                if (got <= 0 || bytes.size() > kMaxFileSize)
                    break;
            }
        }
        if (bytes.size() < kMinFileSize || bytes.size() > kMaxFileSize)
            return false;
        if (DecodeDocumentText(bytes) == DocTextForm::DeviceCharset)
            m_utf8 = false;
        m_buffer = std::move(bytes);
        m_loaded = true;
        return true;
    } catch (const std::bad_alloc&) {
        Release();
        return false;
    }
}

void CSettingsTextFile::Release()
{
    m_buffer = std::string();
    m_loaded = false;
    m_readPos = 0;
}

std::size_t CSettingsTextFile::FindRecordStart(std::size_t pos) const
{
    const std::string_view buffer = m_buffer;
    while (pos < buffer.size()) {
        std::size_t lf = buffer.find('\n', pos);
        std::size_t length = 0;
        std::string_view line = buffer.substr(pos, lf == std::string_view::npos ? std::string_view::npos : lf - pos);
        if (RecordKeyAt(line, length) != kDocKeyNone)
            return pos;
        if (lf == std::string_view::npos)
            break;
        pos = lf + 1;
    }
    return std::string::npos;
}

void CSettingsTextFile::ParseRecord(std::string_view record)
{
    for (std::string& slot : m_slots)
        slot.clear();
    m_recordType = kDocKeyNone;
    m_field = kDocKeyNone;
    std::size_t pos = 0;
    for (;;) {
        std::size_t lf = record.find('\n', pos);
        ParseLine(record.substr(pos, lf == std::string_view::npos ? std::string_view::npos : lf - pos));
        if (lf == std::string_view::npos)
            return;
        pos = lf + 1;
    }
}

// A record keyword counts at the start of the line, a field keyword at the first non-blank of a
// line that is not indented as a continuation of the current field (the writer indents those by
// the keyword's length). A keyword further on in a line is text.
void CSettingsTextFile::ParseLine(std::string_view line)
{
    std::size_t length = 0;
    if (int key = RecordKeyAt(line, length); key != kDocKeyNone) {
        m_recordType = key;
        m_field = kDocKeyNone;
        TakeValue(key, line.substr(length));
        return;
    }
    std::size_t blanks = line.find_first_not_of(' ');
    if (blanks == std::string_view::npos)
        blanks = line.size();
    const bool continuation =
        m_field != kDocKeyNone && blanks >= ReadIndent() + DocKeyword(m_field).text.size();
    if (!continuation) {
        if (int key = FieldKeyAt(line, blanks); key != kDocKeyNone) {
            m_field = key;
            TakeValue(key, line.substr(blanks + DocKeyword(key).text.size()));
            return;
        }
    }
    if (m_field == kDocKeyNone || m_fieldRefused)
        return;
    std::string_view text = TrimRight(TrimLeft(line, kBlanksAndLineEnds), kBlanksAndLineEnds);
    // A line of blanks only, indented as a continuation, is an empty element; an entirely empty
    // line ends the record.
    if (text.empty() && !continuation)
        return;
    ContinueField(text);
}

void CSettingsTextFile::TakeValue(int index, std::string_view rest)
{
    std::string scratch;
    std::string_view value = Normalized(TrimRight(rest, kLineEnds), scratch);
    const std::size_t length = Utf16Length(value);
    const bool isField = index >= kDocFirstField;
    if (length > static_cast<std::size_t>(DocKeyword(index).limit)) {
        ReportProblem();
        m_fieldRefused = isField;
        return;
    }
    std::string_view trimmed = TrimLeft(value, kBlanksAndLineEnds);
    trimmed = TrimRight(trimmed, KeepsTrailingBlanks(index) ? kLineEnds : kBlanksAndLineEnds);
    m_slots[static_cast<std::size_t>(index)].assign(trimmed);
    m_fieldRefused = false;
    m_fieldLength = length - (value.size() - trimmed.size());
    uint16_t& count = m_counts[static_cast<std::size_t>(index)];
    if (count < std::numeric_limits<uint16_t>::max())
        ++count;
}

void CSettingsTextFile::ContinueField(std::string_view text)
{
    std::string scratch;
    std::string_view value = Normalized(text, scratch);
    const std::size_t added = kCrLf.size() + Utf16Length(value);
    if (m_fieldLength + added > static_cast<std::size_t>(DocKeyword(m_field).limit)) {
        ReportProblem();
        m_fieldRefused = true;
        return;
    }
    std::string& slot = m_slots[static_cast<std::size_t>(m_field)];
    slot += kCrLf;
    slot += value;
    m_fieldLength += added;
}

std::size_t CSettingsTextFile::ReadIndent() const
{
    switch (m_recordType) {
    case kDocGroup:
        return 3;
    case kDocSubGroup:
    case kDocParameter:
    case kDocSubParameter:
        return 5;
    default:
        return 0;
    }
}

std::u16string CSettingsTextFile::GetValue(int index) const
{
    if (index < 0 || index >= kDocKeyCount)
        return {};
    return Utf8ToUtf16(m_slots[static_cast<std::size_t>(index)]);
}

std::string CSettingsTextFile::GetValueUtf8(int index, std::size_t size) const
{
    if (index < 0 || index >= kDocKeyCount || size == 0)
        return {};
    return std::string(Utf8Prefix(m_slots[static_cast<std::size_t>(index)], size - 1));
}

int32_t CSettingsTextFile::GetValueInt(int index) const
{
    if (index < 0 || index >= kDocKeyCount)
        return 0;
    return LeadingInteger(m_slots[static_cast<std::size_t>(index)]);
}

bool CSettingsTextFile::GetValueBool(int index) const
{
    return index >= 0 && index < kDocKeyCount && m_slots[static_cast<std::size_t>(index)] == "TRUE";
}

bool CSettingsTextFile::IsCompleteDocument() const
{
    auto once = [this](int index) { return m_counts[static_cast<std::size_t>(index)] == 1; };
    return once(kDocHeader) && once(kDocDevice) && once(kDocSerNo) && once(kDocMainLocation) &&
           once(kDocCustomName) && m_counts[kDocGroup] >= 1;
}

bool CSettingsTextFile::IsSettingsDocument()
{
    for (std::string& slot : m_slots)
        slot.clear();
    Release();
    SeekToBegin();
    int type = kDocKeyNone;
    do {
        type = ReadRecord();
    } while (type == kDocKeyNone || type == kDocHeader);
    Release();
    return type == kDocDevice;
}

void CSettingsTextFile::SeekToBegin()
{
    if (!m_file.isSequential())
        m_file.seek(0);
}
