#pragma once
// The settings document: the device model of one relay and the three ports through which the model
// talks to it. One document lives as long as the application; new, open and close reuse it.
// Headless: the frame and the views reach the device, the ports and the current group through it,
// and it reaches the frame through shell::IFrameServices (disconnecting, switching the view mode,
// emptying the views, the record prompt).
//
// Documents are saved as settings documents (.zf2) through a temporary file that replaces the old
// one only when every record was written, so a failed save keeps the old file and says so; they
// are read from settings documents and from the old archive (.mxs). An edit of the model (any
// IModelObserver::OnValuesEdited, or SetModified from the parameter view) clears the saved flag, so
// that the save prompt asks. Its pieces: Morvex3Doc.cpp (state, clearing, the prompts),
// Morvex3DocSave.cpp, Morvex3DocOpen.cpp (settings documents and the old archive) and
// Morvex3DocRecords.cpp (record file pairs).
//
// The communication worker reads the current group, the active port, the empty flag and the
// user-activity tick while the user-interface thread changes them, so those are atomic.

#include "app/view/ParamViewDocument.h"
#include "comm/ComPort.h"
#include "comm/Iec103Port.h"
#include "comm/TcpPort.h"
#include "model/Device.h"
#include "model/ModelObserver.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class CArchiveReader;
class IVirtualMeasPane;
class CProgressLogDlg;
class CRecorder;
class CSettingsTextFile;

class CMorvex3Doc : public IParamViewDocument, private IModelObserver {
public:
    // Any value above this means no group is selected.
    static constexpr int kHighestGroup = 200;
    static constexpr int kGroupAtConstruction = 32000;
    static constexpr int kGroupAfterClear = 202;
    // The old archive's version word.
    static constexpr uint32_t kArchiveVersion = 7;
    // Progress operations of saving and of opening a settings document.
    static constexpr int kSavingOperation = 20;
    static constexpr int kOpeningOperation = 16;
    // A settings document shorter than this cannot be read.
    static constexpr qint64 kShortestDocument = 100;

    // The file of Save As, starting from the proposed path; none when the user cancels.
    using SaveFileChooser = std::function<std::optional<QString>(const QString& proposed)>;
    // A path that joins the recent-file list.
    using RecentFileSink = std::function<void(const QString& path)>;

    CMorvex3Doc();
    ~CMorvex3Doc() override;
    CMorvex3Doc(const CMorvex3Doc&) = delete;
    CMorvex3Doc& operator=(const CMorvex3Doc&) = delete;

    CDevice& Device() { return m_device; }
    const CDevice& Device() const { return m_device; }
    // The device's record holder.
    CRecorder& Recorder() { return *m_recorder; }

    CComPort& SerialPort() { return m_serialPort; }
    CTcpPort& TcpPort() { return m_tcpPort; }
    CIec103Port& Iec103Port() { return m_iec103Port; }

    // The port the frame chose for the connection (one of the three), or none yet.
    CComPort* ActivePort() const { return m_activePort.load(); }
    void SetActivePort(CComPort* port) { m_activePort.store(port); }

    // The index of the group shown in the parameter view.
    int CurrentGroup() const { return m_currentGroup.load(); }
    void SetCurrentGroup(int index) { m_currentGroup.store(index); }

    // --- What connecting and the worker need -------------------------------------------------
    // Connecting marks the model usable once it was read.
    void SetEmpty(bool on) { m_empty.store(on); }
    // Set at the end of a successful first read of a device, cleared by disconnecting.
    bool IsDeviceOnline() const { return m_deviceOnline.load(); }
    void SetDeviceOnline(bool on) { m_deviceOnline.store(on); }
    // The virtual measurement pane the frame hooked for this document (none when it has none);
    // the worker reads it when its event fires.
    IVirtualMeasPane* VirtualMeas() const { return m_virtualMeas.load(); }
    void SetVirtualMeas(IVirtualMeasPane* pane) { m_virtualMeas.store(pane); }
    // The tick of the user's last click or edit on the page (0: none yet); polls are held off
    // after it.
    void SetUserActivityTick(uint32_t tick) { m_userActivity.store(tick); }

    // --- State (Morvex3Doc.cpp) ------------------------------------------------------------------
    bool IsSaved() const { return m_saved.load(); }
    bool IsUntitled() const { return m_untitled.load(); }
    bool HasFileName() const { return !IsUntitled(); }
    // The document holds no usable model.
    bool IsEmpty() const { return m_empty.load(); }
    // Set when the connected device is not the document's: the next Save asks for a name.
    void SetUntitled();
    void SetSavedAndUntitled(bool untitled);
    // The framework's modified flag.
    bool IsModified() const { return m_modified.load(); }
    void SetModifiedFlag(bool modified = true) { m_modified.store(modified); }
    const QString& GetPathName() const { return m_path; }
    // With `addToRecentFiles` the path joins the recent-file list.
    void SetPathName(const QString& path, bool addToRecentFiles = true);
    // Until the first clearing, which then leaves the connection and the views alone.
    bool AreViewsUninitialised() const { return m_viewsUninitialised; }
    void SetViewsUninitialised(bool on) { m_viewsUninitialised = on; }
    // Cleared when an old archive was read, so that the group list fills itself again.
    bool IsGroupListFilled() const { return m_groupListFilled; }
    void SetGroupListFilled(bool on) { m_groupListFilled = on; }
    uint32_t GetLastRefreshTime() const { return m_lastRefresh; }
    void SetLastRefreshTime(uint32_t tick) { m_lastRefresh = tick; }
    // The tick of the last edit and of the user's last act on a page (0: none).
    uint32_t GetLastEditTick() const { return m_lastEdit.load(); }
    uint32_t GetUserActivityTick() const { return m_userActivity.load(); }
    void ResetUserActivity() { m_userActivity.store(0); }
    // The old archive's version word and the string after it, as last read.
    uint32_t GetArchiveVersion() const { return m_archiveVersion; }
    const std::string& GetArchiveText() const { return m_archiveText; }

