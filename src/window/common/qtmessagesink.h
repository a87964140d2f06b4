// The window's message boxes: a real QMessageBox, parented to the active window.
#pragma once

#include "services/messagesink.h"

class QWidget;

namespace kvt {

class QtMessageSink : public IMessageSink
{
public:
    void show(const QString &text, const QString &title, MsgIcon icon) override;
};

// A Yes/No question box over parent; true for Yes.
bool AskYesNo(QWidget *parent, const QString &title, const QString &question);

} // namespace kvt
