// The window's message boxes: a real QMessageBox, parented to the active window.
#pragma once

#include "protocol/messagesink.h"

namespace kvt {

class QtMessageSink : public IMessageSink
{
public:
    void show(const QString &text, const QString &title, MsgIcon icon) override;
};

} // namespace kvt
