/*
 * Stacks the project, location and device lists in a form above the buttons, all made from
 * CDeviceLibraryDlg's control ids.
 */
#include "app/library/ui/DeviceLibraryView.h"

#include "app/library/DeviceLibraryDlg.h"

#include <QComboBox>
#include <QFormLayout>
#include <QVBoxLayout>

CDeviceLibraryView::CDeviceLibraryView(CDeviceLibraryDlg& dialog, QWidget* parent) : CDialogView(dialog, parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Project:"), AddList(CDeviceLibraryDlg::kIdProjects));
    // A plain list like the other two, so the levels show only as indents and the dialog keeps
    // each entry's path in m_treePaths.
    form->addRow(QStringLiteral("Location:"), AddList(CDeviceLibraryDlg::kIdTree));
    form->addRow(QStringLiteral("Device:"), AddList(CDeviceLibraryDlg::kIdDevices));
    layout->addLayout(form);
    layout->addLayout(AddButtonRow({{CDeviceLibraryDlg::kIdConnect, QStringLiteral("Connect")},
                                    {CDeviceLibraryDlg::kIdOk, QStringLiteral("OK")},
                                    {CDeviceLibraryDlg::kIdCancel, QStringLiteral("Cancel")}}));
}
