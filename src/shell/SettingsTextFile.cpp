#include "shell/SettingsTextFile.h"

#include "shell/SettingsDocText.h"

#include "common/Host.h"
#include "common/MessageCatalog.h"
#include "common/Utf8.h"

#include <QBuffer>
#include <QIODevice>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <optional>
#include <new>

namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr std::size_t kReadChunk = 64 * 1024;

constexpr bool IsLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

constexpr bool IsBlankOrLineEnd(char c)
{
    return c == ' ' || IsLineEnd(c);
}

template <typename Trimmed>
std::string_view TrimLeft(std::string_view text, Trimmed trimmed)
{
    std::size_t first = 0;
    while (first < text.size() && trimmed(text[first]))
        ++first;
    return text.substr(first);
}

template <typename Trimmed>
std::string_view TrimRight(std::string_view text, Trimmed trimmed)
{
    std::size_t end = text.size();
    while (end > 0 && trimmed(text[end - 1]))
        --end;
    return text.substr(0, end);
}

// The first line of "Value:" and "ValuePrev:" keeps its trailing blanks.
bool KeepsTrailingBlanks(int index)
{
    return index == kDocValue || index == kDocValuePrev;
}

// A line of a value as the reader will give it back: a first line without the blanks that lead it
// (and, but for the values, those that end it), a further line without either.
std::string_view AsRead(std::string_view line, bool first, bool keepsTrailing)
{
    line = TrimLeft(line, IsBlankOrLineEnd);
    return first && keepsTrailing ? TrimRight(line, IsLineEnd) : TrimRight(line, IsBlankOrLineEnd);
}

// The text as a slot holds it, with its length in UTF-16 characters: ASCII without a NUL as it
// stands, anything else through the program's conversions into `scratch`.
struct SlotText {
    std::string_view text;
    std::size_t length;
};

SlotText Normalized(std::string_view text, std::string& scratch)
{
    if (std::optional<std::size_t> length = StableUtf16Length(text))
        return {text, *length};
    scratch = NormalizeUtf8(text);
    return {scratch, Utf16Length(scratch)};
}

// Replaces a slot's text, keeping its room (an append is the string's shortest path).
void Assign(std::string& slot, std::string_view text)
{
    slot.clear();
    slot.append(text);
}

// The first line of a value: up to LF, a CR before it dropped. A lone CR stays in its line.
std::string_view FirstLine(std::string_view text)
{
    std::string_view line = text.substr(0, text.find('\n'));
    if (!line.empty() && line.back() == '\r' && line.size() < text.size())
        line.remove_suffix(1);
    return line;
}

// The leading decimal number of a text, saturated at the limits of 32 bits; 0 without one.
int32_t LeadingInteger(std::string_view text)
{
    text = TrimLeft(text, [](char c) { return c == ' ' || c == '\t'; });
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

// The start of a field's first line: indentation and keyword, made once for the three
// indentations of the writer.
std::string_view FieldPrefix(std::size_t indent, int index)
{
    static const auto prefixes = [] {
        std::array<std::array<std::string, kDocKeyCount>, 6> table;
        for (std::size_t i : {0, 3, 5}) {
            for (int k = 0; k < kDocKeyCount; ++k)
                table[i][static_cast<std::size_t>(k)] = std::string(i, ' ') + std::string(DocKeyword(k).text);
        }
        return table;
    }();
    return prefixes[indent][static_cast<std::size_t>(index)];
}

constexpr std::string_view kBlanks = "                                ";

} // namespace

CSettingsTextFile::CSettingsTextFile(QIODevice& file) : m_file(file) {}

// ---- Writing ----

bool CSettingsTextFile::SetValue(int index, std::u16string_view text)
{
    text = text.substr(0, text.find(u'\0'));
    const std::string utf8 = Utf16ToUtf8(text);
    return StoreValue(index, utf8, text.size(), ScanText(utf8));
}

