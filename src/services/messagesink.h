// Message boxes go through a sink so that tests can record them instead of blocking on a modal box.
#pragma once

#include <QString>

namespace kvt {

enum class MsgIcon { None, Information, Warning, Critical };

class IMessageSink
{
public:
    virtual ~IMessageSink() = default;
    // An OK box with the text, title and icon; returns when the user has closed it.
    virtual void show(const QString &text, const QString &title, MsgIcon icon) = 0;
};

} // namespace kvt
