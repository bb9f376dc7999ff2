/*
 * Shows the library as three linked lists: projects, the locations of the current project, and the
 * documents below the chosen location. A selection in one list refills those that depend on it,
 * and the last one sets the selected path and text. The tree and device lists each have a parallel
 * list of paths, so a row number leads to its folder or file. Projects and devices are added
 * through the same library object, which holds the current project.
 */
#include "app/library/DeviceLibraryDlg.h"

#include "app/library/AddDeviceDlg.h"
#include "app/document/Morvex3Doc.h"
#include "app/library/NewProjectDlg.h"

namespace {

// The tree's indent of a main and of a sub location.
constexpr std::u16string_view kMainIndent = u"    ";
constexpr std::u16string_view kSubIndent = u"        ";

} // namespace

CDeviceLibraryDlg::CDeviceLibraryDlg() : CDialogModel(kTemplateId, u"Device Library")
{
    AddControl(kIdProjects, DialogControlKind::List);
    AddControl(kIdTree, DialogControlKind::List);
    AddControl(kIdDevices, DialogControlKind::List);
    AddControl(kIdOk, DialogControlKind::Button, u"OK");
    AddControl(kIdCancel, DialogControlKind::Button, u"Cancel");
    // Created hidden; its command is still handled in OnCommand.
    AddControl(kIdConnect, DialogControlKind::Button, u"Connect").visible = false;
}

void CDeviceLibraryDlg::OnInitDialog()
{
    // The order matters: the devices are looked up from the tree's selection, which FillTree sets.
    FillProjects();
    FillTree();
    FillDevices();
}

void CDeviceLibraryDlg::FillProjects()
{
    ResetList(kIdProjects);
    const QStringList projects = m_library.Projects();
    for (const QString& project : projects)
        AddListItem(kIdProjects, project.toStdU16String());
    // The index is -1 when the current project has no folder in the library, as with the default
    // name before any project was made.
    SetSelection(kIdProjects, static_cast<int>(projects.indexOf(m_library.CurrentProject())));
}

void CDeviceLibraryDlg::FillTree()
{
    ResetList(kIdTree);
    // Cleared and filled together with the list: each AddListItem is matched by one path. With
    // project P, main A and sub B the rows stand for "P", "P/A" and "P/A/B". The indent exists
    // only in the shown text, never in the path.
    m_treePaths.clear();
    const QString& project = m_library.CurrentProject();
    AddListItem(kIdTree, project.toStdU16String());
    m_treePaths << project;
    for (const CDeviceLibrary::MainLocation& main : m_library.Locations(project)) {
        AddListItem(kIdTree, std::u16string(kMainIndent) + main.name.toStdU16String());
        m_treePaths << project + u'/' + main.name;
        for (const QString& sub : main.subLocations) {
            AddListItem(kIdTree, std::u16string(kSubIndent) + sub.toStdU16String());
            m_treePaths << project + u'/' + main.name + u'/' + sub;
        }
    }
    // Selects the project row, so the device list starts with the devices of all its locations.
    SetSelection(kIdTree, 0);
}

void CDeviceLibraryDlg::FillDevices()
{
    ResetList(kIdDevices);
    m_paths.clear();
    // Forgotten before the search, so a location without devices leaves no selection from the
    // previous one.
    m_selectedPath.clear();
    m_selectedText.clear();
    const int tree = Selection(kIdTree);
    if (tree < 0 || tree >= m_treePaths.size())
        return;
    for (const CDeviceLibrary::StoredDocument& document :
         m_library.FindDocuments(m_library.CurrentProject(), m_treePaths[tree])) {
        // One row holds three columns parted by tabs. The whole row, tabs included, becomes the
        // selected text.
        AddListItem(kIdDevices,
                    (document.customName + u'\t' + document.deviceType + u'\t' + document.serialNumber).toStdU16String());
        m_paths << document.path;
    }
    if (!m_paths.isEmpty()) {
        SetSelection(kIdDevices, 0);
        // Called directly so that the first device counts as chosen without the user clicking it.
        TakeSelectedDevice();
    }
}

void CDeviceLibraryDlg::TakeSelectedDevice()
{
    const int entry = Selection(kIdDevices);
    // With no valid row the earlier values are kept; after FillDevices found nothing these are
    // empty.
    if (entry < 0 || entry >= m_paths.size())
        return;
    m_selectedPath = m_paths[entry];
    m_selectedText = QString::fromStdU16String(SelectedText(kIdDevices));
}

void CDeviceLibraryDlg::OnSelChange(int id)
{
    if (id == kIdProjects) {
        // Has to come first, since both fills below read the current project from the library. It
        // is also written to the profile, so the choice holds even if the dialog is cancelled.
        m_library.SetCurrentProject(QString::fromStdU16String(SelectedText(kIdProjects)));
        FillTree();
        FillDevices();
    } else if (id == kIdTree) {
        FillDevices();
    } else if (id == kIdDevices) {
        TakeSelectedDevice();
    }
}

void CDeviceLibraryDlg::OnCommand(int id)
{
    // The hidden Connect button only keeps the project chosen.
    if (id == kIdConnect) {
        m_library.SetCurrentProject(QString::fromStdU16String(SelectedText(kIdProjects)));
        return;
    }
    CDialogModel::OnCommand(id);
}

void CDeviceLibraryDlg::OnOK()
{
    // Takes the row once more, so the result matches the list at the moment of closing.
    TakeSelectedDevice();
    EndDialog(kIdOk);
}

// False means either that the user cancelled or that the library refused the name or could not
// make the folder.
bool CDeviceLibraryDlg::NewProject()
{
    CNewProjectDlg dialog;
    if (dialog.DoModal() != kIdOk)
        return false;
    return CreateProject(dialog.GetName());
}

bool CDeviceLibraryDlg::CreateProject(const QString& name)
{
    return m_library.CreateProject(name);
}

bool CDeviceLibraryDlg::AddDevice(CMorvex3Doc& document)
{
    CDevice& device = document.Device();
    CAddDeviceDlg dialog;
    dialog.SetRoot(m_library.Root());
    // The dialog starts from the current project and the locations stored in the device; the user
    // may change them before filing.
    dialog.Init(m_library.CurrentProject(), QString::fromStdU16String(device.GetMainLocation().GetText()),
                QString::fromStdU16String(device.GetSubLocation().GetText()),
                QString::fromStdU16String(device.GetCustomName().GetText()));
    if (dialog.DoModal() != kIdOk)
        return false;
    // Any path returned counts as success; a refused project name or a failed save gives none.
    return m_library
        .AddDevice(document, dialog.GetProject(), dialog.GetMainLocation(), dialog.GetSubLocation())
        .has_value();
}
