#include "window/common/nettexts.h"

namespace kvt {

QString NetTexts::Cause(OpenCause cause)
{
    switch (cause) {
    case OpenCause::ConnectionRefused: return tr("连接被拒绝");
    case OpenCause::HostNotFound: return tr("找不到主机");
    case OpenCause::ConnectTimeout: return tr("连接超时");
    case OpenCause::NetworkUnreachable: return tr("网络不可达");
    default: return {};
    }
}

QString NetTexts::OpenFailed(OpenCause cause)
{
    const QString why = Cause(cause);
    return tr("网络连接失败!") + (why.isEmpty() ? QString() : QStringLiteral("\r\n") + why);
}

QString NetTexts::Lost() { return tr("网络连接已断开!"); }

QString NetTexts::LineSettingsUnused() { return tr("网络端口不使用此设置"); }

} // namespace kvt