    void SetSaveFileChooser(SaveFileChooser chooser) { m_chooseSaveFile = std::move(chooser); }
    void SetRecentFileSink(RecentFileSink sink) { m_recentFiles = std::move(sink); }

    // --- The framework's operations (Morvex3Doc.cpp) ---------------------------------------------
    // A new document: disconnects first when a model is held; false while still connected.
    bool OnNewDocument();
    // False while the frame is busy with a long operation, else the save question's answer.
    bool CanCloseFrame();
    // Before the document is dropped: the save question, disconnecting, the record's question.
    bool SaveModified();
    // The save question (without Cancel when `withoutCancel`), asked whenever the document holds
    // unsaved edits, whatever the access level; true when the caller may go on.
    bool PromptSaveChanges(bool withoutCancel);
    // Edited since it was last saved, opened or read.
    bool HoldsUnsavedChanges() const;
    // Discards the model and resets the flags.
    void ClearDocument();
    // Any of "Date", "DateStyle", "LCD_Contrast" and "ApplTemperature" is described in Finnish.
    bool HasFinnishDeviceTexts() const;

    // --- Saving (Morvex3DocSave.cpp) -------------------------------------------------------------
    // File Save and File Save As; true when the document was saved.
    bool OnFileSave();
    bool OnFileSaveAs();
    // Writes the document to `path` (its own path stays); false for an empty path or a failed save.
    bool SaveToPath(const QString& path);
    // The header, the device with its groups, the end. False when a record was not written.
    bool WriteSettingsDocument(CSettingsTextFile& file, CProgressLogDlg* progress);

    // --- Opening (Morvex3DocOpen.cpp) ------------------------------------------------------------
    // Reads a settings document from its start; true when a complete one was read and the user
    // chose an access level. On failure the model is discarded.
    bool ReadSettingsDocument(CSettingsTextFile& file, CProgressLogDlg* progress);
    // Its records into the model, from where the file stands: true when they made a complete
    // document (the model is left as read either way; nobody is asked or told).
    bool LoadModelRecords(CSettingsTextFile& file, CProgressLogDlg* progress);
    // The old archive: its version and string, then the device's part. False (the model left
    // empty) for another version or a damaged archive, which the user is told.
    bool Serialize(CArchiveReader& archive);

    // --- Record file pairs (Morvex3DocRecords.cpp) -----------------------------------------------
    // A COMTRADE (.cfg/.dat) or own (.zrc/.zrd) pair into the device's record holder; true when
    // read. Raw pairs (.dri/.drd) are not read yet.
    bool OpenRecordFilePair(const QString& path, CProgressLogDlg* progress);

    // --- IParamViewDocument ----------------------------------------------------------------------
    CDevice* GetDevice() const override;
    int GetCurrentGroupIndex() const override;
    void SetModified() override { NoteEdit(); }
    void TouchUserActivity() override;

private:
    // IModelObserver: only edits concern the document.
    void OnItemsRemoved(const CParamGroup&, const std::vector<const CParameter*>&) override {}
    void OnGroupRemoved(const CParamGroup&) override {}
    void OnValuesEdited() override { NoteEdit(); }
    void NoteEdit();

    // Disconnects a connected frame; false when it stays connected.
    static bool DisconnectFrame();
    // Writes the document through a temporary file that replaces `path` only when complete; the
    // user is told of a failure.
    bool WriteFile(const QString& path);
    void ReportSaveFailure(const QString& path, const QString& reason) const;
    // Discards the model after a failed read.
    void DiscardModel();

    CTcpPort m_tcpPort;
    CComPort m_serialPort;
    CIec103Port m_iec103Port;
    CDevice m_device;
    CRecorder* m_recorder = nullptr;   // owned by the device
    std::atomic<CComPort*> m_activePort{nullptr};
    std::atomic<int> m_currentGroup{kGroupAtConstruction};
    std::atomic<bool> m_deviceOnline{false};
    std::atomic<IVirtualMeasPane*> m_virtualMeas{nullptr};

    QString m_path;
    std::atomic<bool> m_saved{false};
    std::atomic<bool> m_untitled{false};
    std::atomic<bool> m_empty{true};
    std::atomic<bool> m_modified{false};
    bool m_viewsUninitialised = true;
    bool m_groupListFilled = false;
    uint32_t m_lastRefresh = 0;
    std::atomic<uint32_t> m_lastEdit{0};
    std::atomic<uint32_t> m_userActivity{0};
    uint32_t m_archiveVersion = 0;
    std::string m_archiveText;

    SaveFileChooser m_chooseSaveFile;
    RecentFileSink m_recentFiles;
};