bool CSettingsTextFile::SetValueUtf8(int index, std::string_view text)
{
    const TextScan scan = ScanText(text);
    if (scan.plainAscii)
        return StoreValue(index, text, text.size(), scan);
    if (std::optional<std::size_t> length = StableUtf16Length(text))
        return StoreValue(index, text, *length, scan);
    const std::string utf8 = NormalizeUtf8(text);
    return StoreValue(index, utf8, Utf16Length(utf8), ScanText(utf8));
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

bool CSettingsTextFile::StoreValue(int index, std::string_view utf8, std::size_t length, const TextScan& scan)
{
    if (index < 0 || index >= kDocKeyCount)
        return false;
    if (index < kDocFirstField - 1)
        StartRecord(index);
    bool stored = length <= static_cast<std::size_t>(DocKeyword(index).limit);
    if (stored) {
        Assign(Slots()[static_cast<std::size_t>(index)], utf8);
        m_shapes[static_cast<std::size_t>(index)] =
            scan.noDollar ? (scan.noLineFeed ? kOneLine : kNoDollar) : kAnyText;
    } else {
        ReportProblem();
        m_recordRefused = true;
    }
    ChooseIndent();
    return stored;
}

void CSettingsTextFile::StartRecord(int type)
{
    for (std::string& slot : Slots())
        slot.clear();
    m_present.fill(false);
    m_shapes.fill(kAnyText);
    m_recordType = type;
    m_recordRefused = false;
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
    IHost::Current().AskMessage(kMsgFileCorrupted, 0, {});
}

bool CSettingsTextFile::WriteRecord()
{
    m_out.clear();
    bool hasRecord = false;
    for (int k = kDocHeader; k <= kDocEnd; ++k) {
        if (!Slots()[static_cast<std::size_t>(k)].empty()) {
            AppendRecordLine(k);
            hasRecord = true;
        }
    }
    if (!hasRecord)
        return false;
    for (int k = kDocFirstField; k < kDocKeyCount; ++k) {
        if (!Slots()[static_cast<std::size_t>(k)].empty())
            AppendField(k);
    }
    m_out += kCrLf;
    const auto size = static_cast<qint64>(m_out.size());
    // A record that lost a value, or a file that the reader would refuse for its size, is not
    // what the program can read back: the save fails instead.
    m_written += static_cast<std::size_t>(size);
    if (m_recordRefused || m_written > kMaxFileSize || m_file.write(m_out.data(), size) != size) {
        m_writeFailed = true;
        return false;
    }
    return true;
}

// One line of the writer: its start (indentation and keyword, or the blanks of a continuation),
// the text and the line end.
void CSettingsTextFile::AppendLine(std::string_view start, std::string_view text)
{
    m_out += start;
    m_out += text;
    m_out += kCrLf;
}

// A record line holds the first line of its value only: a record value is one name, and a line
// break in it would open a line that the reader could take for a record or a field. The end line
// of a document that holds an escape carries the mark that says so.
void CSettingsTextFile::AppendRecordLine(int index)
{
    if (index == kDocEnd && m_escapesWritten) {
        m_out += kEscapedDocumentEnd;
    } else {
        m_out += DocKeyword(index).text;
        const std::string_view value = FirstLine(Slots()[static_cast<std::size_t>(index)]);
        const std::string_view name = AsRead(value, false, false);
        // A value of blanks only (the header's and the end's) is written as one blank.
        m_escapesWritten |= AppendEscaped(m_out, name.empty() && !value.empty() ? std::string_view(" ") : name);
    }
    m_out += kCrLf;
}

// The first line after the keyword, each further line (an element of a list) indented by the
// keyword's length. Lines are written whole, however long.
void CSettingsTextFile::AppendField(int index)
{
    const std::size_t keywordLength = DocKeyword(index).text.size();
    const std::string_view text = Slots()[static_cast<std::size_t>(index)];
    const SlotShape shape = m_shapes[static_cast<std::size_t>(index)];
    const bool keepsTrailing = KeepsTrailingBlanks(index);
    if (shape == kOneLine) {
        AppendLine(FieldPrefix(m_indent, index), AsRead(text, true, keepsTrailing));
        return;
    }
    const std::size_t continuationIndent = m_indent + keywordLength;
    for (std::size_t pos = 0;;) {
        const std::size_t lf = text.find('\n', pos);
        std::string_view line = text.substr(pos, lf == std::string_view::npos ? std::string_view::npos : lf - pos);
        if (lf != std::string_view::npos && !line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        line = AsRead(line, pos == 0, keepsTrailing);
        const std::size_t start = m_out.size();
        const std::string_view lineStart =
            pos == 0 ? FieldPrefix(m_indent, index) : kBlanks.substr(0, continuationIndent);
        if (shape == kNoDollar) {
            AppendLine(lineStart, line);
        } else {
            m_out += lineStart;
            m_escapesWritten |= AppendEscaped(m_out, line);
            m_out += kCrLf;
        }
        // Record keywords begin with at most 7 blanks: a continuation line of a shallow field
        // that would read as one gets a blank more, which the reader trims.
        std::size_t length = 0;
        if (pos > 0 && continuationIndent < 8 &&
            RecordKeyAt(std::string_view(m_out).substr(start), length) != kDocKeyNone)
            m_out.insert(start, 1, ' ');
        if (lf == std::string_view::npos)
            return;
        pos = lf + 1;
    }
}

// ---- Reading ----

int CSettingsTextFile::ReadRecord()
{
    if (!m_loaded && !Load()) {
        m_recordType = kDocEnd;
        m_present.fill(false);
        return m_recordType;
    }
    std::size_t next = std::string::npos;
    const std::size_t start = FindRecordStart(m_readPos);
    if (start != std::string::npos)
        next = ParseRecord(start);
    if (next == std::string::npos) {
        // The record that is never parsed must be the end record: a file cut anywhere before it
        // lost its last record.
        if (start != std::string::npos)
            m_endRecordRead = IsEndRecordAt(start);
        Release();
        m_recordType = kDocEnd;
        m_present.fill(false);
        return m_recordType;
    }
    // A record becomes current only when another one follows it.
    m_current = 1 - m_current;
    m_shapes.fill(kAnyText);
    m_recordType = m_parseType;
    for (std::size_t k = 0; k < m_present.size(); ++k)
        m_present[k] = m_parseCounts[k] > 0;
    for (std::size_t k = 0; k < m_counts.size(); ++k) {
        m_counts[k] = static_cast<uint16_t>(
            std::min<uint32_t>(m_counts[k] + m_parseCounts[k], std::numeric_limits<uint16_t>::max()));
    }
    m_readPos = next;
    return m_recordType;
}

bool CSettingsTextFile::Load()
{
    Release();
    try {
        QByteArray bytes;
        if (!ReadWhole(bytes) || bytes.size() < qsizetype(kMinFileSize) || bytes.size() > qsizetype(kMaxFileSize))
            return false;
        const DocTextForm form = ClassifyDocumentText(std::string_view(bytes.constData(), std::size_t(bytes.size())));
        if (form != DocTextForm::Utf8) {
            std::string text(bytes.constData(), std::size_t(bytes.size()));
            ApplyDocumentForm(text, form);
            bytes = QByteArray(text.data(), qsizetype(text.size()));
        }
        if (form == DocTextForm::DeviceCharset)
            m_utf8 = false;
        m_buffer = std::move(bytes);
        m_loaded = true;
        return true;
    } catch (const std::bad_alloc&) {
        Release();
        return false;
    }
}

// The file from its position to its end; false when its size is known to be out of bounds.
bool CSettingsTextFile::ReadWhole(QByteArray& bytes)
{
    if (!m_file.isReadable())
        return false;
    if (m_file.isSequential()) {
        while (bytes.size() <= qsizetype(kMaxFileSize)) {
            const QByteArray chunk = m_file.read(qint64(kReadChunk));
            if (chunk.isEmpty())
                break;
            bytes += chunk;
        }
        return true;
    }
    const qint64 size = m_file.size() - m_file.pos();
    if (size < qint64(kMinFileSize) || size > qint64(kMaxFileSize))
        return false;
    // A buffer in memory is shared rather than copied.
    if (auto* memory = qobject_cast<QBuffer*>(&m_file); memory != nullptr && memory->pos() == 0) {
        bytes = memory->data();
        memory->seek(memory->size());
        return true;
    }
    bytes = m_file.read(size);
    return true;
}

void CSettingsTextFile::Release()
{
    m_buffer = QByteArray();
    m_loaded = false;
    m_readPos = 0;
}

std::string_view CSettingsTextFile::Buffer() const
{
    return std::string_view(m_buffer.constData(), std::size_t(m_buffer.size()));
}

bool CSettingsTextFile::IsEndRecordAt(std::size_t pos) const
{
    const std::string_view buffer = Buffer();
    const std::size_t lf = buffer.find('\n', pos);
    std::size_t length = 0;
    const std::string_view line = buffer.substr(pos, lf == std::string_view::npos ? std::string_view::npos : lf - pos);
    return RecordKeyAt(line, length) == kDocEnd;
}

std::size_t CSettingsTextFile::FindRecordStart(std::size_t pos) const
{
    const std::string_view buffer = Buffer();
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

// Parses the record that begins at `start` into the spare slots, line by line up to the next
// record start, which it returns; none when the buffer ends first.
std::size_t CSettingsTextFile::ParseRecord(std::size_t start)
{
    m_parse = &m_slotSets[static_cast<std::size_t>(1 - m_current)];
    for (std::string& slot : *m_parse)
        slot.clear();
    m_parseCounts.fill(0);
    m_parseType = kDocKeyNone;
    m_field = kDocKeyNone;
    m_fieldRefused = false;
    const std::string_view buffer = Buffer();
    std::size_t pos = start;
    for (bool first = true;; first = false) {
        const std::size_t lf = buffer.find('\n', pos);
        const std::string_view line =
            buffer.substr(pos, lf == std::string_view::npos ? std::string_view::npos : lf - pos);
        const std::size_t blanks = LeadingBlanks(line);
        std::size_t length = 0;
        const int recordKey = RecordKeyAt(line, blanks, length);
        if (!first && recordKey != kDocKeyNone)
            return pos;
        if (lf == std::string_view::npos)
            return std::string::npos;
        ParseLine(line, blanks, recordKey, length);
        pos = lf + 1;
    }
}

// A record keyword counts at the start of the line, a field keyword at the first non-blank of a
// line that is not indented as a continuation of the current field (the writer indents those by
// the keyword's length). A keyword further on in a line is text.
void CSettingsTextFile::ParseLine(std::string_view line, std::size_t blanks, int recordKey, std::size_t keyLength)
{
    if (recordKey != kDocKeyNone) {
        m_parseType = recordKey;
        m_field = kDocKeyNone;
        TakeValue(recordKey, line.substr(keyLength));
        return;
    }
    const bool continuation =
        m_field != kDocKeyNone && blanks >= ReadIndent() + DocKeyword(m_field).text.size();
    if (!continuation) {
        if (int key = FieldKeyAt(line, blanks); key != kDocKeyNone) {
            m_field = key;
            TakeValue(key, line.substr(blanks + DocKeyword(key).text.size()));
            return;
        }
    }
    if (m_field != kDocKeyNone && !m_fieldRefused)
        ContinueField(line.substr(blanks), continuation);
}

void CSettingsTextFile::TakeValue(int index, std::string_view rest)
{
    std::string scratch;
    const SlotText value = Normalized(TrimRight(rest, IsLineEnd), scratch);
    if (value.length > static_cast<std::size_t>(DocKeyword(index).limit)) {
        ReportProblem();
        m_fieldRefused = index >= kDocFirstField;
        return;
    }
    std::string_view trimmed = TrimLeft(value.text, IsBlankOrLineEnd);
    trimmed = KeepsTrailingBlanks(index) ? TrimRight(trimmed, IsLineEnd) : TrimRight(trimmed, IsBlankOrLineEnd);
    Assign((*m_parse)[static_cast<std::size_t>(index)], trimmed);
    m_fieldRefused = false;
    m_fieldLength = value.length - (value.text.size() - trimmed.size());   // blanks count one each
    ++m_parseCounts[static_cast<std::size_t>(index)];
}

// A line that continues the current field adds an element, trimmed at both ends (trimmed after the
// conversion, which may drop bytes). A line of blanks only is an empty element when it is indented
// as a continuation; an entirely empty line ends the record.
void CSettingsTextFile::ContinueField(std::string_view rest, bool continuation)
{
    std::string scratch;
    const SlotText value = Normalized(rest, scratch);
    const std::string_view text = TrimRight(TrimLeft(value.text, IsBlankOrLineEnd), IsBlankOrLineEnd);
    if (text.empty() && !continuation)
        return;
    const std::size_t added = kCrLf.size() + value.length - (value.text.size() - text.size());
    if (m_fieldLength + added > static_cast<std::size_t>(DocKeyword(m_field).limit)) {
        ReportProblem();
        m_fieldRefused = true;
        return;
    }
    std::string& slot = (*m_parse)[static_cast<std::size_t>(m_field)];
    slot += kCrLf;
    slot += text;
    m_fieldLength += added;
}

std::size_t CSettingsTextFile::ReadIndent() const
{
    switch (m_parseType) {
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
    return Utf8ToUtf16(Slots()[static_cast<std::size_t>(index)]);
}

std::string CSettingsTextFile::GetValueUtf8(int index, std::size_t size) const
{
    if (index < 0 || index >= kDocKeyCount || size == 0)
        return {};
    return std::string(Utf8Prefix(Slots()[static_cast<std::size_t>(index)], size - 1));
}

int32_t CSettingsTextFile::GetValueInt(int index) const
{
    if (index < 0 || index >= kDocKeyCount)
        return 0;
    return LeadingInteger(Slots()[static_cast<std::size_t>(index)]);
}

bool CSettingsTextFile::HasField(int index) const
{
    return index >= 0 && index < kDocKeyCount && m_present[static_cast<std::size_t>(index)];
}

bool CSettingsTextFile::GetValueBool(int index) const
{
    return index >= 0 && index < kDocKeyCount && Slots()[static_cast<std::size_t>(index)] == "TRUE";
}

bool CSettingsTextFile::HasDocumentRecords() const
{
    auto once = [this](int index) { return m_counts[static_cast<std::size_t>(index)] == 1; };
    return once(kDocHeader) && once(kDocDevice) && once(kDocSerNo) && once(kDocMainLocation) &&
           once(kDocCustomName) && m_counts[kDocGroup] >= 1;
}

bool CSettingsTextFile::IsCompleteDocument() const
{
    return HasDocumentRecords() && m_endRecordRead;
}

bool CSettingsTextFile::IsCutShort() const
{
    return HasDocumentRecords() && !m_endRecordRead;
}

bool CSettingsTextFile::IsSettingsDocument()
{
    for (std::string& slot : Slots())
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
