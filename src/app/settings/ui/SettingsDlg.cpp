/*
 * Shows the program options and default passwords in one dialog and stores them on OK. The values
 * travel from m_settings to the controls in ShowValues and back in TakeValues; until OnOK calls
 * Save, edits stay in this dialog's own copy, so Cancel only has to close. Browsing takes the
 * controls' values first, changes one option and shows everything again. The optional hooks tell
 * the dialog about the connection and the document and let it refresh the rest of the program
 * after saving. Open it through DoModal, which fills the controls before it runs the event loop.
 */
#include "app/settings/ui/SettingsDlg.h"

#include "common/Host.h"
#include "common/LanguageTable.h"
#include "common/MessageCatalog.h"
#include "common/ui/FindControl.h"
#include "common/ui/WindowTranslation.h"
#include "platform/ProgramFiles.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {


// Control ids of the dialog template.
enum ControlId : int {
    kIdOk = 1,
    kIdCancel = 2,
    kIdBrowseEvents = 1010,
    kIdBrowseChanges = 1011,
    kIdSelectLanguage = 1014,
    kIdContUpdate = 1031,
    kIdDrawEdge = 1032,
    kIdOnlineMeas = 1033,
    kIdWriteAutom = 1037,
    kIdReadDrAutom = 1038,
    kIdPq = 1040,
    kIdQp = 1041,
    kIdInitFaultLogs = 1050,
    kIdInitEvents = 1051,
    kIdRefreshFaultLogs = 1052,
    kIdEventsLogPath = 1053,
    kIdChangesLogPath = 1054,
    kIdEventsLogEnable = 1055,
    kIdChangesLogEnable = 1056,
    kIdLibraryPath = 1057,
    kIdIgnoreReadErrors = 1058,
    kIdTempPath = 1059,
    kIdLanguage = 1060,
    kIdConfigPassword = 1085,
    kIdOperatorPassword = 1086,
    kIdFolderView = 1323,
};

// Creates a control marked with its template id in the "controlId" property. The text is skipped
// for line edits at compile time, because their text is a value that ShowValues fills in; a null
// text leaves the other widgets without a caption.
template <class W>
W* Make(QWidget* parent, int id, const char* text = nullptr)
{
    W* widget = new W(parent);
    widget->setProperty("controlId", id);
    if (text != nullptr) {
        if constexpr (!std::is_same_v<W, QLineEdit>)
            widget->setText(QString::fromUtf8(text));
    }
    return widget;
}

bool Checked(const QCheckBox* box)
{
    return box->isChecked();
}

// The options hold their switches as integers, so a check box is stored as 1 or 0.
int AsInt(const QCheckBox* box)
{
    return Checked(box) ? 1 : 0;
}

// Gives the folder a file dialog starts in: "/var/log/events.log" becomes "/var/log". An empty
// path stays empty, and a relative one is resolved against the current directory.
QString ShownFolder(const QString& path)
{
    return path.isEmpty() ? QString() : QFileInfo(path).absolutePath();
}

} // namespace

// Constructing m_settings already loads the options and passwords, so the wait for the keyring and
// its possible warning come before the dialog is seen.
CSettingsDlg::CSettingsDlg(platform::CProfile& profile, ISecretStore& secrets, QWidget* parent)
    : QDialog(parent), m_settings(profile, secrets)
{
    setProperty("templateId", kTemplateId);
    setWindowTitle(QStringLiteral("Settings"));
    setFont(QFont(QStringLiteral("Arial"), font().pointSize()));
    BuildControls();
}

CSettingsDlg::~CSettingsDlg() = default;

