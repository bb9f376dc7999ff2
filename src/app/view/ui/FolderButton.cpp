/*
 * Paints a folder button by hand: a filled rectangle, a frame that sinks while pressed, and a
 * centered caption. The two callbacks in m_look are asked at each paint, so the owner has to
 * repaint the button when their answers change.
 */
#include "app/view/ui/FolderButton.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

CFolderButton::CFolderButton(int control, Look look, QWidget* parent)
    : QAbstractButton(parent), m_control(control), m_look(std::move(look))
{
    setProperty("controlId", control);
    setEnabled(false);
}

bool CFolderButton::IsBold() const
{
    // Captions are compared, not folder numbers, so both must come from the same translation.
    // Without the callback nothing is bold.
    return m_look.currentCaption && text() == m_look.currentCaption();
}

void CFolderButton::paintEvent(QPaintEvent*)
{
    if (!m_look.folderViewApplies || !m_look.folderViewApplies())
        return;
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    QStyleOptionFrame edge;
    edge.initFrom(this);
    edge.rect = rect();
    edge.lineWidth = 1;
    edge.state |= isDown() ? QStyle::State_Sunken : QStyle::State_Raised;
    style()->drawPrimitive(QStyle::PE_Frame, &edge, &painter, this);
    QFont font = painter.font();
    if (IsBold())
        font.setWeight(QFont::Bold);
    painter.setFont(font);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}
