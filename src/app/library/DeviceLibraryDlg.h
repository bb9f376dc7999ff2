#pragma once
// The dialog "Device Library": the projects of the library, the chosen project's locations as a
// tree (shown as an indented list: the project, its main locations, their sub locations) and the
// settings documents under the chosen location, each with its custom name, device type and serial
// number. OK takes the chosen document's path. The library's commands New Project and Add Device
// to Project run their own dialogs from here.

#include "app/library/DeviceLibrary.h"
#include "common/DialogModel.h"

#include <QString>
#include <QStringList>

#include <vector>

class CMorvex3Doc;

class CDeviceLibraryDlg : public CDialogModel {
public:
    static constexpr int kTemplateId = 218;
    static constexpr int kIdTree = 1078;
    static constexpr int kIdProjects = 1079;
    static constexpr int kIdDevices = 1080;
    static constexpr int kIdConnect = 400;

    CDeviceLibraryDlg();

    // After OK: the chosen document (empty when none was chosen) and its list text.
    const QString& GetSelectedPath() const { return m_selectedPath; }
    const QString& GetSelectedText() const { return m_selectedText; }
    const CDeviceLibrary& Library() const { return m_library; }

    // New Project: true when a project folder was made.
    bool NewProject();
    bool CreateProject(const QString& name);
    // Add Device to Project with the open document: true when it was saved into the library.
    bool AddDevice(CMorvex3Doc& document);

protected:
    void OnInitDialog() override;
    void OnCommand(int id) override;
    void OnSelChange(int id) override;
    void OnOK() override;

private:
    void FillProjects();
    void FillTree();
    void FillDevices();
    void TakeSelectedDevice();

    CDeviceLibrary m_library;
    QString m_selectedPath;
    QString m_selectedText;
    // The tree's entries as paths below the root (project, project/main, project/main/sub).
    QStringList m_treePaths;
    // The documents' paths, in the order of the device list's entries.
    QStringList m_paths;
};