// Creates the controls first and arranges them afterwards. They start as children of the dialog
// and move to their group box when its layout takes them; Qt's parent ownership deletes them, so
// no member needs a delete.
void CSettingsDlg::BuildControls()
{
    m_contUpdate = Make<QCheckBox>(this, kIdContUpdate, "Continuous updating from device");
    m_drawEdge = Make<QCheckBox>(this, kIdDrawEdge, "Show parameters using boxes");
    m_writeAutom = Make<QCheckBox>(this, kIdWriteAutom, "Write changes automatically after change");
    m_readDrAutom = Make<QCheckBox>(this, kIdReadDrAutom, "Upload disturbance recordings automatically");
    // Has no caption of its own, because a separate label stands beside it in the "Log files"
    // grid. The changes log is built the same way.
    m_eventsLogEnable = Make<QCheckBox>(this, kIdEventsLogEnable);
    m_eventsLogPath = Make<QLineEdit>(this, kIdEventsLogPath);
    m_eventsBrowse = Make<QPushButton>(this, kIdBrowseEvents, "Browse");
    m_changesLogEnable = Make<QCheckBox>(this, kIdChangesLogEnable);
    m_changesLogPath = Make<QLineEdit>(this, kIdChangesLogPath);
    m_changesBrowse = Make<QPushButton>(this, kIdBrowseChanges, "Browse");
    m_initReadEvents = Make<QCheckBox>(this, kIdInitEvents, "Read Event Buffer");
    m_initReadFaultLogs = Make<QCheckBox>(this, kIdInitFaultLogs, "Read Fault Logs");
    // Carries the same caption as the check box before it. The surrounding boxes, "Initial
    // reading" and "Group refresh", tell the two apart for the user.
    m_refreshFaultLogs = Make<QCheckBox>(this, kIdRefreshFaultLogs, "Read Fault Logs");
    m_ignoreReadErrors = Make<QCheckBox>(this, kIdIgnoreReadErrors, "Ignore Read Errors");
    m_onlineMeas = Make<QCheckBox>(this, kIdOnlineMeas, "Online measurements");
    m_libraryPath = Make<QLineEdit>(this, kIdLibraryPath);
    m_tempPath = Make<QLineEdit>(this, kIdTempPath);
    m_configPassword = Make<QLineEdit>(this, kIdConfigPassword);
    m_operatorPassword = Make<QLineEdit>(this, kIdOperatorPassword);
    // Masks the typed characters on screen; text() still returns the real password for TakeValues.
    for (QLineEdit* password : {m_configPassword, m_operatorPassword})
        password->setEchoMode(QLineEdit::Password);
    m_language = Make<QLineEdit>(this, kIdLanguage);
    // The language can only be changed by choosing a file, so the field never holds a typed name.
    m_language->setReadOnly(true);
    auto* selectLanguage = Make<QPushButton>(this, kIdSelectLanguage, "Select language");
    m_folderView = Make<QCheckBox>(this, kIdFolderView, "Enable folder view");
    // Radio buttons with the same parent exclude each other. Both end up in the "PQ-diagram style"
    // box, so choosing one clears the other without further code.
    m_pq = Make<QRadioButton>(this, kIdPq, "y-axis=P       x-axis=Q");
    m_qp = Make<QRadioButton>(this, kIdQp, "y-axis=Q       x-axis=P");

    const auto label = [this](const char* text) { return new QLabel(QString::fromUtf8(text), this); };
    // A hint is a label that is disabled only to appear greyed out beneath its check box.
    const auto hint = [&](const char* text) {
        QLabel* l = label(text);
        l->setEnabled(false);
        return l;
    };
    const auto box = [this](const char* title) { return new QGroupBox(QString::fromUtf8(title), this); };
    // These are fixed texts about the recommended state; they do not follow the check box's
    // current value.
    const char* enabled = "Recommend State: Enabled";
    const char* disabled = "Recommend State: Disabled";

    QGroupBox* initial = box("Initial reading");
    auto* initialLayout = new QVBoxLayout(initial);
    initialLayout->addWidget(m_initReadFaultLogs);
    initialLayout->addWidget(hint(enabled));
    initialLayout->addWidget(m_initReadEvents);
    initialLayout->addWidget(hint(enabled));

    QGroupBox* refresh = box("Group refresh");
    auto* refreshLayout = new QVBoxLayout(refresh);
    refreshLayout->addWidget(m_refreshFaultLogs);
    refreshLayout->addWidget(hint(enabled));

    QGroupBox* write = box("Write settings");
    auto* writeLayout = new QVBoxLayout(write);
    writeLayout->addWidget(m_writeAutom);
    writeLayout->addWidget(hint(disabled));

    QGroupBox* read = box("Read settings");
    auto* readLayout = new QVBoxLayout(read);
    readLayout->addWidget(m_contUpdate);
    readLayout->addWidget(hint(disabled));
    readLayout->addWidget(m_ignoreReadErrors);
    readLayout->addWidget(hint(disabled));
    readLayout->addWidget(m_readDrAutom);
    readLayout->addWidget(hint(disabled));
    readLayout->addWidget(m_onlineMeas);

    QGroupBox* view = box("View");
    // Two columns: the wide controls span both with the last arguments 1, 2, while the language
    // field and its button share row 3.
    auto* viewLayout = new QGridLayout(view);
    viewLayout->addWidget(m_drawEdge, 0, 0, 1, 2);
    viewLayout->addWidget(hint(enabled), 1, 0, 1, 2);
    viewLayout->addWidget(m_folderView, 2, 0, 1, 2);
    viewLayout->addWidget(m_language, 3, 0);
    viewLayout->addWidget(selectLanguage, 3, 1);
    QGroupBox* pqStyle = box("PQ-diagram style");
    auto* pqLayout = new QVBoxLayout(pqStyle);
    pqLayout->addWidget(m_pq);
    pqLayout->addWidget(m_qp);
    viewLayout->addWidget(pqStyle, 4, 0, 1, 2);

    QGroupBox* logs = box("Log files");
    // One row per log with four columns: switch, label, path and browse button. EnableLogPaths
    // later enables the path and the button by the switch of their row.
    auto* logLayout = new QGridLayout(logs);
    logLayout->addWidget(m_eventsLogEnable, 0, 0);
    logLayout->addWidget(label("Events log:"), 0, 1);
    logLayout->addWidget(m_eventsLogPath, 0, 2);
    logLayout->addWidget(m_eventsBrowse, 0, 3);
    logLayout->addWidget(m_changesLogEnable, 1, 0);
    logLayout->addWidget(label("Changes log:"), 1, 1);
    logLayout->addWidget(m_changesLogPath, 1, 2);
    logLayout->addWidget(m_changesBrowse, 1, 3);

    QGroupBox* library = box("Device library");
    auto* libraryLayout = new QGridLayout(library);
    libraryLayout->addWidget(label("Root directory:"), 0, 0);
    libraryLayout->addWidget(m_libraryPath, 0, 1);
    libraryLayout->addWidget(label("Backup directory:"), 1, 0);
    libraryLayout->addWidget(m_tempPath, 1, 1);

    QGroupBox* passwords = box("Default passwords:");
    auto* passwordLayout = new QGridLayout(passwords);
    passwordLayout->addWidget(label("Configurator:"), 0, 0);
    passwordLayout->addWidget(m_configPassword, 0, 1);
    passwordLayout->addWidget(label("Operator:"), 1, 0);
    passwordLayout->addWidget(m_operatorPassword, 1, 1);

    auto* ok = Make<QPushButton>(this, kIdOk, "OK");
    // Lets the Enter key act as OK.
    ok->setDefault(true);
    auto* cancel = Make<QPushButton>(this, kIdCancel, "Cancel");

    auto* grid = new QGridLayout;
    grid->addWidget(initial, 0, 0);
    grid->addWidget(refresh, 1, 0);
    grid->addWidget(write, 2, 0);
    // Spans rows 0 to 2, as the view box does, so both stand beside the three small boxes stacked
    // in column 0. The log files then take the full width of three columns.
    grid->addWidget(read, 0, 1, 3, 1);
    grid->addWidget(view, 0, 2, 3, 1);
    grid->addWidget(logs, 3, 0, 1, 3);
    grid->addWidget(library, 4, 0, 1, 2);
    grid->addWidget(passwords, 4, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* top = new QVBoxLayout(this);
    top->addLayout(grid);
    top->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &CSettingsDlg::OnOK);
    connect(cancel, &QPushButton::clicked, this, &CSettingsDlg::OnCancel);
    // The signal is clicked, which only the user's action sends. With toggled, setChecked in
    // ShowValues would call TakeValues while the controls are half filled and overwrite options
    // not yet shown.
    connect(m_eventsLogEnable, &QCheckBox::clicked, this, &CSettingsDlg::OnLogCheckBox);
    connect(m_changesLogEnable, &QCheckBox::clicked, this, &CSettingsDlg::OnLogCheckBox);
    // The three browse buttons share OnBrowse; the lambda supplies which file is meant.
    connect(m_eventsBrowse, &QPushButton::clicked, this, [this] { OnBrowse(Browse::EventsLog); });
    connect(m_changesBrowse, &QPushButton::clicked, this, [this] { OnBrowse(Browse::ChangesLog); });
    connect(selectLanguage, &QPushButton::clicked, this, [this] { OnBrowse(Browse::Language); });
}

