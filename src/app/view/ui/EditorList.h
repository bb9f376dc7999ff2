#pragma once
// The drop-down list of the parameter view's in-place editor: a combo box that also tells when its
// list has closed up, after the choice made in it has been taken.

#include <QComboBox>

class CEditorList : public QComboBox {
    Q_OBJECT
public:
    explicit CEditorList(QWidget* parent = nullptr);

    void hidePopup() override;

Q_SIGNALS:
    void closedUp();
};
