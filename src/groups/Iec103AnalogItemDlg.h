#pragma once
// The analog item dialog of the IEC-103 mapping (template 237, "IEC-103 Analog Item"): the ASDU,
// FUN and INF of one analog line and a choice of measurand per slot the ASDU carries. OK rewrites
// the line in the mapping item; Remove deletes it and renumbers the lines after it.

#include "common/DialogModel.h"
#include "groups/Iec103SignalEntry.h"

#include <array>
#include <string>
#include <vector>

class CParameter;

class CIec103AnalogItemDlg : public CDialogModel {
public:
    static constexpr int kTemplateId = 237;
    static constexpr int kIdAsdu = 1103;
    static constexpr int kIdFun = 1101;
    static constexpr int kIdInf = 1002;
    static constexpr int kIdRemove = 1010;
    static constexpr std::array<int, 9> kIdMeasurands = {1102, 1104, 1105, 1106, 1107, 1108, 1109, 1110, 1111};
    // The labels, which have no ids of their own.
    static constexpr int kIdGeneralLabel = -1;
    static constexpr int kIdMeasurandsLabel = -2;
    static constexpr int kIdAsduLabel = -3;
    static constexpr int kIdFunLabel = -4;
    static constexpr int kIdInfLabel = -5;
    static constexpr int kIdFirstSlotLabel = -10; // "1." to "9." at -10 to -18

    struct Setup {
        CParameter* mapping = nullptr;
        int line = 0;
        int number = 0;
        int fun = 0;
        int inf = 0;
        std::string asdu;
        std::vector<int> codes;
        std::vector<Iec103SignalEntry> integers; // ANALOG INTEGER signals, ending with list -1
        std::vector<Iec103SignalEntry> floats;   // ANALOG FLOAT signals
    };

    explicit CIec103AnalogItemDlg(Setup setup);

protected:
    void OnInitDialog() override;
    void OnOK() override;
    void OnCommand(int id) override;
    void OnSelChange(int id) override;

private:
    void FillMeasurandCombos();
    const std::vector<Iec103SignalEntry>& Table() const;
    std::string SelectedAsdu() const;
    void OnRemove();

    Setup m_setup;
};
