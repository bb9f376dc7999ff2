#pragma once
// One of the caption pane's folder buttons. It draws itself only while the folder view applies,
// so that the buttons stay invisible otherwise; the button of the group list's current folder
// reads bold.

#include <QAbstractButton>

#include <functional>

class CFolderButton : public QAbstractButton {
    Q_OBJECT
public:
    // Whether the folder view applies, and the caption of the list's current folder.
    struct Look {
        std::function<bool()> folderViewApplies;
        std::function<QString()> currentCaption;
    };

    CFolderButton(int control, Look look, QWidget* parent = nullptr);

    int Control() const { return m_control; }
    // The caption is drawn bold now.
    bool IsBold() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_control;
    Look m_look;
};
