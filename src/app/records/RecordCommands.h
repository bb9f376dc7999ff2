#pragma once
// The frame's record commands: reading the oldest, a chosen or every record from the relay (each
// saved and then cleared on the relay in the automatic loop), triggering a recording, clearing
// records on the relay, opening, importing and saving record files, the question that protects a
// record read and not saved, and the record overlays. Device commands take the port lock first;
// each long one is guarded against a second start while it pumps messages.

#include "app/frame/FrameRecords.h"
#include "platform/Semaphore.h"

#include <QString>

#include <optional>

class CComPort;
class CFrameCommandHandlers;
class CMainFrame;
class CRecorder;
class QIODevice;
struct RecordFilePair;
struct FileDialogRequest;

class CRecordCommands : public IFrameRecords {
public:
    static constexpr int kReadingRecordOperation = 17;
    static constexpr int kWaitingDeviceOperation = 10;
    static constexpr int kReadingRecordFileOperation = 18;
    static constexpr int kSavingRecordOperation = 21;
    static constexpr int kClearLevel = 1003;
    // The folder of the automatically saved records, in the user's data folder.
    static constexpr const char* kRecordsFolder = "Records";

    explicit CRecordCommands(CMainFrame& frame);
    ~CRecordCommands() override;
    CRecordCommands(const CRecordCommands&) = delete;
    CRecordCommands& operator=(const CRecordCommands&) = delete;

    void ReadRecord(bool select, bool keepWindow);
    void OnReadAllRecords();
    bool ReadAllRecords(bool reportNone, bool automatic) override;
    void OnTrigRecording();
    void OnTrigReadSaveClear();
    void OnReadSaveClearAll();
    void ClearOldestRecord(bool quiet);
    void OnClearAllRecords();
    bool PromptSaveRecord(bool noCancel) override;
    // Saved: the record is now stored in a file pair.
    bool SaveRecordAs(bool automatic);
    void OpenRecord(bool import);
    void OnOpenRawRecord();
    void OnShowAvg();
    void OnShowRms();
    void OnShowMinMax();
    void OnShowVectors();

    // Set by a record read from the relay, cleared when the user declines to save it.
    bool IsRecordRead() const { return m_recordRead; }

private:
    // ReadRecord's device part: true when a record was loaded.
    bool ReadRecordUnderLock(CComPort& port, bool select, bool& keepWindow);
    void DrainReplies(CComPort& port);
    void ClearRecords(bool all, bool quiet);
    std::optional<QString> Choose(const FileDialogRequest& request);
    std::optional<RecordFilePair> AutomaticPair();
    bool LoadPair(CRecorder& target, QIODevice& config, QIODevice& data, const RecordFilePair& pair);
    // The document's folder with `patterns` as the open dialog's proposal, where it applies.
    QString ProposedOpenName(const char* patterns);
    void ToggleOverlay(bool& option);

    CMainFrame& m_frame;
    bool m_recordRead = false;
    // A record loaded by the read that runs now (the loop asks whether its round loaded one).
    bool m_loadedThisRound = false;
    platform::CSemaphore m_readGuard{1, 1};
    platform::CSemaphore m_readAllGuard{1, 1};
    platform::CSemaphore m_clearOldestGuard{1, 1};
    platform::CSemaphore m_clearAllGuard{1, 1};
};

void RegisterRecordCommands(CFrameCommandHandlers& handlers, CRecordCommands& commands);
