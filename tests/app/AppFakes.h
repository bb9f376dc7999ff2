/*
 * Replaces the window and the services behind the application object without opening anything. A
 * test sets the answer fields, runs the application code and then compares calls, where the
 * entries stand in call order, with a path after the name. Each fake keeps its own list, so the
 * order between a window call and a service call cannot be read from them. The queries IsVisible,
 * Placement and IsConnected are not logged.
 */
#pragma once
// A main window and program services for the application object's tests: they record what the
// application asks and answer from fields the test sets.

#include "app/application/AppServices.h"
#include "app/application/AppWindow.h"

#include <QString>
#include <QStringList>

class FakeAppWindow : public IAppWindow {
public:
    bool IsVisible() const override { return visible; }
    // The request is recorded even when it is refused, but current changes only on acceptance.
    // With acceptPlacement false the window ends up hidden, whatever it was before.
    bool ShowPlaced(const WindowPlacement& placement) override
    {
        calls << "ShowPlaced";
        shownWith = placement;
        visible = acceptPlacement;
        if (visible)
            current = placement;
        return acceptPlacement;
    }
    void ShowMaximized() override
    {
        calls << "ShowMaximized";
        // current stays as it was, so Placement() afterwards reports the placement last accepted
        // or preset by the test.
        visible = true;
    }
    std::optional<WindowPlacement> Placement() const override
    {
        if (!visible)
            return std::nullopt;
        return current;
    }
    // The callback is kept so that a test can play a drop by calling drop(path). Until the
    // application has set it, drop is empty and calling it throws std::bad_function_call.
    void AcceptDroppedFiles(std::function<void(const QString&)> open) override { drop = std::move(open); }
    bool ConfirmDeviceJob(FileKind, const QString& path) override
    {
        calls << "Confirm " + path;
        return confirm;
    }

    QStringList calls;
    bool visible = false;
    bool acceptPlacement = true;
    bool confirm = true;
    std::optional<WindowPlacement> shownWith;
    WindowPlacement current;
    std::function<void(const QString&)> drop;
};

class FakeAppServices : public IAppServices {
public:
    bool FileNew() override { return Call("FileNew", fileNew); }
    bool IsConnected() const override { return connected; }
    void Disconnect() override
    {
        calls << "Disconnect";
        // With stayConnected true a test plays a disconnect that fails: IsConnected() answers true
        // afterwards.
        connected = stayConnected;
    }
    bool SaveModified() override { return Call("SaveModified", saveModified); }
    DocumentResult OpenSettingsDocument(const QString& path) override
    {
        calls << "OpenSettingsDocument " + path;
        return documentResult;
    }
    DocumentResult OpenOtherDocument(const QString& path) override
    {
        calls << "OpenOtherDocument " + path;
        return documentResult;
    }
    bool OpenRecordFilePair(const QString& path) override { return Call("OpenRecordFilePair " + path, jobRan); }
    void ShowLogFile(const QString& path) override { calls << "ShowLogFile " + path; }
    bool RunScriptFile(const QString& path) override { return Call("RunScriptFile " + path, jobRan); }
    bool UpdateFirmware(const QString& path) override { return Call("UpdateFirmware " + path, jobRan); }
    bool UpdateLanguage(const QString& path) override { return Call("UpdateLanguage " + path, jobRan); }
    bool EditBootHeaderBatch(int32_t vid, const std::string& sn, const std::string& oc) override
    {
        // The two-argument arg() fills %2 and %3 in one pass, so a percent sign in the serial
        // number is not taken for a place marker. The values 5, "1234" and "V55" are logged as
        // "EditBootHeaderBatch 5 1234 V55".
        return Call(QStringLiteral("EditBootHeaderBatch %1 %2 %3").arg(vid).arg(QString::fromStdString(sn),
                                                                            QString::fromStdString(oc)),
                    jobRan);
    }
    bool RunUpdateSafe() override { return Call("RunUpdateSafe", jobRan); }
    void EnableSplash(bool enable) override { calls << QStringLiteral("EnableSplash %1").arg(enable); }
    void ReleasePlugins() override { calls << "ReleasePlugins"; }

    QStringList calls;
    bool fileNew = true;
    bool connected = false;
    bool stayConnected = false;
    bool saveModified = true;
    // One answer shared by the six jobs that pass it to Call, from OpenRecordFilePair to
    // RunUpdateSafe.
    bool jobRan = true;
    DocumentResult documentResult = DocumentResult::Opened;

private:
    bool Call(const QString& call, bool result)
    {
        calls << call;
        return result;
    }
};
