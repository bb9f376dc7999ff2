#pragma once
// The window of a headless dialog: a QDialog whose controls carry their template ids as the
// "controlId" property and are bound to the dialog object (CDialogBinder). A view of a particular
// dialog only lays out its widgets; running, translating, closing and ending are done here.
// Escape and the close box are the object's Cancel (refused while its Cancel button is disabled);
// the window closes when the object ends.

#include "common/DialogModel.h"

#include <QDialog>
#include <QString>

#include <initializer_list>
#include <memory>
#include <utility>

class CDialogBinder;
class QBoxLayout;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSlider;

class CDialogView : public QDialog {
    Q_OBJECT
public:
    CDialogView(CDialogModel& model, QWidget* parent);
    ~CDialogView() override;

    // Opens the dialog object, shows its state with the window translated, and runs until it has
    // ended: its result.
    int RunModal();

    CDialogModel& Model() { return m_model; }
    QWidget* Control(int id) const;

public Q_SLOTS:
    void reject() override;
    void accept() override;

protected:
    // After the controls are bound, before the dialog object opens.
    virtual void BeforeOpen() {}

    // Widgets of the layout, each with its control id.
    QPushButton* AddButton(int id, const QString& text);
    QCheckBox* AddCheckBox(int id, const QString& text);
    QLineEdit* AddEdit(int id);
    QComboBox* AddList(int id);
    QLabel* AddLabel(int id, const QString& text);
    QProgressBar* AddProgressBar(int id);
    QSlider* AddSlider(int id);
    // A list box; one whose object takes several selections selects rows with Ctrl and Shift.
    QListWidget* AddListBox(int id);
    // The text the object gave a control when it made it.
    QString ModelText(int id) const;
    // A row of buttons (id and text), at the right or in the middle.
    QBoxLayout* AddButtonRow(std::initializer_list<std::pair<int, QString>> buttons, bool centred = false);

private:
    CDialogModel& m_model;
    std::unique_ptr<CDialogBinder> m_binder;
};
