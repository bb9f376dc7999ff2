#pragma once
// The "SCL Generation Options" dialog: how much Edition 2 information an ICD, CID or IID file
// carries and how its report control blocks are named. The six Edition 2 sub-options can be
// changed only while "Edition 2 extensions" is checked. Runs modally on the user-interface thread.

#include "iec61850/SclOptionFlags.h"

#include <QDialog>

#include <array>
#include <cstdint>

class QCheckBox;
class QGroupBox;
class QPushButton;

class CSclOptionsDlg : public QDialog {
    Q_OBJECT
public:
    // Template and control ids, carried as the "templateId" and "controlId" properties.
    static constexpr int kTemplateId = 267;
    static constexpr int kRcbIndexesId = 1193;
    static constexpr int kEdition2Id = 1194;
    static constexpr int kClientServicesId = 1195;
    static constexpr int kDynAssociationsId = 1196;
    static constexpr int kRcbNamingInfoId = 1197;
    static constexpr int kAllGooseInputsId = 1198;
    static constexpr int kEdition2GroupId = 1199;
    static constexpr int kResvTmsInfoId = 1318;
    static constexpr int kOwnerInfoId = 1319;
    static constexpr int kOkId = 1;
    static constexpr int kCancelId = 2;

    explicit CSclOptionsDlg(QWidget* parent = nullptr);

    void SetOptions(uint32_t mask) { m_flags.SetOptions(mask); }
    uint32_t GetOptions() const { return m_flags.GetOptions(); }
    const CSclOptionFlags& Flags() const { return m_flags; }
    void SetFlags(const CSclOptionFlags& flags) { m_flags = flags; }

    // Runs the dialog: kResultOk or kResultCancel.
    int DoModal();
    // The flags into the boxes, and the sub-options enabled with "Edition 2 extensions".
    void OnInitDialog();
    // A click on "Edition 2 extensions": the boxes into the flags, and the sub-options enabled
    // or disabled with it.
    void OnEdition2Clicked();

    // Answers the dialog over the active window on `flags`: true for OK, with the flags chosen.
    static bool Choose(CSclOptionFlags& flags);

    QCheckBox* Box(int id) const;
    QGroupBox* Edition2Group() const { return m_edition2Group; }
    QPushButton* Button(int id) const;

public Q_SLOTS:
    void accept() override;

private:
    void BoxesToFlags();
    void EnableSubOptions();

    CSclOptionFlags m_flags;
    // The boxes from top to bottom.
    std::array<QCheckBox*, 8> m_boxes{};
    QGroupBox* m_outerGroup = nullptr;
    QGroupBox* m_edition2Group = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};
