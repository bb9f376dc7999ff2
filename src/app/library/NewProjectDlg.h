#pragma once
// The dialog "New Project": the name of a project folder to make in the device library. The name
// must be one folder name inside the library; anything else is refused with a message and the
// dialog stays.

#include "common/DialogModel.h"

#include <QString>

#include <string_view>

class CNewProjectDlg : public CDialogModel {
public:
    static constexpr int kTemplateId = 220;
    static constexpr int kIdName = 1081;
    static constexpr int kIdHint = 1082;
    static constexpr std::string_view kUnsafeNameText =
        "The project name cannot be used as a folder name. Type a name without \\ / : * ? \" < > |, "
        "not \".\" or \"..\", of at most 30 characters.";

    CNewProjectDlg();

    // The name typed, as taken by OK.
    const QString& GetName() const { return m_name; }

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    QString m_name;
};
