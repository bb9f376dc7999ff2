/*
 * Ties the controls of the export dialog to two option structs and hands these to the export. The
 * constructor sets the defaults and binds each value to its control; edit changes and check-box
 * clicks then run the exchange at once. The group flags are applied when the dialog is
 * initialised, so they must be set before that. The absolute impedance tolerance is held apart in
 * mOhm and joins the distance options only when they are asked for.
 */
#include "xrio/XRioExportDlg.h"

namespace {

// These texts are both what the lists offer and what the options hold, so the defaults set in the
// constructor have to be among them.
const std::vector<std::u16string> kObjectTypes = {u"TRANSFORMER", u"GENERATOR", u"BUSBAR", u"MOTOR"};
const std::vector<std::u16string> kZeroSequence = {u"NONE", u"IL_I0", u"YD", u"YDY"};
const std::vector<std::u16string> kGrounding = {u"BUS", u"TRANSFORMER"};

} // namespace

// Lists 15 controls common to the block and 5 for each of the two windings. A new differential
// control must be added here too, or OnShowWindow will not switch it with its group.
std::vector<int> CXRioExportDlg::DifferentialIds()
{
    std::vector<int> ids = {kIdObjectType,     kIdCurrentTolRel, kIdCurrentTolAbs,    kIdResetDelay,
                            kIdHighPickUpTime, kIdPickUpTime,    kIdDiffTimeTolRel,   kIdDiffTimeTolAbs,
                            kIdMaxTestTime,    kIdHarmonicTolAbs, kIdHarmonicTolRel,  kIdUseGroundCt,
                            kIdModelDeactivated, kIdDeltaCt,     kIdNoCombined};
    for (const WindingIds& w : kWindingIds)
        ids.insert(ids.end(), {w.zeroSequence, w.groundingPhase, w.groundingGround, w.divider, w.deltaConnected});
    return ids;
}

