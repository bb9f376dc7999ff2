#pragma once
// The dialog "Settings" of the program options. Built once with the main frame, it holds the
// options (CProgramSettings) between openings: what a check box, a Browse button or the language
// selection changed stays in the dialog after Cancel and reaches the profile only with a later OK.

#include "app/settings/ProgramSettings.h"

#include <QDialog>

#include <functional>
#include <optional>

class ISecretStore;
class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace platform {
class CProfile;
}

class CSettingsDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 171;

    // What the dialog asks of the frame; every hook may be left empty.
    struct FrameHooks {
        std::function<bool()> deviceConnected;
        std::function<bool()> documentEmpty;
        // The port of the current connection is open.
        std::function<bool()> portOpen;
        std::function<void()> restartConnectionTimers;
        std::function<void()> repaintParamView;
    };
    enum class Browse { EventsLog, ChangesLog, Language };
    // Chooses a file; nothing when the user cancels.
    using FileChooser = std::function<std::optional<QString>(Browse what, const QString& startFolder)>;

    CSettingsDlg(platform::CProfile& profile, ISecretStore& secrets, QWidget* parent = nullptr);
    ~CSettingsDlg() override;

    void SetFrameHooks(FrameHooks hooks) { m_hooks = std::move(hooks); }
    void SetFileChooser(FileChooser chooser) { m_chooser = std::move(chooser); }

    CProgramSettings& Settings() { return m_settings; }
    // 0 while folder view is off; else `mask` AND (1 connected or busy, 2 groups with folders).
    int GetFolderViewFlags(int mask, bool connectedOrBusy, bool groupsHaveFolders) const
    {
        return m_settings.Options().GetFolderViewFlags(mask, connectedOrBusy, groupsHaveFolders);
    }

    int DoModal();

    // The dialog's own steps, reachable for tests.
    void OnInitDialog();
    void OnLogCheckBox();
    void OnBrowse(Browse what);
    void OnOK();
    void OnCancel();
    QWidget* Control(int id) const;

private:
    void BuildControls();
    void ShowValues();
    void TakeValues();
    void EnableLogPaths();
    std::optional<QString> ChooseFile(Browse what, const QString& startFolder);

    CProgramSettings m_settings;
    FrameHooks m_hooks;
    FileChooser m_chooser;

    QCheckBox* m_contUpdate = nullptr;
    QCheckBox* m_drawEdge = nullptr;
    QCheckBox* m_writeAutom = nullptr;
    QCheckBox* m_readDrAutom = nullptr;
    QCheckBox* m_eventsLogEnable = nullptr;
    QLineEdit* m_eventsLogPath = nullptr;
    QPushButton* m_eventsBrowse = nullptr;
    QCheckBox* m_changesLogEnable = nullptr;
    QLineEdit* m_changesLogPath = nullptr;
    QPushButton* m_changesBrowse = nullptr;
    QCheckBox* m_initReadEvents = nullptr;
    QCheckBox* m_initReadFaultLogs = nullptr;
    QCheckBox* m_refreshFaultLogs = nullptr;
    QCheckBox* m_ignoreReadErrors = nullptr;
    QCheckBox* m_onlineMeas = nullptr;
    QLineEdit* m_libraryPath = nullptr;
    QLineEdit* m_tempPath = nullptr;
    QLineEdit* m_configPassword = nullptr;
    QLineEdit* m_operatorPassword = nullptr;
    QLineEdit* m_language = nullptr;
    QCheckBox* m_folderView = nullptr;
    QRadioButton* m_pq = nullptr;
    QRadioButton* m_qp = nullptr;
};
