#pragma once
// The menu of a clicked gate (template 231, "Logic function"): each button stores its operation
// and closes the dialog; the caller reads the operation after the dialog ended.

#include "common/DialogModel.h"

#include <string_view>

class CLogicFunctionDlg : public CDialogModel {
public:
    static constexpr int kTemplateId = 231;
    static constexpr int kIdPrompt = -1;
    static constexpr int kIdEdit = 1000;
    static constexpr int kIdDelete = 1001;
    static constexpr int kIdInputs = 1002;
    static constexpr int kIdOutputs = 1003;

    enum Operation : int {
        kCancelled = 0,
        kEditProperties = 1,
        kDeleteGate = 2,
        kSelectInputs = 4,
        kSelectOutputs = 5,
    };

    CLogicFunctionDlg();
    int GetOperation() const { return m_operation; }

protected:
    void OnCommand(int id) override;
    void OnCancel() override;

private:
    int m_operation = kCancelled;
};
