#pragma once
// Rows of the XRio option windows: a label, the control and its unit in a grid.

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QWidget>

namespace xrio_ui {

// A label and a unit text (possibly empty) around `control` in the next row of `grid`.
inline void AddRow(QGridLayout& grid, const char* label, QWidget* control, const char* unit = "")
{
    const int row = grid.rowCount();
    auto* text = new QLabel(QString::fromUtf8(label));
    text->setBuddy(control);
    grid.addWidget(text, row, 0);
    grid.addWidget(control, row, 1);
    grid.addWidget(new QLabel(QString::fromUtf8(unit)), row, 2);
}

// A check box over the whole width of `grid`.
inline void AddCheckRow(QGridLayout& grid, QCheckBox* box)
{
    grid.addWidget(box, grid.rowCount(), 0, 1, 3);
}

} // namespace xrio_ui
