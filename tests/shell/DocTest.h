#pragma once
// Helpers of the settings-document tests: documents in memory, and every record of one read back.

#include "TempFolder.h"

#include "shell/SettingsTextFile.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>

#include <map>
#include <string>
#include <string_view>
#include <vector>

// A text written with LF line ends, with every LF made CR LF.
inline QByteArray Crlf(std::string_view text)
{
    QByteArray bytes;
    for (char c : text) {
        if (c == '\n')
            bytes += '\r';
        bytes += c;
    }
    return bytes;
}

// Records followed by an end record, padded after the end line (which is never parsed) to the
// smallest size a document may have.
inline QByteArray Document(std::string_view records)
{
    QByteArray bytes = Crlf(records) + Crlf("*** END OF DOCUMENT *** \n\n");
    if (bytes.size() < qsizetype(CSettingsTextFile::kMinFileSize))
        bytes += QByteArray(qsizetype(CSettingsTextFile::kMinFileSize) - bytes.size(), ' ');
    return bytes;
}

inline QByteArray FixtureBytes(const QString& name)
{
    QFile file(TestDataPath("shell/" + name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One record as read: its type and its non-empty slots.
struct ReadBack {
    int type = 0;
    std::map<int, std::string> values;

    std::string operator[](int index) const
    {
        auto it = values.find(index);
        return it == values.end() ? std::string() : it->second;
    }
};

inline ReadBack TakeRecord(const CSettingsTextFile& file)
{
    ReadBack record;
    record.type = file.GetRecordType();
    for (int k = 0; k < kDocKeyCount; ++k) {
        if (std::string value = file.GetValueUtf8(k); !value.empty())
            record.values[k] = value;
    }
    return record;
}

// Every record up to the end, the end not included.
inline std::vector<ReadBack> ReadRecords(CSettingsTextFile& file)
{
    std::vector<ReadBack> records;
    while (file.ReadRecord() != kDocEnd)
        records.push_back(TakeRecord(file));
    return records;
}

inline std::vector<ReadBack> ReadRecords(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    CSettingsTextFile file(buffer);
    return ReadRecords(file);
}

// Writes records of slot values (a record's type as its first value) and returns the bytes.
struct RecordToWrite {
    int type;
    std::string name;
    std::vector<std::pair<int, std::string>> fields;
};

inline QByteArray WriteRecords(const std::vector<RecordToWrite>& records)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    CSettingsTextFile file(buffer);
    for (const RecordToWrite& record : records) {
        file.SetValueUtf8(record.type, record.name);
        for (const auto& [index, value] : record.fields)
            file.SetValueUtf8(index, value);
        file.WriteRecord();
    }
    return bytes;
}
