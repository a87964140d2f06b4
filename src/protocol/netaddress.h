// Addresses of modules behind the network, as ports are named: rtu+tcp://HOST:PORT (a serial
// device server: RTU frames, CRC included, over TCP) and modbus+tcp://HOST[:PORT] (a Modbus TCP
// gateway, port 502 unless given). HOST is a name, an IPv4 address or a bracketed IPv6 one.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace kvt {

enum class NetKind { RtuOverTcp, ModbusTcp };

struct NetAddress
{
    NetKind kind = NetKind::RtuOverTcp;
    QString host; // as written, IPv6 without its brackets
    std::uint16_t port = 0;

    static constexpr std::uint16_t ModbusTcpPort = 502;

    // host:port, an IPv6 host in brackets.
    QString hostPort() const;
    // The address as ports are written: rtu+tcp://host:port, modbus+tcp://host:port.
    QString url() const;
    bool operator==(const NetAddress &o) const { return kind == o.kind && host == o.host && port == o.port; }
};

// The text starts with one of the two schemes (letters of either case): it names a network
// port, however the rest is written.
bool HasNetScheme(const QString &text);

// A whole address; no value and why in *error (naming the text) for anything else.
std::optional<NetAddress> ParseNetAddress(const QString &text, QString *error);

// HOST:PORT, as the simulated module listens; PORT 0 when allowZero (a free one is picked).
std::optional<NetAddress> ParseHostPort(const QString &text, bool allowZero, QString *error);

} // namespace kvt
