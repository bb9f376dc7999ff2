/*
 * Lays out the export options largely from tables: a row names a control id, a label and, for
 * edits, a unit, and a loop turns the rows into grid lines in table order. The constructor puts
 * the distance and differential groups side by side above the buttons, and DifferentialGroup calls
 * WindingGroup once per winding. The code only creates and places controls; their ids are the link
 * to the dialog object.
 */
#include "xrio/ui/XRioExportDlgView.h"

#include "xrio/XRioExportDlg.h"
#include "xrio/ui/XRioOptionRows.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace xrio_ui;
using Dlg = CXRioExportDlg;

namespace {

// The pointers refer to string literals, so a row owns nothing and the tables can be constexpr.
// AddRow decodes the texts as UTF-8.
struct EditRow {
    int id;
    const char* label;
    const char* unit;
};

// The order here is the order on screen. A further tolerance needs just its entry in this table,
// with an id from the dialog class.
constexpr EditRow kToleranceRows[] = {
    {Dlg::kIdTimeTolPlus, "Time tolerance in positive direction:", "s"},
    {Dlg::kIdTimeTolMinus, "Time tolerance in negative direction:", "s"},
    {Dlg::kIdTimeTolRel, "Relative time tolerance:", "%"},
    {Dlg::kIdImpedanceTolRel, "Relative impedance tolerance:", "%"},
    {Dlg::kIdImpedanceTolAbs, "Absolute impedance tolerance:", "mOhm"},
};

// The ids differ from those of the distance table even where the labels agree: the relative time
// tolerance is kIdTimeTolRel there and kIdDiffTimeTolRel here.
constexpr EditRow kDifferentialRows[] = {
    {Dlg::kIdCurrentTolRel, "Relative current tolerance:", "%"},
    {Dlg::kIdCurrentTolAbs, "Absolute current tolerance:", "ln"},
    {Dlg::kIdResetDelay, "Reset delay time of device:", "s"},
    {Dlg::kIdHighPickUpTime, "Higher differential pick-up time:", "s"},
    {Dlg::kIdPickUpTime, "Differential pick-up time:", "s"},
    {Dlg::kIdDiffTimeTolRel, "Relative time tolerance:", "%"},
    {Dlg::kIdDiffTimeTolAbs, "Absolute time tolerance:", "s"},
    {Dlg::kIdMaxTestTime, "Maximal test time:", "s"},
    {Dlg::kIdHarmonicTolAbs, "Harmonic characteristic (abs. tol.):", "%"},
    {Dlg::kIdHarmonicTolRel, "Harmonic characteristic (rel. tol.):", "%"},
};

// A check box carries its own text and spans the full grid width, so there is no unit.
struct CheckRow {
    int id;
    const char* label;
};

constexpr CheckRow kDifferentialChecks[] = {
    {Dlg::kIdUseGroundCt, "Use ground current measurements inputs (CT):"},
    {Dlg::kIdModelDeactivated, "Transformer model deactivated:"},
    {Dlg::kIdDeltaCt, "Activate compensation for delta connected CTs:"},
    {Dlg::kIdNoCombined, "The device does not require the combined characteristic:"},
};

} // namespace

CXRioExportDlgView::CXRioExportDlgView(CXRioExportDlg& dialog, QWidget* parent) : CDialogView(dialog, parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* groups = new QHBoxLayout;
    // Top alignment keeps the shorter group at its own height instead of stretching it to that of
    // its neighbour.
    groups->addWidget(DistanceGroup(), 0, Qt::AlignTop);
    groups->addWidget(DifferentialGroup(), 0, Qt::AlignTop);
    layout->addLayout(groups);
    layout->addLayout(AddButtonRow({{Dlg::kIdOk, QStringLiteral("Export")}, {Dlg::kIdCancel, QStringLiteral("Cancel")}}));
}

QGroupBox* CXRioExportDlgView::DistanceGroup()
{
    auto* group = new QGroupBox(QStringLiteral("Distance"), this);
    auto* grid = new QGridLayout(group);
    AddRow(*grid, "Line length:", AddEdit(Dlg::kIdLineLength), "Ohm");
    AddCheckRow(*grid, AddCheckBox(Dlg::kIdOnlyEnabled, QStringLiteral("Include only enabled stages:")));
    AddCheckRow(*grid, AddCheckBox(Dlg::kIdPrimary, QStringLiteral("Export LoadBlock, X and R in primary")));
    auto* tolerances = new QGroupBox(QStringLiteral("Default tolerances"), group);
    auto* inner = new QGridLayout(tolerances);
    for (const EditRow& row : kToleranceRows)
        AddRow(*inner, row.label, AddEdit(row.id), row.unit);
    // rowCount() is read after the rows above were added, so the box lands below them; it covers
    // the three columns label, control and unit.
    grid->addWidget(tolerances, grid->rowCount(), 0, 1, 3);
    return group;
}

QGroupBox* CXRioExportDlgView::DifferentialGroup()
{
    auto* group = new QGroupBox(QStringLiteral("Differential"), this);
    auto* grid = new QGridLayout(group);
    AddRow(*grid, "Protected object:", AddList(Dlg::kIdObjectType));
    for (const EditRow& row : kDifferentialRows)
        AddRow(*grid, row.label, AddEdit(row.id), row.unit);
    for (const CheckRow& row : kDifferentialChecks)
        AddCheckRow(*grid, AddCheckBox(row.id, QString::fromUtf8(row.label)));
    auto* windings = new QHBoxLayout;
    windings->addWidget(WindingGroup(0));
    windings->addWidget(WindingGroup(1));
    grid->addLayout(windings, grid->rowCount(), 0, 1, 3);
    return group;
}

QGroupBox* CXRioExportDlgView::WindingGroup(int winding)
{
    // The winding is a 0-based index and must be 0 or 1, the two values DifferentialGroup passes,
    // because it indexes the id table directly; the caption counts from 1.
    const Dlg::WindingIds& ids = Dlg::kWindingIds[static_cast<std::size_t>(winding)];
    auto* group = new QGroupBox(winding == 0 ? QStringLiteral("Winding 1") : QStringLiteral("Winding 2"), this);
    auto* grid = new QGridLayout(group);
    AddRow(*grid, "Zero sequence elimination:", AddList(ids.zeroSequence));
    AddRow(*grid, "Star point grounding of the CT:", AddList(ids.groundingPhase));
    AddRow(*grid, "Star point grounding of the ground CT:", AddList(ids.groundingGround));
    AddRow(*grid, "Divider for the output currents:", AddEdit(ids.divider));
    AddCheckRow(*grid, AddCheckBox(ids.deltaConnected, QStringLiteral("Activates compensation for delta-connected CTs:")));
    return group;
}
