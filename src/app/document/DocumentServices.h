#pragma once
// The application object's file opening, done with the settings document: File New, the save
// question, settings documents, the old archive and record file pairs. What needs the main frame
// goes through shell::IFrameServices; the jobs of other subsystems stay with CPendingAppServices.

#include "app/application/AppServices.h"

#include <functional>

class CMorvex3Doc;

class CDocumentServices : public CPendingAppServices {
public:
    // `namesSettingsFile`: the command line names a settings document to open.
    CDocumentServices(CMorvex3Doc& document, std::function<bool()> namesSettingsFile);

    // The first File New makes the frame's client (as the first document's view does in a
    // single-document program): `create` runs once, before that document is made.
    void SetFrameCreation(std::function<void()> create) { m_createFrame = std::move(create); }

    bool FileNew() override;
    bool IsConnected() const override;
    void Disconnect() override;
    bool SaveModified() override;
    DocumentResult OpenSettingsDocument(const QString& path) override;
    DocumentResult OpenOtherDocument(const QString& path) override;
    bool OpenRecordFilePair(const QString& path) override;

private:
    // After a failed read: the command line's request to read the device into the file.
    DocumentResult AfterFailedRead(const QString& path, bool opened);

    CMorvex3Doc& m_document;
    std::function<bool()> m_namesSettingsFile;
    std::function<void()> m_createFrame;
};