QWidget* CSettingsDlg::Control(int id) const
{
    return FindControl(*this, id);
}

// Calling exec() directly would skip OnInitDialog and show controls without the stored values.
int CSettingsDlg::DoModal()
{
    OnInitDialog();
    return exec();
}

void CSettingsDlg::OnInitDialog()
{
    // The values must be shown first, because EnableLogPaths reads the check boxes and not the
    // options.
    ShowValues();
    EnableLogPaths();
    // Without a current language table the built-in English captions stay.
    if (const CLanguageTable* table = CLanguageTable::Current())
        TranslateWindow(*table, this);
    // A missing hook counts as "not connected" and as "document empty", so a dialog without hooks
    // leaves the folder view changeable. With hooks, an offline program with a filled document
    // gives !false && false, and the box is disabled.
    const bool connected = m_hooks.deviceConnected && m_hooks.deviceConnected();
    const bool empty = !m_hooks.documentEmpty || m_hooks.documentEmpty();
    m_folderView->setEnabled(!connected && empty);
}

// Replaces the contents of the controls with the options, so edits not yet taken over are lost.
// OnBrowse calls TakeValues beforehand for that reason.
void CSettingsDlg::ShowValues()
{
    const ProgramOptions& o = m_settings.Options();
    m_contUpdate->setChecked(o.contUpdate != 0);
    m_drawEdge->setChecked(o.drawEdge != 0);
    m_writeAutom->setChecked(o.writeAutom != 0);
    m_readDrAutom->setChecked(o.readDrAutom != 0);
    m_eventsLogEnable->setChecked(o.eventsLogEnable != 0);
    m_eventsLogPath->setText(o.eventsLogPath);
    m_changesLogEnable->setChecked(o.changesLogEnable != 0);
    m_changesLogPath->setText(o.changesLogPath);
    m_initReadEvents->setChecked(o.initReadEvents != 0);
    m_initReadFaultLogs->setChecked(o.initReadFaultLogs != 0);
    m_refreshFaultLogs->setChecked(o.refreshFaultLogs != 0);
    m_ignoreReadErrors->setChecked(o.ignoreReadErrors != 0);
    m_onlineMeas->setChecked(o.onlineMeas != 0);
    m_libraryPath->setText(o.deviceLibraryPath);
    m_tempPath->setText(o.tempPath);
    m_language->setText(o.language);
    m_folderView->setChecked(o.enableFolderView != 0);
    // pqDiagram alone decides both buttons: a nonzero value checks the first, 0 the second.
    // qpDiagram is written by TakeValues but not read here.
    m_pq->setChecked(o.pqDiagram != 0);
    m_qp->setChecked(o.pqDiagram == 0);
    m_configPassword->setText(m_settings.ConfigPassword());
    m_operatorPassword->setText(m_settings.OperatorPassword());
}

