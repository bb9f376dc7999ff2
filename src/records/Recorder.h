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

class CProgressLogDlg;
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

    static bool ValidateAsciiData(std::string_view text);
    // One BINARY data record as the ASCII data line it stands for.
    static std::string BinarySampleToText(std::string_view record, int analogCount, int digitalCount);

private:
    bool LoadFail();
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
