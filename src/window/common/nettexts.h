// The window's words for a network port that did not connect or went away; the port panel, the
// dialog "网络端口" and detection all say them.
#pragma once

#include "serial/openresult.h"

#include <QCoreApplication>
#include <QString>

namespace kvt {

class NetTexts
{
    Q_DECLARE_TR_FUNCTIONS(NetTexts)
public:
    // "网络连接失败!", and the cause on a second line where one is known.
    static QString OpenFailed(OpenCause cause);
    // The cause alone ("连接被拒绝", ...); empty for a failure of another kind.
    static QString Cause(OpenCause cause);
    static QString Lost(); // "网络连接已断开!"
    // Tooltip of the line-setting lists while a network entry is selected.
    static QString LineSettingsUnused();
};

} // namespace kvt