// Copies the controls into m_settings in memory only; nothing reaches the profile or the keyring
// before Save. An option added to the dialog needs a line both here and in ShowValues, or it will
// not survive the round trip.
void CSettingsDlg::TakeValues()
{
    ProgramOptions& o = m_settings.Options();
    o.contUpdate = AsInt(m_contUpdate);
    o.drawEdge = AsInt(m_drawEdge);
    o.writeAutom = AsInt(m_writeAutom);
    o.readDrAutom = AsInt(m_readDrAutom);
    o.eventsLogEnable = AsInt(m_eventsLogEnable);
    o.eventsLogPath = m_eventsLogPath->text();
    o.changesLogEnable = AsInt(m_changesLogEnable);
    o.changesLogPath = m_changesLogPath->text();
    o.initReadEvents = AsInt(m_initReadEvents);
    o.initReadFaultLogs = AsInt(m_initReadFaultLogs);
    o.refreshFaultLogs = AsInt(m_refreshFaultLogs);
    o.ignoreReadErrors = AsInt(m_ignoreReadErrors);
    o.onlineMeas = AsInt(m_onlineMeas);
    o.deviceLibraryPath = m_libraryPath->text();
    o.tempPath = m_tempPath->text();
    o.language = m_language->text();
    o.enableFolderView = AsInt(m_folderView);
    // The two options are stored as a pair: with the first button chosen pqDiagram is 1 and
    // qpDiagram 0, with the second the other way round.
    o.pqDiagram = m_pq->isChecked() ? 1 : 0;
    o.qpDiagram = m_qp->isChecked() ? 1 : 0;
    m_settings.SetConfigPassword(m_configPassword->text());
    m_settings.SetOperatorPassword(m_operatorPassword->text());
}

