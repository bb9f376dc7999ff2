/*
 * Lets long work on the user-interface thread keep the windows alive by running Qt's event loop
 * through the pump hook. Install puts a filter on the whole application, and Turn raises m_depth
 * while it processes events. The filter swallows an event only when a turn is running, its type is
 * on the IsHeldBack list and its target belongs to the main window.
 */
#include "platform/ui/UiPump.h"

#include "platform/Pump.h"

#include <QCoreApplication>
#include <QEvent>

namespace platform {

// The hook holds this pointer, so it must be gone before the object is.
CUiPump::~CUiPump()
{
    if (m_installed) {
        RemovePumpHook();
        if (QCoreApplication* app = QCoreApplication::instance())
            app->removeEventFilter(this);
    }
}

void CUiPump::Install(QWidget* mainWindow)
{
    m_mainWindow = mainWindow;
    if (!m_installed) {
        if (QCoreApplication* app = QCoreApplication::instance())
            app->installEventFilter(this);
        m_installed = true;
    }
    InstallPumpHook([this] { Turn(); });
}

void CUiPump::Turn()
{
    if (QCoreApplication::instance() == nullptr)
        return;
    // A count rather than a flag: a handler run by this turn may start another, and the outer one
    // must still hold events back when the inner one ends.
    ++m_depth;
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    --m_depth;
}

bool CUiPump::IsHeldBack(const QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::Close:
    case QEvent::Timer:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
        return true;
    default:
        return false;
    }
}

// Walks up the parents to the nearest widget and compares its window. A dialog is a window of its
// own even when the main window is its parent, so it keeps its input.
bool CUiPump::BelongsToMainWindow(QObject* object) const
{
    if (m_mainWindow.isNull())
        return false;
    // Timers and actions are plain objects: their owner decides.
    for (QObject* o = object; o != nullptr; o = o->parent()) {
        if (o->isWidgetType())
            return static_cast<QWidget*>(o)->window() == m_mainWindow.data();
    }
    return false;
}

bool CUiPump::eventFilter(QObject* watched, QEvent* event)
{
    if (m_depth > 0 && IsHeldBack(event) && BelongsToMainWindow(watched))
        return true;
    return QObject::eventFilter(watched, event);
}

} // namespace platform
