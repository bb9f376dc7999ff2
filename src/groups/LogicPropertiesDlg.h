#pragma once
// The properties of a clicked gate (template 229, "Function properties"): its kind, count
// setting, delays, inverted output and, for a first-block gate, its info text. OK writes them
// into the gate; the caller relays the gate out.

#include "common/DialogModel.h"

#include <string>

class CLogicGate;

class CLogicPropertiesDlg : public CDialogModel {
public:
    static constexpr int kTemplateId = 229;
    static constexpr int kIdGeneral = -1;
    static constexpr int kIdDelays = -2;
    static constexpr int kIdOutput = -3;
    static constexpr int kIdInfo = -4;
    static constexpr int kIdTypeLabel = -5;
    static constexpr int kIdTonLabel = -6;
    static constexpr int kIdTofLabel = -7;
    static constexpr int kIdTonUnit = -8;
    static constexpr int kIdTofUnit = -9;
    static constexpr int kIdType = 1000;
    static constexpr int kIdCountLabel = 1001;
    static constexpr int kIdCount = 1002;
    static constexpr int kIdTon = 1003;
    static constexpr int kIdTof = 1004;
    static constexpr int kIdInverted = 1005;
    static constexpr int kIdInfoEnable = 1006;
    static constexpr int kIdInfoText = 1007;
    static constexpr int kIdCharsLeft = 1008;

    explicit CLogicPropertiesDlg(CLogicGate& gate);

protected:
    void OnInitDialog() override;
    void OnCommand(int id) override;
    void OnSelChange(int id) override;
    void OnEditChange(int id) override;
    void OnOK() override;

private:
    void UpdateCountEnabling();
    void UpdateInfoControls();

    CLogicGate& m_gate;
};
