// A drop-down list that builds its popup only when something needs it. QComboBox builds the
// popup on every font change just to hand it the new font; a popup built later takes the
// list's font anyway, so a window that sets fonts on its lists while it is made pays nothing.
#pragma once

#include <QComboBox>

namespace kvt {

class ListBox : public QComboBox
{
public:
    using QComboBox::QComboBox;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    void showPopup() override;

protected:
    void changeEvent(QEvent *e) override;

private:
    bool popupBuilt() const;
    // A font change QComboBox has not seen yet: its cached sizes are stale until it has.
    void applyPendingFont() const;
    mutable bool m_fontPending = false;
};

} // namespace kvt
