/*
 * Creates the buttons, lists, boxes and check boxes of the settings frames at fixed pixel
 * positions. Each factory makes its control as a child of the given parent, which then owns it,
 * and leaves name, geometry and font to one shared helper. MakeListSetting puts three of them
 * together into the usual row.
 */
#include "window/units/controls.h"

#include "window/common/listbox.h"
#include "window/common/uifonts.h"
#include "protocol/texts.h"

#include <QCoreApplication>

namespace kvt::ui {

namespace {
void place(QWidget *w, const char *name, int x, int y, int width, int height, double pt)
{
    w->setObjectName(QLatin1String(name));
    w->setGeometry(x, y, width, height);
    // At 0 the font stays unset, so the control goes on following its parent's font.
    if (pt > 0)
        w->setFont(SongFont(pt));
}
} // namespace

QPushButton *MakeButton(QWidget *parent, const char *name, const QString &caption, int x, int y, int w, int h,
                        double pt)
{
    auto *b = new QPushButton(caption, parent);
    place(b, name, x, y, w, h, pt);
    return b;
}

QComboBox *MakeList(QWidget *parent, const char *name, const QStringList &items, int x, int y, int w, int h, double pt)
{
    auto *c = new ListBox(parent);
    place(c, name, x, y, w, h, pt);
    c->setEditable(false);
    c->addItems(items);
    // Has to follow addItems, since filling an empty combo box selects its first entry.
    c->setCurrentIndex(-1);
    return c;
}

QLineEdit *MakeBox(QWidget *parent, const char *name, int x, int y, int w, int h, const QString &toolTip, double pt,
                   bool centred)
{
    auto *e = new QLineEdit(parent);
    place(e, name, x, y, w, h, pt);
    if (centred)
        e->setAlignment(Qt::AlignCenter);
    if (!toolTip.isEmpty())
        e->setToolTip(toolTip);
    return e;
}

QCheckBox *MakeCheck(QWidget *parent, const char *name, const QString &caption, int x, int y, int w, int h, double pt)
{
    auto *c = new QCheckBox(caption, parent);
    place(c, name, x, y, w, h, pt);
    c->setChecked(false);
    return c;
}

ListSetting MakeListSetting(QWidget *frame, const char *writeName, const char *listName, const QStringList &items,
                            const char *readName, int listWidth)
{
    // A free function has no tr(), so the translation context is named here.
    QPushButton *write = MakeButton(frame, writeName, QCoreApplication::translate("kvt::ui", "设置"), 8, 24, 49, 25);
    QComboBox *list = MakeList(frame, listName, items, 64, 24, listWidth, 22);
    // The list's width moves this button: 97 puts it at x = 168, and 81 at x = 152.
    QPushButton *read =
        MakeButton(frame, readName, QCoreApplication::translate("kvt::ui", "读取"), 64 + listWidth + 7, 24, 49, 25);
    return {write, list, read};
}

// Keeps order and count, so an index in the shown list still fits the untranslated one.
QStringList TrItems(const QStringList &items)
{
    QStringList shown;
    for (const QString &item : items)
        shown << Tr(item);
    return shown;
}

// An empty string is a value and clears the box; only nullopt leaves the old text.
void Show(QLineEdit *box, const std::optional<QString> &text)
{
    if (text)
        box->setText(*text);
}

} // namespace kvt::ui
