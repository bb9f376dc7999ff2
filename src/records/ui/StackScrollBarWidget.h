#pragma once
// The Qt scroll bar that stands beside a panel stack. Range and position set by the stack do not
// signal: only the user's moves reach the view.

#include "records/StackScrollBar.h"

#include <QScrollBar>

class CStackScrollBarWidget : public QScrollBar, public IStackScrollBar {
    Q_OBJECT
public:
    explicit CStackScrollBarWidget(QWidget* parent);

    void SetRange(int minimum, int maximum) override;
    void SetPageStep(int page) override;
    int Minimum() const override { return minimum(); }
    int Maximum() const override { return maximum(); }
    int Position() const override { return value(); }
    void SetPosition(int position) override;
    int Width() const override;
    void Place(const platform::Rect& rect) override;
};
