/*
 * Carries the application object's requests to the main window and reads the window's state back
 * as a placement record. A stored rectangle is first checked against the present screens and then
 * applied together with its show command. Dropped files arrive through an event filter on the
 * window and go to a callback, while device jobs are put to the user through a replaceable
 * question function. The window is held by a guarded pointer, so placement calls after its
 * destruction do nothing or report failure.
 */
#include "app/application/ui/AppWindowAdapter.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QUrl>

namespace {

// The largest width or height accepted from a record; anything beyond it counts as damaged data.
constexpr int kLargestSide = 32767;

bool IsMinimizedCommand(uint32_t showCmd)
{
    // Show minimised, minimise, show minimised without activation, force minimise.
    return showCmd == 2 || showCmd == 6 || showCmd == 7 || showCmd == 11;
}

// The local files of a drag, if it carries any.
QStringList LocalFiles(const QMimeData* data)
{
    // Web links and other non-local URLs are skipped, so a drag made up of those gives an empty
    // list, like a drag without data.
    QStringList files;
    if (data == nullptr || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            files.push_back(url.toLocalFile());
    }
    return files;
}

} // namespace

std::optional<QRect> PlacementRect(const WindowPlacement& placement)
{
    // The subtraction runs in 64 bits because coordinates from a file may lie at opposite ends of
    // the 32-bit range. Left 100 and right 900 give width 800, as right is exclusive.
    const int64_t width = int64_t{placement.right} - placement.left;
    const int64_t height = int64_t{placement.bottom} - placement.top;
    if (width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide)
        return std::nullopt;
    QRect rect(placement.left, placement.top, static_cast<int>(width), static_cast<int>(height));
    for (const QScreen* screen : QGuiApplication::screens()) {
        // Touching the available area of one screen is enough; the rectangle is then kept as it
        // is, even when partly outside.
        if (screen->availableGeometry().intersects(rect))
            return rect;
    }
    const QScreen* primary = QGuiApplication::primaryScreen();
    // With no screen to fit it to, the rectangle is returned unchanged.
    if (primary == nullptr)
        return rect;
    const QRect area = primary->availableGeometry();
    // The size is cut before the move: a 3000x900 rectangle on a 1920x1040 area becomes 1920x900
    // at the area's top left corner.
    rect.setSize(rect.size().boundedTo(area.size()));
    rect.moveTopLeft(area.topLeft());
    return rect;
}

CAppWindowAdapter::CAppWindowAdapter(QWidget& window) : m_window(&window)
{
    // No is the default button, so pressing Enter at once refuses the job. The lambda captures
    // this and is kept in the object's own member.
    m_question = [this](const QString& caption, const QString& text) {
        return QMessageBox::question(m_window.data(), caption, text, QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) == QMessageBox::Yes;
    };
}

CAppWindowAdapter::~CAppWindowAdapter()
{
    // The window may be destroyed first; the guarded pointer is then null and there is no filter
    // left to remove.
    if (!m_window.isNull())
        m_window->removeEventFilter(this);
}

bool CAppWindowAdapter::IsVisible() const
{
    return !m_window.isNull() && m_window->isVisible();
}

bool CAppWindowAdapter::ShowPlaced(const WindowPlacement& placement)
{
    // The length field is checked here because loading the file does not look at it. On false the
    // window has been neither moved nor shown, and the caller can choose another way to show it.
    if (m_window.isNull() || placement.length != WindowPlacement::kSize)
        return false;
    const std::optional<QRect> rect = PlacementRect(placement);
    if (!rect)
        return false;
    // Where the platform places windows itself (Wayland), only the size is taken.
    if (QGuiApplication::platformName() == QLatin1String("wayland"))
        m_window->resize(rect->size());
    else
        m_window->setGeometry(*rect);
    // The normal geometry is set before the state, so that a maximised or minimised window has it
    // to return to. Any command not recognised here shows the window normally.
    if (placement.showCmd == WindowPlacement::kShowMaximized)
        m_window->showMaximized();
    else if (IsMinimizedCommand(placement.showCmd))
        m_window->showMinimized();
    else
        m_window->showNormal();
    return true;
}

void CAppWindowAdapter::ShowMaximized()
{
    if (!m_window.isNull())
        m_window->showMaximized();
}

std::optional<WindowPlacement> CAppWindowAdapter::Placement() const
{
    if (m_window.isNull())
        return std::nullopt;
    // The flags and the minimised and maximised positions keep their defaults.
    WindowPlacement placement;
    if (m_window->isMinimized())
        placement.showCmd = WindowPlacement::kShowMinimized;
    else if (m_window->isMaximized())
        placement.showCmd = WindowPlacement::kShowMaximized;
    // For a maximised or minimised window this is the geometry it returns to, not the present one.
    // It excludes the window frame, matching setGeometry in ShowPlaced.
    const QRect normal = m_window->normalGeometry().isValid() ? m_window->normalGeometry() : m_window->geometry();
    placement.left = normal.left();
    placement.top = normal.top();
    // QRect::right() is left + width - 1, while the record's right is exclusive: left 100 and
    // width 800 must give 900, not 899.
    placement.right = normal.left() + normal.width();
    placement.bottom = normal.top() + normal.height();
    return placement;
}

void CAppWindowAdapter::AcceptDroppedFiles(std::function<void(const QString&)> open)
{
    // The callback is stored even when the window is gone; the filter also checks that it is not
    // empty before using it.
    m_open = std::move(open);
    if (m_window.isNull())
        return;
    m_window->setAcceptDrops(true);
    m_window->installEventFilter(this);
}

bool CAppWindowAdapter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window.data() || !m_open)
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::DragEnter) {
        auto* drag = static_cast<QDragEnterEvent*>(event);
        if (!LocalFiles(drag->mimeData()).isEmpty())
            drag->acceptProposedAction();
        // The event is consumed even when nothing was accepted, so the window's own drag handler
        // does not see it.
        return true;
    }
    if (event->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        // The paths are copied out of the drop's data before the first callback runs; several
        // files are opened one by one in the order of the drag.
        const QStringList files = LocalFiles(drop->mimeData());
        drop->acceptProposedAction();
        for (const QString& file : files)
            m_open(file);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

QString CAppWindowAdapter::DeviceJobQuestion(FileKind kind, const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    switch (kind) {
    case FileKind::Firmware:
        return QStringLiteral("Update the device's firmware from %1?\n"
                              "The device won't be functioning for the next 10 minutes!")
            .arg(name);
    case FileKind::LanguagePacket:
        return QStringLiteral("Send the language packet %1 to the device?").arg(name);
    case FileKind::Script:
        return QStringLiteral("Run the script %1 on the device?").arg(name);
    default:
        // An empty text marks a kind of file that runs no device job; ConfirmDeviceJob relies on
        // it.
        return {};
    }
}

bool CAppWindowAdapter::ConfirmDeviceJob(FileKind kind, const QString& path)
{
    const QString text = DeviceJobQuestion(kind, path);
    // Without a question to ask, the job counts as refused and no box appears.
    if (text.isEmpty())
        return false;
    const QString caption = QCoreApplication::applicationName();
    return m_question(caption, text);
}