// The defaults live in the members, not in the controls, so they last as long as the dialog object
// and are replaced by what the user enters.
CXRioExportDlg::CXRioExportDlg() : CXRioDataExchangeDlg(kTemplateId, u"XRio Export")
{
    m_distance.LINELENGTH = 1;
    m_distance.TTOLPLUS = 0.025;
    m_distance.TTOLMINUS = 0.025;
    m_distance.TTOLREL = 1;
    m_distance.ZTOLREL = 5;
    m_differential.objectType = "TRANSFORMER";
    m_differential.ITOL_REL = 3;
    m_differential.ITOL_ABS = 0.02;
    m_differential.TRET = 0.095;
    m_differential.TDIFFGG = 0.04;
    m_differential.TDIFFG = 0.06;
    m_differential.TTOL_REL = 0.01;
    m_differential.TTOL_ABS = 0;
    m_differential.TMAX = 1.5;
    m_differential.TOLHARM_ABS = 3;
    m_differential.TOLHARM_REL = 3;
    // In member order: zero sequence elimination, grounding of the phase CT, grounding of the
    // ground CT, divider, delta connection. Both windings start alike.
    for (XRioWindingOptions& winding : m_differential.winding)
        winding = {"IL_I0", "TRANSFORMER", "TRANSFORMER", 0, false};

    BindInt(kIdLineLength, m_distance.LINELENGTH);
    BindCheck(kIdOnlyEnabled, m_distance.onlyEnabled, u"Include only enabled stages:");
    BindCheck(kIdPrimary, m_distance.primary, u"Export LoadBlock, X and R in primary");
    BindReal(kIdTimeTolPlus, m_distance.TTOLPLUS, Range{0, 50000});
    BindReal(kIdTimeTolMinus, m_distance.TTOLMINUS, Range{0, 50000});
    BindReal(kIdTimeTolRel, m_distance.TTOLREL, Range{0, 100});
    BindReal(kIdImpedanceTolRel, m_distance.ZTOLREL, Range{0, 100});
    // Bound to the mOhm member and not to m_distance.ZTOLABS, which is in Ohm and is filled in by
    // DistanceOptions.
    BindReal(kIdImpedanceTolAbs, m_impedanceTolAbsMilliOhm, Range{0, 50000});

    BindList(kIdObjectType, m_differential.objectType, kObjectTypes);
    BindReal(kIdCurrentTolRel, m_differential.ITOL_REL);
    BindReal(kIdCurrentTolAbs, m_differential.ITOL_ABS, Range{0, 100});
    BindReal(kIdResetDelay, m_differential.TRET, Range{0, 830});
    BindReal(kIdHighPickUpTime, m_differential.TDIFFGG);
    BindReal(kIdPickUpTime, m_differential.TDIFFG);
    BindReal(kIdDiffTimeTolRel, m_differential.TTOL_REL, Range{0, 100});
    BindReal(kIdDiffTimeTolAbs, m_differential.TTOL_ABS);
    BindReal(kIdMaxTestTime, m_differential.TMAX);
    BindReal(kIdHarmonicTolAbs, m_differential.TOLHARM_ABS);
    BindReal(kIdHarmonicTolRel, m_differential.TOLHARM_REL, Range{0, 100});
    BindCheck(kIdUseGroundCt, m_differential.USECT, u"Use ground current measurements inputs (CT):");
    BindCheck(kIdModelDeactivated, m_differential.CONVRELAY, u"Transformer model deactivated:");
    BindCheck(kIdDeltaCt, m_differential.DELTACT, u"Activate compensation for delta connected CTs:");
    BindCheck(kIdNoCombined, m_differential.NO_COMBINED,
              u"The device does not require the combined characteristic:");
    // One index serves both arrays, so entry w of kWindingIds must hold the controls of winding w.
    for (std::size_t w = 0; w < kWindingIds.size(); ++w) {
        const WindingIds& ids = kWindingIds[w];
        XRioWindingOptions& winding = m_differential.winding[w];
        BindList(ids.zeroSequence, winding.INULL_ELIMINATION, kZeroSequence);
        BindList(ids.groundingPhase, winding.GROUNDING_CT_PH, kGrounding);
        BindList(ids.groundingGround, winding.GROUNDING_CT_N, kGrounding);
        BindReal(ids.divider, winding.TAP_SETTING);
        BindCheck(ids.deltaConnected, winding.DELTA_CONN_CT, u"Activates compensation for delta-connected CTs:");
    }

    AddControl(kIdOk, DialogControlKind::Button, u"Export");
    AddControl(kIdCancel, DialogControlKind::Button, u"Cancel");
}

// Works on a copy, so that repeated calls do not scale the tolerance again: the default 10 mOhm
// gives 0.01 Ohm each time, and m_distance stays as entered.
XRioDistanceOptions CXRioExportDlg::DistanceOptions() const
{
    XRioDistanceOptions options = m_distance;
    options.ZTOLABS = m_impedanceTolAbsMilliOhm * 0.001;
    return options;
}

void CXRioExportDlg::OnInitDialog()
{
    CXRioDataExchangeDlg::OnInitDialog();
    OnShowWindow();
}

// Sets every control of both groups either way, so a group enabled at an earlier showing is
// disabled again when its flag has been cleared.
void CXRioExportDlg::OnShowWindow()
{
    for (const int id : DifferentialIds())
        EnableControl(id, m_differentialGroup);
    for (const int id : kDistanceIds)
        EnableControl(id, m_distanceGroup);
}

// The two buttons are ruled out before the control's kind is looked up. A check-box click ends
// here with the exchange; other commands, OK and Cancel among them, go to the base class.
void CXRioExportDlg::OnCommand(int id)
{
    if (id != kIdOk && id != kIdCancel && ControlState(id)->kind == DialogControlKind::CheckBox) {
        OnControlChange();
        return;
    }
    CXRioDataExchangeDlg::OnCommand(id);
}

// The id is not needed, since the exchange is not called for a single control.
void CXRioExportDlg::OnEditChange(int /*id*/)
{
    OnControlChange();
}

void CXRioExportDlg::OnControlChange()
{
    ExchangeChanges();
}
