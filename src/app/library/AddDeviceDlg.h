#pragma once
// The dialog "Add device to project": the project (one of the library's or a new one typed), the
// device's name shown, and its main and sub location, each offered from the folders already there.
// The three texts are edits with their choices beside them: a choice types its text.

#include "common/DialogModel.h"

#include <QString>

#include <string_view>

class CAddDeviceDlg : public CDialogModel {
public:
    static constexpr int kTemplateId = 221;
    static constexpr int kIdMainLocation = 1080;
    static constexpr int kIdSubLocation = 1081;
    static constexpr int kIdCustomName = 1083;
    static constexpr int kIdProject = 1084;
    static constexpr int kIdHint = 1085;

    CAddDeviceDlg();

    void Init(const QString& project, const QString& mainLocation, const QString& subLocation,
              const QString& customName);
    void SetRoot(const QString& root) { m_root = root; }

    // After OK: the project as typed, the locations cleaned for folder names.
    QString GetProject() const { return m_project; }
    QString GetMainLocation() const;
    QString GetSubLocation() const;

protected:
    void OnInitDialog() override;
    void OnEditChange(int id) override;
    void OnOK() override;

private:
    void FillMainLocations();
    void FillSubLocations();
    void SetChoices(int id, QStringList folders);
    QString Typed(int id) const { return QString::fromStdU16String(Text(id)); }

    QString m_root;
    QString m_project;
    QString m_mainLocation;
    QString m_subLocation;
    QString m_customName;
};
