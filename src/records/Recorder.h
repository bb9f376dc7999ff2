#pragma once
// The disturbance-record holder of one device: the current record, whether it is complete and
// whether it is stored in a file, and the loading and writing of record files. The device owns it
// (CDevice::SetRecorder).

#include "model/DeviceRecorder.h"
#include "records/DistRecord.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class CComPort;
class CDevice;
class CProgressLogDlg;
struct RecordParseState;
class IRecordViews;
class QFont;
class QIODevice;
class QPainter;

class CRecorder : public IDeviceRecorder {
public:
    CRecorder() = default;
    ~CRecorder() override = default;
    CRecorder(const CRecorder&) = delete;
    CRecorder& operator=(const CRecorder&) = delete;

    // The device's record holder, given to the device on first use.
    static CRecorder& ForDevice(CDevice& device);

    // The panes that show the record; null for none.
    void SetViews(IRecordViews* views) { m_views = views; }

    void NewRecord();
    void Reset();
    void DeleteRecord();
    bool IsLoaded() const override { return m_loaded; }
    bool IsSaved() const { return m_saved; }
    bool IsModified() const { return m_modified; }
    CDistRecord* Record() const { return m_record.get(); }

    bool ShowRecord();
    void ClearViews();
    void ShowChannel(std::string_view displayName);
    void HideChannel(std::string_view displayName);
    int64_t GetDuration() const;
    int64_t GetPreTriggerTime() const;
    double GetSampleInterval() const;
    bool GetSourceText(std::u16string& text) const;
    void DrawCaption(QPainter& painter, const QFont& titleFont, const QFont& textFont, int leftMargin) const;
    // Imports the channels of another holder's record, placed by the two start times.
    bool Merge(const CRecorder& other);

    // A COMTRADE or own record pair: the configuration file open for reading, the data file by path.
    bool LoadComtrade(QIODevice& configFile, const QString& dataPath, CProgressLogDlg* progress);
    // Both files open for writing; `fitRange` for COMTRADE, clear for the own pair. Sets saved.
    bool WriteFiles(QIODevice& configFile, QIODevice& dataFile, CProgressLogDlg* progress, bool fitRange);
    // WriteFiles into two files that are replaced only when everything was written: a failed save
    // leaves the old files as they were.
    bool SaveFiles(const QString& configPath, const QString& dataPath, CProgressLogDlg* progress, bool fitRange);

    // Reads record `position` (0 the oldest, at most 100) from the relay by its info and data
    // items and shows it; false leaves no record. The caller holds the port lock.
    bool ReadFromDevice(CComPort& port, CProgressLogDlg* progress, const std::string& infoItem,
                        const std::string& dataItem, int position);
    // Plays the record into signal player slot `slot`: the record's line frequency (50, 60 or -1)
    // when it was sent, else 0. The caller holds the port lock.
    double SendToDevice(CComPort& port, CProgressLogDlg* progress, int slot);
    // A raw record pair: the relay's info and data replies saved as text, both open for reading.
    // Loaded and shown, but not saved; false leaves no record.
    bool LoadRawFiles(QIODevice& infoFile, QIODevice& dataFile, CProgressLogDlg* progress);

    // The longest line of a sample reply that is read: the reader's buffer less its terminator.
    static constexpr std::size_t kMaxSampleLine = 4095;
    // A relay that sends no sample line for this long has stopped.
    static constexpr uint32_t kSampleStallMs = 15000;
    static constexpr int kMaxDevicePosition = 100;

    static bool ValidateAsciiData(std::string_view text);
    // One BINARY data record as the ASCII data line it stands for.
    static std::string BinarySampleToText(std::string_view record, int analogCount, int digitalCount);

private:
    bool LoadFail();
    // Info reply lines into the parser; false when one failed or "[END]" never came.
    bool ParseInfoReply(std::u16string_view reply, RecordParseState& state, CProgressLogDlg* progress);
    // The data reply's lines into the parser, then its prompt; with `checked` (the info reply's
    // prompt carried a matching checksum) the data reply's prompt must carry its checksum too.
    bool ReadSampleReply(CComPort& port, RecordParseState& state, CProgressLogDlg* progress, bool checked);
    // The header of a record read from the relay: the active document's device type and custom name.
    void FillDeviceHeader();
    // Shown, loaded and not saved.
    bool FinishDeviceRecord();
    bool ParseConfigText(std::string_view text, ComtradeParseState& state);
    bool ParseDataText(std::string_view text, ComtradeParseState& state, CProgressLogDlg* progress);
    bool WriteAll(QIODevice& configFile, QIODevice& dataFile, CProgressLogDlg* progress, bool fitRange);
    void SetChannelsShown(std::string_view displayName, bool shown);

    std::unique_ptr<CDistRecord> m_record;
    bool m_loaded = false;
    bool m_saved = false;
    bool m_modified = false;
    IRecordViews* m_views = nullptr;
};
