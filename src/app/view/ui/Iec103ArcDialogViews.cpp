/*
 * Lays out the windows of three dialogs and registers them with a dialog host. Each constructor
 * reads the captions from the dialog model, while the controls are made by the CDialogView helpers
 * under the model's control ids. Those ids tie a control to its model, so a control added here
 * needs an id the model knows. RegisterIec103ArcDialogViews pairs each model class with its window
 * class.
 */
#include "app/view/ui/Iec103ArcDialogViews.h"

#include "app/application/ui/DialogViewRegistration.h"
#include "groups/ArcUnitDlg.h"
#include "groups/Iec103AnalogItemDlg.h"
#include "groups/Iec103DigitalItemDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// A control the model does not have gives an empty caption instead of a null access, so a missing
// id shows up as a blank label.
QString Label(const CDialogModel& dialog, int id)
{
    const DialogControl* control = dialog.ControlState(id);
    return control != nullptr ? QString::fromStdU16String(control->text) : QString();
}

// Shared by the analog and the digital item window. Its remove id is taken from the analog dialog,
// so the digital dialog has to use the same number. At namespace scope the array behind the list
// lives as long as the list itself, so the constructors can use it whenever they run.
const std::initializer_list<std::pair<int, QString>> kOkCancelRemove = {
    {CDialogModel::kIdOk, QStringLiteral("OK")},
    {CDialogModel::kIdCancel, QStringLiteral("Cancel")},
    {CIec103AnalogItemDlg::kIdRemove, QStringLiteral("Remove")}};

} // namespace

// Two titled frames stand above the buttons: the general settings and one drop-down list per
// measurand slot. The number of slot rows follows the size of kIdMeasurands.
CIec103AnalogItemView::CIec103AnalogItemView(CIec103AnalogItemDlg& dialog, QWidget* parent) : CDialogView(dialog, parent)
{
    using D = CIec103AnalogItemDlg;
    auto* layout = new QVBoxLayout(this);
    auto* general = new QGroupBox(Label(dialog, D::kIdGeneralLabel), this);
    auto* generalRows = new QFormLayout(general);
    generalRows->addRow(AddLabel(D::kIdAsduLabel, Label(dialog, D::kIdAsduLabel)), AddList(D::kIdAsdu));
    generalRows->addRow(AddLabel(D::kIdFunLabel, Label(dialog, D::kIdFunLabel)), AddEdit(D::kIdFun));
    generalRows->addRow(AddLabel(D::kIdInfLabel, Label(dialog, D::kIdInfLabel)), AddEdit(D::kIdInf));
    layout->addWidget(general);
    auto* measurands = new QGroupBox(Label(dialog, D::kIdMeasurandsLabel), this);
    auto* slots = new QFormLayout(measurands);
    for (std::size_t slot = 0; slot < D::kIdMeasurands.size(); ++slot) {
        // The label ids run downwards while the slots run upwards: slot 0 has kIdFirstSlotLabel
        // itself and slot 3 the id three below it. The list ids come from the array instead.
        const int label = D::kIdFirstSlotLabel - static_cast<int>(slot);
        slots->addRow(AddLabel(label, Label(dialog, label)), AddList(D::kIdMeasurands[slot]));
    }
    layout->addWidget(measurands);
    layout->addLayout(AddButtonRow(kOkCancelRemove));
}

// The rows have no frame here; the three check boxes below them carry their own captions, so they
// need no separate label.
CIec103DigitalItemView::CIec103DigitalItemView(CIec103DigitalItemDlg& dialog, QWidget* parent) : CDialogView(dialog, parent)
{
    using D = CIec103DigitalItemDlg;
    auto* layout = new QVBoxLayout(this);
    auto* rows = new QFormLayout();
    rows->addRow(AddLabel(D::kIdItemLabel, Label(dialog, D::kIdItemLabel)), AddList(D::kIdItem));
    rows->addRow(AddLabel(D::kIdFunLabel, Label(dialog, D::kIdFunLabel)), AddEdit(D::kIdFun));
    rows->addRow(AddLabel(D::kIdInfLabel, Label(dialog, D::kIdInfLabel)), AddEdit(D::kIdInf));
    layout->addLayout(rows);
    layout->addWidget(AddCheckBox(D::kIdGi, Label(dialog, D::kIdGi)));
    layout->addWidget(AddCheckBox(D::kIdEvent, Label(dialog, D::kIdEvent)));
    layout->addWidget(AddCheckBox(D::kIdControl, Label(dialog, D::kIdControl)));
    layout->addLayout(AddButtonRow(kOkCancelRemove));
}

// The information frame uses edits and the scheme frame drop-down lists, with the latch check box
// in a row of its own. There is no remove button, so the shared button list is not used.
CArcUnitView::CArcUnitView(CArcUnitDlg& dialog, QWidget* parent) : CDialogView(dialog, parent)
{
    using D = CArcUnitDlg;
    auto* layout = new QVBoxLayout(this);
    auto* info = new QGroupBox(Label(dialog, D::kIdInfoFrame), this);
    auto* infoRows = new QFormLayout(info);
    infoRows->addRow(AddLabel(D::kIdTypeLabel, Label(dialog, D::kIdTypeLabel)), AddEdit(D::kIdType));
    infoRows->addRow(AddLabel(D::kIdAddressLabel, Label(dialog, D::kIdAddressLabel)), AddEdit(D::kIdAddress));
    infoRows->addRow(AddLabel(D::kIdChannelsLabel, Label(dialog, D::kIdChannelsLabel)), AddEdit(D::kIdChannels));
    layout->addWidget(info);
    auto* scheme = new QGroupBox(Label(dialog, D::kIdSchemeFrame), this);
    auto* schemeRows = new QFormLayout(scheme);
    schemeRows->addRow(AddLabel(D::kIdGroupLLabel, Label(dialog, D::kIdGroupLLabel)), AddList(D::kIdGroupL));
    schemeRows->addRow(AddLabel(D::kIdGroupILabel, Label(dialog, D::kIdGroupILabel)), AddList(D::kIdGroupI));
    schemeRows->addRow(AddLabel(D::kIdSchemeLabel, Label(dialog, D::kIdSchemeLabel)), AddList(D::kIdScheme));
    schemeRows->addRow(AddCheckBox(D::kIdRelayLatch, Label(dialog, D::kIdRelayLatch)));
    layout->addWidget(scheme);
    layout->addLayout(AddButtonRow({{D::kIdOk, QStringLiteral("OK")}, {D::kIdCancel, QStringLiteral("Cancel")}}));
}

// Has to run on a host before that host can make these windows for their dialogs.
void RegisterIec103ArcDialogViews(CUiDialogHost& host)
{
    RegisterDialogView<CIec103AnalogItemDlg, CIec103AnalogItemView>(host);
    RegisterDialogView<CIec103DigitalItemDlg, CIec103DigitalItemView>(host);
    RegisterDialogView<CArcUnitDlg, CArcUnitView>(host);
}
