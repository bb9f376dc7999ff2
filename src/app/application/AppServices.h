#pragma once
// What the application object asks of the settings document, the main frame, the maintenance
// tools, the plugins and the splash window when it opens files, runs batch jobs and shuts down.
// The program installs the implementation it has; CPendingAppServices stands in for what this
// build does not have yet and tells the user so.

#include <QString>

#include <cstdint>
#include <string>

// The outcome of opening a document file.
enum class DocumentResult {
    Opened,      // the file was read into the document (it joins the recent-file list)
    LeftEmpty,   // reading failed; the emptied document stays
    NoDocument,  // nothing to show: the open was refused or aborted
};

class IAppServices {
public:
    virtual ~IAppServices() = default;

    // The frame and the document. FileNew makes an empty document (false: the program cannot go on).
    virtual bool FileNew() = 0;
    virtual bool IsConnected() const = 0;
    virtual void Disconnect() = 0;
    // The document's save question; false when the user cancels.
    virtual bool SaveModified() = 0;
    // A settings document: the document starts anew and reads the file with a progress window of
    // its own (a file under 100 bytes is unreadable); on success the views show it; on failure the
    // command-line request to read the device into a new file may end the program (NoDocument).
    virtual DocumentResult OpenSettingsDocument(const QString& path) = 0;
    // The old settings format and any file of no other kind.
    virtual DocumentResult OpenOtherDocument(const QString& path) = 0;
    // A record file pair through the document, with a progress window; true when it loaded.
    virtual bool OpenRecordFilePair(const QString& path) = 0;
    // A saved progress log in the log viewer (modal).
    virtual void ShowLogFile(const QString& path) = 0;
    // Runs a script file on the device; true when it reports success.
    virtual bool RunScriptFile(const QString& path) = 0;

    // The maintenance tools: true when a firmware or language file was taken and the job ran.
    virtual bool UpdateFirmware(const QString& path) = 0;
    virtual bool UpdateLanguage(const QString& path) = 0;
    // The batch runs of "-VID" and "-update-safe"; true when the job ran and succeeded.
    virtual bool EditBootHeaderBatch(int32_t vid, const std::string& serialNumber, const std::string& orderCode) = 0;
    virtual bool RunUpdateSafe() = 0;

    // The splash window and the plugins.
    virtual void EnableSplash(bool enable) = 0;
    virtual void ReleasePlugins() = 0;
};

// The services this build does not have yet: every job tells the user it is not available and
// reports that it did not run; the program itself goes on with an empty document.
class CPendingAppServices : public IAppServices {
public:
    bool FileNew() override { return true; }
    bool IsConnected() const override { return false; }
    void Disconnect() override {}
    bool SaveModified() override { return true; }
    DocumentResult OpenSettingsDocument(const QString& path) override;
    DocumentResult OpenOtherDocument(const QString& path) override;
    bool OpenRecordFilePair(const QString& path) override;
    void ShowLogFile(const QString& path) override;
    bool RunScriptFile(const QString& path) override;
    bool UpdateFirmware(const QString& path) override;
    bool UpdateLanguage(const QString& path) override;
    bool EditBootHeaderBatch(int32_t vid, const std::string& serialNumber, const std::string& orderCode) override;
    bool RunUpdateSafe() override;
    void EnableSplash(bool) override {}
    void ReleasePlugins() override {}
};
