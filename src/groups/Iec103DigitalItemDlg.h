#pragma once
// The digital item dialog of the IEC-103 mapping (template 236, "IEC-103 Digital Item"): the
// signal, FUN and INF of one digital line and its GI, Event and Control flags, each enabled only
// when the chosen signal allows it. OK rewrites the line; Remove deletes it and renumbers the
// lines after it.

#include "common/DialogModel.h"
#include "groups/Iec103SignalEntry.h"

#include <string>
#include <vector>

class CParameter;

class CIec103DigitalItemDlg : public CDialogModel {
public:
    static constexpr int kTemplateId = 236;
    static constexpr int kIdItem = 1097;
    static constexpr int kIdFun = 1101;
    static constexpr int kIdInf = 1002;
    static constexpr int kIdGi = 1098;
    static constexpr int kIdEvent = 1099;
    static constexpr int kIdControl = 1100;
    static constexpr int kIdRemove = 1010;
    static constexpr int kIdItemLabel = -1;
    static constexpr int kIdFunLabel = -2;
    static constexpr int kIdInfLabel = -3;

    struct Setup {
        CParameter* mapping = nullptr;
        int line = 0;
        int number = 0;
        int fun = 0;
        int inf = 0;
        std::string flags; // the line's three flag characters
        int list = -1;
        int code = -1;
        std::vector<Iec103SignalEntry> signals; // every digital signal, ending with list -1
    };

    explicit CIec103DigitalItemDlg(Setup setup);

protected:
    void OnInitDialog() override;
    void OnOK() override;
    void OnCommand(int id) override;
    void OnSelChange(int id) override;

private:
    void UpdateFlagControls();
    const Iec103SignalEntry* Selected() const;
    void OnRemove();

    Setup m_setup;
};
