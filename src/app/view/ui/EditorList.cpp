#include "app/view/ui/EditorList.h"

#include <QAbstractItemView>
#include <QTimer>

CEditorList::CEditorList(QWidget* parent) : QComboBox(parent) {}

void CEditorList::hidePopup()
{
    const bool wasOpen = view()->isVisible();
    QComboBox::hidePopup();
    // The popup closes before the clicked entry becomes current: the close-up is told after it.
    if (wasOpen)
        QTimer::singleShot(0, this, [this] { Q_EMIT closedUp(); });
}
