/*
 * Asks where in the library a device is to be filed and offers the existing folders as choices.
 * SetRoot and Init must come before the dialog is shown, because OnInitDialog copies their values
 * into the controls. Choices cascade: a change of project refills the main locations, which in
 * turn refills the sub locations. OK stores the typed texts, and the getters hand them out.
 */
#include "app/library/AddDeviceDlg.h"

#include "app/library/DeviceLibrary.h"
#include "app/library/NewProjectDlg.h"
#include "shell/ProgramWarning.h"

#include <QDir>

namespace {

QStringList FoldersIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

CAddDeviceDlg::CAddDeviceDlg() : CDialogModel(kTemplateId, u"Add device to project")
{
    AddControl(kIdProject, DialogControlKind::Edit).maxLength = CDeviceLibrary::kLongestProjectName;
    AddControl(kIdCustomName, DialogControlKind::Edit).readOnly = true;
    AddControl(kIdMainLocation, DialogControlKind::Edit);
    AddControl(kIdSubLocation, DialogControlKind::Edit);
    AddControl(kIdHint, DialogControlKind::Static,
               u"These characters are replaced by '_': " +
                   QString::fromLatin1(CDeviceLibrary::kReplacedCharacters).toStdU16String());
    AddControl(kIdOk, DialogControlKind::Button, u"OK");
    AddControl(kIdCancel, DialogControlKind::Button, u"Cancel");
}

// Locations are cleaned on the way in, so "Bay 1.2" is shown as "Bay 1_2". The project is kept as
// given and checked at OK.
void CAddDeviceDlg::Init(const QString& project, const QString& mainLocation, const QString& subLocation,
                         const QString& customName)
{
    m_project = project;
    m_mainLocation = CDeviceLibrary::CleanName(mainLocation);
    m_subLocation = CDeviceLibrary::CleanName(subLocation);
    m_customName = customName;
}

QString CAddDeviceDlg::GetMainLocation() const
{
    // Cleaned again because OnOK stores the raw text. Cleaning twice changes nothing, as '_' is
    // not itself replaced.
    return CDeviceLibrary::CleanName(m_mainLocation);
}

QString CAddDeviceDlg::GetSubLocation() const
{
    return CDeviceLibrary::CleanName(m_subLocation);
}

void CAddDeviceDlg::OnInitDialog()
{
    SetChoices(kIdProject, FoldersIn(m_root));
    SetText(kIdProject, m_project.toStdU16String());
    SetText(kIdCustomName, m_customName.toStdU16String());
    SetText(kIdMainLocation, m_mainLocation.toStdU16String());
    SetText(kIdSubLocation, m_subLocation.toStdU16String());
    // Must follow the texts above: it reads the project and main location back from the controls.
    FillMainLocations();
}

void CAddDeviceDlg::SetChoices(int id, QStringList folders)
{
    // The list is taken by value so it can be sorted here without touching the caller's.
    folders.sort();
    Control(id).items.clear();
    for (const QString& folder : folders)
        Control(id).items.push_back(folder.toStdU16String());
}

void CAddDeviceDlg::FillMainLocations()
{
    const QString project = Typed(kIdProject);
    // An unsafe name such as ".." would list folders outside the root, so it gets no choices.
    SetChoices(kIdMainLocation,
               CDeviceLibrary::SafeProjectName(project) ? FoldersIn(m_root + u'/' + project) : QStringList());
    FillSubLocations();
}

void CAddDeviceDlg::FillSubLocations()
{
    const QString project = Typed(kIdProject);
    const QString main = CDeviceLibrary::CleanName(Typed(kIdMainLocation));
    // With an empty main location the path would be the project folder itself, and its main
    // locations would be offered as sub locations.
    SetChoices(kIdSubLocation, CDeviceLibrary::SafeProjectName(project) && !main.isEmpty()
                                   ? FoldersIn(m_root + u'/' + project + u'/' + main)
                                   : QStringList());
}

void CAddDeviceDlg::OnEditChange(int id)
{
    if (id == kIdProject)
        FillMainLocations();
    else if (id == kIdMainLocation)
        FillSubLocations();
}

void CAddDeviceDlg::OnOK()
{
    // A refused name leaves the dialog open with the focus on the project, and none of the members
    // are changed.
    const std::optional<QString> project = CDeviceLibrary::SafeProjectName(Typed(kIdProject));
    if (!project) {
        ShowProgramWarning(CNewProjectDlg::kUnsafeNameText);
        SetFocus(kIdProject);
        return;
    }
    m_project = *project;
    m_mainLocation = Typed(kIdMainLocation);
    m_subLocation = Typed(kIdSubLocation);
    EndDialog(kIdOk);
}
