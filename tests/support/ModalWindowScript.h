#pragma once
// For widget tests of modal windows: acting on the window once it is shown (its exec() then runs
// until the act ends it), and typing into a widget as the keyboard would.

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>

// Runs `act` on the modal window of class `Window` once it is shown, looking again every few
// milliseconds for up to two seconds.
template <class Window>
void WhenShown(std::function<void(Window&)> act, int triesLeft = 400)
{
    QTimer::singleShot(5, [act, triesLeft] {
        auto* window = dynamic_cast<Window*>(QApplication::activeModalWidget());
        if (window != nullptr)
            act(*window);
        else if (triesLeft > 0)
            WhenShown<Window>(act, triesLeft - 1);
        else
            ADD_FAILURE() << "the window was never shown";
    });
}

// Key presses of each character of `text`, sent to `widget`.
inline void TypeInto(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
    }
}
