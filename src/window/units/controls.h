// Control factories shared by the register-group frames. Positions are pixels relative to the
// parent frame. A point size of 0 means no font of its own: the window hands such controls its font.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <optional>
#include <tuple>

namespace kvt::ui {

QPushButton *MakeButton(QWidget *parent, const char *name, const QString &caption, int x, int y, int w, int h,
                        double pt = 0);
// A drop-down list that can't be typed into, with no entry selected.
QComboBox *MakeList(QWidget *parent, const char *name, const QStringList &items, int x, int y, int w, int h,
                    double pt = 10.5);
QLineEdit *MakeBox(QWidget *parent, const char *name, int x, int y, int w, int h, const QString &toolTip = QString(),
                   double pt = 0, bool centred = true);
QCheckBox *MakeCheck(QWidget *parent, const char *name, const QString &caption, int x, int y, int w, int h, double pt);

// The frame of a list setting: "设置" at 8, 24, the list at 64, 24, "读取" right of the list.
// Gives the write button, the list and the read button.
using ListSetting = std::tuple<QPushButton *, QComboBox *, QPushButton *>;
ListSetting MakeListSetting(QWidget *frame, const char *writeName, const char *listName, const QStringList &items,
                            const char *readName, int listWidth = 97);

// A list's entries in the language loaded (the shared texts' translation).
QStringList TrItems(const QStringList &items);

// A decoded value; no value leaves the control as it is.
void Show(QLineEdit *box, const std::optional<QString> &text);

} // namespace kvt::ui
