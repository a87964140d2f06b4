// The traffic monitor's tags, spelt once for the window's monitor and the command line's
// --verbose lines, in the window's request cycle's translation context.
#pragma once

#include <QCoreApplication>
#include <QString>

namespace kvt::monitor {

inline constexpr const char *kContext = "kvt::cTransaction";
inline constexpr const char *kSent = QT_TRANSLATE_NOOP("kvt::cTransaction", "发送: ");
inline constexpr const char *kReceived = QT_TRANSLATE_NOOP("kvt::cTransaction", "接收: ");
inline constexpr const char *kReceivedBadCrc = QT_TRANSLATE_NOOP("kvt::cTransaction", "接收(校验错误): ");
inline constexpr const char *kNoReply = QT_TRANSLATE_NOOP("kvt::cTransaction", "无应答");
inline constexpr const char *kDiscarded = QT_TRANSLATE_NOOP("kvt::cTransaction", "丢弃: ");
inline constexpr const char *kEcho = QT_TRANSLATE_NOOP("kvt::cTransaction", "回显: ");
inline constexpr const char *kEchoHandled = QT_TRANSLATE_NOOP("kvt::cTransaction", "适配器回显: 已自动处理");

// A tag in the language loaded.
inline QString Text(const char *tag) { return QCoreApplication::translate(kContext, tag); }

} // namespace kvt::monitor
