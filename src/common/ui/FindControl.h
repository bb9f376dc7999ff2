#pragma once
// The child of a window whose "controlId" property, the control id of the window's template, is
// `id`; none when it has no such control.

#include <QVariant>
#include <QWidget>

inline QWidget* FindControl(const QWidget& window, int id)
{
    for (QWidget* child : window.findChildren<QWidget*>()) {
        if (child->property("controlId").toInt() == id)
            return child;
    }
    return nullptr;
}
