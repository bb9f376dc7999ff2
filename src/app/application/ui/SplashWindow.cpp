/*
 * Shows a borderless picture window over the main frame and takes it down on a timer or at the
 * first press. ShowSplash loads the pictures, lays them out, installs the window as an
 * application-wide event filter and starts the timer. Timer and filter both end in HideSplash,
 * which undoes this and lets the window delete itself. A static guarded pointer holds the current
 * splash, and EnableSplash must have been called with true before ShowSplash has any effect.
 */
#include "app/application/ui/SplashWindow.h"

#include "platform/ProgramFiles.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWindow>

// Guarded, so it also turns null when the parent destroys the splash as its child.
QPointer<CSplashWindow> CSplashWindow::s_instance;
bool CSplashWindow::s_enabled = false;

namespace {

QImage LoadLogo(const char* name)
{
    // A file that is not found and one that cannot be decoded both end as a null image, which the
    // callers test for.
    const auto path = platform::CProgramFiles::FindData(QString::fromLatin1(name));
    return path ? QImage(*path) : QImage();
}

bool IsPress(const QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::KeyPress:
        return true;
    default:
        return false;
    }
}

} // namespace

void CSplashWindow::EnableSplash(bool enable)
{
    s_enabled = enable;
}

bool CSplashWindow::IsEnabled()
{
    return s_enabled;
}

CSplashWindow* CSplashWindow::Instance()
{
    return s_instance.data();
}

QImage CSplashWindow::BuiltInBitmap()
{
    QImage image(320, 90, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(QColor(0, 51, 153));
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(40);
    font.setBold(true);
    painter.setFont(font);
    const QString name = QCoreApplication::applicationName().isEmpty() ? QStringLiteral("Zoltcfg")
                                                                       : QCoreApplication::applicationName();
    painter.drawText(image.rect(), Qt::AlignCenter, name);
    return image;
}

CSplashWindow::CSplashWindow(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    // close() in HideSplash therefore also frees the object.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setCursor(Qt::ArrowCursor);
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer); // a coarse timer may fire 5% early
    connect(&m_timer, &QTimer::timeout, this, &CSplashWindow::HideSplash);
}

CSplashWindow::~CSplashWindow()
{
    // The splash may be destroyed without HideSplash, or after the application object is gone.
    if (qApp != nullptr)
        qApp->removeEventFilter(this);
}

bool CSplashWindow::LoadBitmaps()
{
    m_top = LoadLogo("logo1.bmp");
    m_bottom = LoadLogo("logo2.bmp");
    // Only the width is matched to the top picture; the height stays, so the proportions may
    // change. A 400x50 bottom under a 300-wide top becomes 300x50.
    if (!m_top.isNull() && !m_bottom.isNull())
        m_bottom = m_bottom.scaled(m_top.width(), m_bottom.height());
    // The built-in picture comes in only when both files fail; one loaded logo is shown alone.
    if (m_top.isNull() && m_bottom.isNull())
        m_bottom = BuiltInBitmap();
    return !m_top.isNull() || !m_bottom.isNull();
}

void CSplashWindow::ShowSplash(QWidget* parent)
{
    if (!s_enabled || s_instance)
        return;
    auto* splash = new CSplashWindow(parent); // deletes itself when closed
    if (!splash->LoadBitmaps()) {
        delete splash;
        return;
    }
    // Set after loading has succeeded, so a failed attempt does not block a later one.
    s_instance = splash;
    splash->m_layout = SplashLayout::Compute(splash->m_top.isNull() ? std::nullopt : std::optional(splash->m_top.size()),
                                             splash->m_bottom.isNull() ? std::nullopt
                                                                       : std::optional(splash->m_bottom.size()));
    splash->setFixedSize(splash->m_layout.window);
    // The splash's own centre is subtracted from the screen's to get the top left corner.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        splash->move(screen->geometry().center() - splash->rect().center());
    // Installed on the application, the filter sees presses meant for other windows as well.
    qApp->installEventFilter(splash);
    splash->show();
    splash->m_timer.start(kShowMs);
}

void CSplashWindow::HideSplash()
{
    qApp->removeEventFilter(this);
    m_timer.stop();
    // The parent is fetched before the splash closes, for the repaint of the area it covered.
    QWidget* main = parentWidget();
    hide();
    close();
    // Deletion after close() is deferred to the event loop, so the guarded pointer would still be
    // set here; clearing it makes Instance() report none at once.
    s_instance = nullptr;
    if (main != nullptr)
        main->update();
}

bool CSplashWindow::PreTranslateAppMessage(QObject* watched, QEvent* event)
{
    CSplashWindow* splash = s_instance.data();
    if (splash == nullptr || !IsPress(event))
        return false;
    QWidget* main = splash->parentWidget();
    // A press reaches the filter first for the native window handle and then for the widget, so
    // both count as the splash. This is settled before HideSplash closes the window.
    const bool forSplash = watched == splash || watched == static_cast<QObject*>(splash->windowHandle());
    splash->HideSplash();
    if (!forSplash)
        return false; // the press goes on to the main window's widget it was meant for
    // A key press is passed to the main window; a mouse press on the splash ends here. The filter
    // is already removed and the instance cleared, so the event sent on does not come back through
    // this code.
    if (main != nullptr && event->type() == QEvent::KeyPress)
        QCoreApplication::sendEvent(main, event);
    return true;
}

bool CSplashWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (PreTranslateAppMessage(watched, event))
        return true;
    return QWidget::eventFilter(watched, event);
}

void CSplashWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (!m_top.isNull())
        painter.drawImage(m_layout.top, m_top);
    if (!m_bottom.isNull())
        painter.drawImage(m_layout.bottom, m_bottom);
}
