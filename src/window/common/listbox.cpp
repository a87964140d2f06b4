#include "window/common/listbox.h"

#include <QEvent>
#include <QFrame>

namespace kvt {

bool ListBox::popupBuilt() const
{
    // The popup is a frame of its own window among the list's children.
    for (const QObject *o : children()) {
        const auto *f = qobject_cast<const QFrame *>(o);
        if (f && f->isWindow())
            return true;
    }
    return false;
}

void ListBox::changeEvent(QEvent *e)
{
    if (e->type() == QEvent::FontChange && !isEditable() && !popupBuilt()) {
        m_fontPending = true;
        QWidget::changeEvent(e);
        return;
    }
    QComboBox::changeEvent(e);
}

void ListBox::applyPendingFont() const
{
    if (!m_fontPending)
        return;
    m_fontPending = false;
    QEvent change(QEvent::FontChange);
    const_cast<ListBox *>(this)->QComboBox::changeEvent(&change);
}

QSize ListBox::sizeHint() const
{
    applyPendingFont();
    return QComboBox::sizeHint();
}

QSize ListBox::minimumSizeHint() const
{
    applyPendingFont();
    return QComboBox::minimumSizeHint();
}

void ListBox::showPopup()
{
    applyPendingFont();
    QComboBox::showPopup();
}

} // namespace kvt
