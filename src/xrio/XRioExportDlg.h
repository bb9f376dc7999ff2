#pragma once
// "XRio Export": the tolerances and test settings of the distance and differential blocks that
// the relay does not hold. Owned by the main frame for its lifetime, so that the values entered
// are offered again at the next export of the program run. The groups are enabled by the
// device's functions when the dialog is shown; disabled groups keep their values.

#include "xrio/XRioDataExchangeDlg.h"
#include "xrio/XRioOptions.h"

#include <array>

class CXRioExportDlg : public CXRioDataExchangeDlg {
public:
    static constexpr int kTemplateId = 270;

    // Distance group.
    static constexpr int kIdLineLength = 1331;
    static constexpr int kIdOnlyEnabled = 1384;
    static constexpr int kIdPrimary = 1406;
    static constexpr int kIdTimeTolPlus = 1326;
    static constexpr int kIdTimeTolMinus = 1327;
    static constexpr int kIdTimeTolRel = 1328;
    static constexpr int kIdImpedanceTolRel = 1329;
    static constexpr int kIdImpedanceTolAbs = 1330;
    // Differential group.
    static constexpr int kIdObjectType = 1337;
    static constexpr int kIdCurrentTolRel = 1340;
    static constexpr int kIdCurrentTolAbs = 1343;
    static constexpr int kIdResetDelay = 1372;
    static constexpr int kIdHighPickUpTime = 1374;
    static constexpr int kIdPickUpTime = 1376;
    static constexpr int kIdDiffTimeTolRel = 1346;
    static constexpr int kIdDiffTimeTolAbs = 1349;
    static constexpr int kIdMaxTestTime = 1378;
    static constexpr int kIdHarmonicTolAbs = 1380;
    static constexpr int kIdHarmonicTolRel = 1382;
    static constexpr int kIdUseGroundCt = 1363;
    static constexpr int kIdModelDeactivated = 1366;
    static constexpr int kIdDeltaCt = 1368;
    static constexpr int kIdNoCombined = 1370;
    // Per winding: zero sequence elimination, grounding of the CT and of the ground CT, divider,
    // delta-connected CTs.
    struct WindingIds {
        int zeroSequence;
        int groundingPhase;
        int groundingGround;
        int divider;
        int deltaConnected;
    };
    static constexpr std::array<WindingIds, 2> kWindingIds = {{{1334, 1354, 1356, 1357, 1352},
                                                               {1351, 1358, 1359, 1360, 1361}}};

    static constexpr std::array<int, 8> kDistanceIds = {kIdLineLength,   kIdOnlyEnabled,     kIdPrimary,
                                                        kIdTimeTolPlus,  kIdTimeTolMinus,    kIdTimeTolRel,
                                                        kIdImpedanceTolRel, kIdImpedanceTolAbs};
    // The 25 controls of the differential group.
    static std::vector<int> DifferentialIds();

    CXRioExportDlg();

    // Take effect when the dialog is next shown.
    void EnableDifferentialGroup(bool flag) { m_differentialGroup = flag; }
    void EnableDistanceGroup(bool flag) { m_distanceGroup = flag; }

    // The values as the export takes them: texts as chosen, the absolute impedance tolerance
    // from mOhm into Ohm.
    XRioDistanceOptions DistanceOptions() const;
    const XRioDifferentialOptions& DifferentialOptions() const { return m_differential; }

protected:
    void OnInitDialog() override;
    void OnCommand(int id) override;
    void OnEditChange(int id) override;

private:
    // Every edit change and check-box click: the exchange at once, with its validation.
    void OnControlChange();
    void OnShowWindow();

    XRioDistanceOptions m_distance;
    double m_impedanceTolAbsMilliOhm = 10;
    XRioDifferentialOptions m_differential;
    bool m_differentialGroup = false;
    bool m_distanceGroup = false;
};
