// Traffic in words: a request and the reply that answers it as one line, by the rows' names and
// with their values as the window shows them, in the window's or the command line's words.
#pragma once

#include "protocol/exchange.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

namespace kvt::traffic {

enum class Words { Window, CommandLine };

// The reply as received, CRC at the end. "读 站地址 → 5" / "read address -> 5",
// "写 波特率 = 9600 (代码 5)", "异常 02: 非法数据地址", "读 0x1234 ×2 (未知寄存器)". Channel and
// output rows name their register: "读 0x003D (CH2 上限) → 100". No value unless the reply as
// a whole is the one MatchReply finds for the request, or its exception reply.
std::optional<QString> DecodeExchange(const Request &request, const QByteArray &reply, Words words);

// "异常 02: 非法数据地址" / "exception 02: illegal data address"; "异常 07" for a code without a name.
QString ExceptionText(std::uint8_t code, Words words);

} // namespace kvt::traffic
