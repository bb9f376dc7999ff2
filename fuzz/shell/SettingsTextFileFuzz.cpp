// Fuzzes the settings document reader: any file must end in records whose values keep their
// limits, and the records read, written back and read again must give the same values.

#include "shell/SettingsDocText.h"
#include "shell/SettingsTextFile.h"

#include <QBuffer>
#include <QByteArray>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

struct Record {
    int type;
    // Keyed by keyword index. Only non-empty values are stored, so a missing value and an empty
    // one compare as equal.
    std::map<int, std::string> values;
    bool operator==(const Record&) const = default;
};

// Takes its own copy of the bytes because QBuffer needs an array it can point to while the records
// are read.
std::vector<Record> ReadAll(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    CSettingsTextFile file(buffer);
    std::vector<Record> records;
    while (file.ReadRecord() != kDocEnd) {
        Check(file.GetRecordType() >= kDocHeader && file.GetRecordType() < kDocEnd);
        // Bounds the loop: a reader that returned records without consuming input would abort here
        // instead of filling memory.
        Check(records.size() < std::size_t(bytes.size()));
        Record record{file.GetRecordType(), {}};
        for (int k = 0; k < kDocKeyCount; ++k) {
            std::string value = file.GetValueUtf8(k);
            // The limit counts UTF-16 units, not bytes: "é" is two bytes in UTF-8 but one unit.
            Check(Utf16Length(value) <= std::size_t(DocKeyword(k).limit));
            Check(value.find('\0') == std::string::npos);
            if (!value.empty())
                record.values[k] = std::move(value);
        }
        records.push_back(std::move(record));
    }
    // The result is ignored, since arbitrary input may be incomplete; the call only has to
    // survive.
    file.IsCompleteDocument();
    return records;
}

QByteArray WriteAll(const std::vector<Record>& records)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    CSettingsTextFile file(buffer);
    for (const Record& record : records) {
        // A record's type is also the index of its own keyword's value, which is set first, as a
        // single blank if none was read. That blank must read back as empty for the round trip to
        // match.
        auto name = record.values.find(record.type);
        Check(file.SetValueUtf8(record.type, name == record.values.end() ? " " : name->second));
        for (const auto& [index, value] : record.values) {
            if (index != record.type)
                Check(file.SetValueUtf8(index, value));
        }
        Check(file.WriteRecord());
    }
    file.SetValueUtf8(kDocEnd, " ");
    Check(file.WriteRecord());
    // The end record is never parsed: room after it makes the smallest document size.
    return bytes + QByteArray(qsizetype(CSettingsTextFile::kMinFileSize), ' ');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::vector<Record> records = ReadAll(input);
    if (records.empty())
        return 0;
    // Compares parsed records, in order, rather than bytes, so the rewritten text may be laid out
    // differently from the input.
    Check(ReadAll(WriteAll(records)) == records);
    return 0;
}
