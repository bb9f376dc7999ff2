#include "app/ui/EditorList.h"

#include <QTimer>

CEditorList::CEditorList(QWidget* parent) : QComboBox(parent) {}

void CEditorList::hidePopup()
{
    QComboBox::hidePopup();
    // The popup closes before the clicked entry becomes current: the close-up is told after it.
    QTimer::singleShot(0, this, [this] { Q_EMIT closedUp(); });
}
