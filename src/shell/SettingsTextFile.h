#pragma once
// Reader and writer of the records of a settings document (.zf2). It holds one record at a time
// as 41 value slots by SettingsDocKey; the model fills the slots and writes the record, or reads
// the next record and takes the values out. The caller opens and closes the file: a QFile, a
// QSaveFile (so that a save goes through a temporary file that replaces the old one only when
// every record was written), or a QBuffer in memory. A buffered file may take the bytes and fail
// only when it is flushed or committed, so the caller checks that too.
//
// Slots hold UTF-8, exactly what a UTF-16 slot would give back; limits count UTF-16 characters.
// A value over its limit, set or read, shows the catalog message "File corrupted" (once per
// object) and is not stored. Where this differs from the older writer and reader: lines of any
// length are written and read, the field's limit being the only bound; a keyword counts only
// where a field begins, not after a blank inside a text; an empty element inside a multi-line
// value keeps its place; '$' before two hexadecimal digits is escaped (SettingsDocText.h); a
// document is complete with one group, whatever its number of items; a failed write is reported.
// The blanks at the ends of a line that the reader drops are not written either, so that a
// document read back and written again gives the same bytes.

#include "shell/SettingsDocKey.h"
#include "shell/SettingsDocText.h"

#include <QByteArray>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class QIODevice;

class CSettingsTextFile {
public:
    static constexpr std::size_t kMinFileSize = 512;
    static constexpr std::size_t kMaxFileSize = 20 * 1024 * 1024;

    explicit CSettingsTextFile(QIODevice& file);
    CSettingsTextFile(const CSettingsTextFile&) = delete;
    CSettingsTextFile& operator=(const CSettingsTextFile&) = delete;

    // Writing. An index below 9 starts a new record of that type (every slot emptied). The value
    // is stored unless it is over the index's limit; false when it was refused or the index is
    // outside 0 to 40.
    bool SetValue(int index, std::u16string_view text);
    bool SetValueUtf8(int index, std::string_view text);
    // 0 stores nothing, so the field is left out of the file.
    bool SetValueInt(int index, int32_t value);
    bool SetValueBool(int index, bool value);
    // Writes the current record; false when no record keyword holds a value, when a value of the
    // record was refused, when the file would grow past kMaxFileSize or when the file did not
    // take every byte (in the last three cases HasWriteFailed stays true for the rest of the
    // object's life).
    bool WriteRecord();
    bool HasWriteFailed() const { return m_writeFailed; }

    // Reading. The first call reads the whole file from the current position; a file of fewer
    // than kMinFileSize or more than kMaxFileSize bytes reads as an immediate end. Returns the
    // type of the record made current, kDocEnd at the end (the last record of a file, normally
    // the end record, is never parsed).
    int ReadRecord();
    int GetRecordType() const { return m_recordType; }
    std::u16string GetValue(int index) const;
    // The value as UTF-8 cut to fit a buffer of `size` bytes with its terminator, never inside a
    // character.
    std::string GetValueUtf8(int index, std::size_t size = SIZE_MAX) const;
    // The leading decimal number, 0 when there is none.
    int32_t GetValueInt(int index) const;
    bool GetValueBool(int index) const;
    // Whether the record just read carried the field, even with an empty value.
    bool HasField(int index) const;

    // Over the whole file read so far: the header (either form), "DEVICE:", "SerNo:",
    // "MainLocation:" and "CustomName:" exactly once each, at least one group, and the file read
    // to its end record.
    bool IsCompleteDocument() const;
    // Everything of a complete document but its end: the file was cut short.
    bool IsCutShort() const;
    // Reads from the start of the file up to the first record after the header; true when it is
    // a device record, whose values then stay in the slots. The read buffer is released.
    bool IsSettingsDocument();
    // Moves the file to its start; a file already read whole goes on from where it was.
    void SeekToBegin();
    // False once a file was found to be in the device's character set.
    bool IsUtf8() const { return m_utf8; }

private:
    void StartRecord(int type);
    bool StoreValue(int index, std::string_view utf8, std::size_t length, const TextScan& scan);
    void ChooseIndent();
    void ReportProblem();

    void AppendRecordLine(int index);
    void AppendField(int index);
    void AppendLine(std::string_view start, std::string_view text);

    bool Load();
    bool ReadWhole(QByteArray& bytes);
    void Release();
    std::string_view Buffer() const;
    std::size_t FindRecordStart(std::size_t pos) const;
    bool IsEndRecordAt(std::size_t pos) const;
    bool HasDocumentRecords() const;
    std::size_t ParseRecord(std::size_t start);
    void ParseLine(std::string_view line, std::size_t blanks, int recordKey, std::size_t keyLength);
    void TakeValue(int index, std::string_view rest);
    void ContinueField(std::string_view rest, bool continuation);
    std::size_t ReadIndent() const;

    using SlotSet = std::array<std::string, kDocKeyCount>;
    SlotSet& Slots() { return m_slotSets[static_cast<std::size_t>(m_current)]; }
    const SlotSet& Slots() const { return m_slotSets[static_cast<std::size_t>(m_current)]; }

    QIODevice& m_file;
    // The current record's slots, and the spare set that a record is read into.
    std::array<SlotSet, 2> m_slotSets;
    int m_current = 0;
    std::array<uint16_t, kDocKeyCount> m_counts{};
    bool m_endRecordRead = false;
    bool m_recordRefused = false;
    std::size_t m_written = 0;
    std::array<bool, kDocKeyCount> m_present{};
    int m_recordType = kDocKeyNone;
    std::size_t m_indent = 0;

    // Writing: the record's lines, and what is known of each slot's text (read values are
    // taken as any text).
    enum SlotShape : unsigned char { kAnyText, kNoDollar, kOneLine };
    std::string m_out;
    std::array<SlotShape, kDocKeyCount> m_shapes{};
    bool m_escapesWritten = false;
    bool m_writeFailed = false;

    // Reading: the whole file as UTF-8 and the start of the next record; while a record is read,
    // its slots, type and keyword counts, and the field that lines without a keyword continue
    // (kDocKeyNone: none; a refused value takes no continuation).
    QByteArray m_buffer;
    bool m_loaded = false;
    std::size_t m_readPos = 0;
    SlotSet* m_parse = nullptr;
    int m_parseType = kDocKeyNone;
    std::array<uint32_t, kDocKeyCount> m_parseCounts{};
    int m_field = kDocKeyNone;
    bool m_fieldRefused = false;
    std::size_t m_fieldLength = 0;

    bool m_utf8 = true;
    bool m_problemShown = false;
};
