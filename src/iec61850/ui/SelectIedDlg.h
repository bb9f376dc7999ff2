#pragma once
// The "Select IED" dialog: the IEDs of an SCL file that can be this relay, in file order, one of
// them to be chosen. Runs modally on the user-interface thread.

#include <QDialog>

#include <optional>
#include <string>
#include <vector>

class QListWidget;
class QPushButton;

class CSelectIedDlg : public QDialog {
    Q_OBJECT
public:
    // Template and control ids, carried as the "templateId" and "controlId" properties.
    static constexpr int kTemplateId = 265;
    static constexpr int kListId = 1186;
    static constexpr int kOkId = 1;
    static constexpr int kCancelId = 2;

    explicit CSelectIedDlg(QWidget* parent = nullptr);

    // Appends a name; returns the number of names.
    int AddIed(const std::u16string& name);
    // The name at the selected index; empty when none is selected.
    std::u16string GetSelectedIed() const;

    // Runs the dialog: kResultOk or kResultCancel.
    int DoModal();
    // Fills the list in the order the names were added and selects the first.
    void OnInitDialog();

    // Offers `names` in the dialog over the active window: the name chosen, or nothing for Cancel.
    static std::optional<std::u16string> Choose(const std::vector<std::u16string>& names);

    QListWidget* List() const { return m_list; }
    QPushButton* Button(int id) const;

public Q_SLOTS:
    void accept() override;

private:
    std::vector<std::u16string> m_names;
    int m_selected = -1;
    QListWidget* m_list = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};
