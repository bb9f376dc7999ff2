#pragma once
// The choice of a gate's input signals or outputs (template 230, "Function IO selection"): the
// available items on the left, a working copy of the gate's list on the right, "Add >>" and
// "Remove <<" between them. OK hands the working copy back; a list longer than the gate can hold
// is cut to fit, and the user is told.

#include "common/DialogModel.h"

#include <cstddef>
#include <string_view>
#include <vector>

class CParameter;

class CLogicIoDlg : public CDialogModel {
public:
    static constexpr int kTemplateId = 230;
    static constexpr int kIdAvailableLabel = 1000;
    static constexpr int kIdSelectedLabel = 1001;
    static constexpr int kIdAvailable = 1002;
    static constexpr int kIdSelected = 1003;
    static constexpr int kIdAdd = 1004;
    static constexpr int kIdRemove = 1005;
    static constexpr std::size_t kMaxEntries = 500;
    // The message of a cut list: the count goes between the two texts.
    static constexpr std::string_view kCutTextBefore = "The function holds only the first ";
    static constexpr std::string_view kCutTextAfter = " of the selected items.";

    enum class Mode { Inputs, Outputs };

    // `capacity`: the most entries the gate's list holds.
    CLogicIoDlg(Mode mode, std::vector<CParameter*> available, std::vector<CParameter*> selected,
                std::size_t capacity);
    // The working copy after OK.
    const std::vector<CParameter*>& GetSelected() const { return m_selected; }

protected:
    void OnInitDialog() override;
    void OnCommand(int id) override;
    void OnOK() override;

private:
    void FillSelected();
    void Add();
    void Remove();

    Mode m_mode;
    std::vector<CParameter*> m_available;
    std::vector<CParameter*> m_selected;
    std::size_t m_capacity;
};