// A disabled path keeps its text, and TakeValues still stores it, so switching a log off does not
// forget its file.
void CSettingsDlg::EnableLogPaths()
{
    const bool events = Checked(m_eventsLogEnable);
    const bool changes = Checked(m_changesLogEnable);
    m_eventsLogPath->setEnabled(events);
    m_eventsBrowse->setEnabled(events);
    m_changesLogPath->setEnabled(changes);
    m_changesBrowse->setEnabled(changes);
}

// Takes over the complete dialog, not just the switch that was clicked, and then adjusts the path
// fields to the new state.
void CSettingsDlg::OnLogCheckBox()
{
    TakeValues();
    EnableLogPaths();
}

// A chooser that has been set replaces the Qt dialog entirely and receives the same start folder.
// No value means that the user cancelled.
std::optional<QString> CSettingsDlg::ChooseFile(Browse what, const QString& startFolder)
{
    if (m_chooser)
        return m_chooser(what, startFolder);
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setDirectory(startFolder);
    if (what == Browse::Language) {
        // Unlike a log, a language file must already exist.
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setDefaultSuffix(QStringLiteral("lan"));
        dialog.setNameFilter(QStringLiteral("Language Files (*.lan)"));
    } else {
        // A log that does not exist yet may be named.
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(QStringLiteral("log"));
        dialog.setNameFilters({QStringLiteral("Log Files (*.log)"), QStringLiteral("All Files (*.*)")});
    }
    // The selection is tested as well, since front() on an empty list is not allowed.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().front();
}

void CSettingsDlg::OnBrowse(Browse what)
{
    ProgramOptions& o = m_settings.Options();
    QString start;
    if (what == Browse::Language) {
        // Looks for the data folder "Language" first and falls back to the folder of that name
        // beneath the program's own.
        const auto folder = platform::CProgramFiles::FindData(QStringLiteral("Language"));
        start = folder.value_or(platform::CProgramFiles::ProgramFolder() + "/Language");
    } else {
        // Starts from the path in the options, which is the one last taken over from the controls.
        start = ShownFolder(what == Browse::EventsLog ? o.eventsLogPath : o.changesLogPath);
    }
    const std::optional<QString> chosen = ChooseFile(what, start);
    if (!chosen)
        return;
    // Has to come before the choice is stored. It saves the other unsaved edits from ShowValues
    // below, and run after the switch it would overwrite the chosen path with the old text of the
    // field.
    TakeValues();
    switch (what) {
    case Browse::EventsLog: o.eventsLogPath = *chosen; break;
    case Browse::ChangesLog: o.changesLogPath = *chosen; break;
    case Browse::Language:
        // Only the name is kept, without its folder: choosing "/opt/Language/german.lan" stores
        // "german.lan".
        o.language = QFileInfo(*chosen).fileName();
        // Tells the user about the change; the answer is not used, and the choice stands either
        // way.
        IHost::Current().AskMessage(kMsgLanguageChanged, 0, {});
        break;
    }
    ShowValues();
    EnableLogPaths();
}

// The order matters: the controls are taken over, then saved, and only then are the hooks called,
// so whatever they refresh can read the new values. Save itself reports a password that the
// keyring did not take.
void CSettingsDlg::OnOK()
{
    TakeValues();
    m_settings.Save();
    // The timers are restarted only with an open port, and both hooks are tested because calling
    // an empty std::function throws. The repaint below does not depend on the port.
    if (m_hooks.portOpen && m_hooks.portOpen() && m_hooks.restartConnectionTimers)
        m_hooks.restartConnectionTimers();
    if (m_hooks.repaintParamView)
        m_hooks.repaintParamView();
    accept();
}

// Needs no undoing: the edited options belong to this dialog and were not saved.
void CSettingsDlg::OnCancel()
{
    reject();
}
