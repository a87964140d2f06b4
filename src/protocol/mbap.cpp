#include "protocol/mbap.h"

#include "protocol/codec.h"

namespace kvt::mbap {

namespace {
std::uint16_t word(const QByteArray &b, int at) { return std::uint16_t((quint8(b[at]) << 8) | quint8(b[at + 1])); }
} // namespace

QByteArray Wrap(std::uint16_t transaction, std::uint8_t unit, const QByteArray &pdu)
{
    QByteArray out;
    out.reserve(HeaderSize + pdu.size());
    const int length = int(pdu.size()) + 1;
    out.append(char(transaction >> 8)).append(char(transaction & 0xFF));
    out.append(char(0)).append(char(0));
    out.append(char(length >> 8)).append(char(length & 0xFF));
    out.append(char(unit));
    out.append(pdu);
    return out;
}

std::optional<QByteArray> FromRtu(std::uint16_t transaction, const QByteArray &rtuFrame)
{
    if (rtuFrame.size() < 4 || rtuFrame.size() - 3 + 1 > MaxLength || !CheckCRC(rtuFrame, int(rtuFrame.size())))
        return std::nullopt;
    return Wrap(transaction, std::uint8_t(rtuFrame[0]), rtuFrame.mid(1, rtuFrame.size() - 3));
}

QByteArray ToRtu(const Adu &adu)
{
    QByteArray frame;
    frame.reserve(adu.pdu.size() + 3);
    frame.append(char(adu.unit)).append(adu.pdu);
    return WithCRC(frame);
}

QList<Adu> Framer::feed(const QByteArray &bytes, QByteArray *junk)
{
    QList<Adu> out;
    m_buf.append(bytes);
    while (m_buf.size() >= 6) {
        const int length = word(m_buf, 4);
        if (word(m_buf, 2) != 0 || length < 2 || length > MaxLength) {
            if (junk)
                junk->append(m_buf);
            m_buf.clear();
            break;
        }
        const int total = 6 + length;
        if (m_buf.size() < total)
            break;
        Adu a;
        a.transaction = word(m_buf, 0);
        a.unit = std::uint8_t(m_buf[6]);
        a.pdu = m_buf.mid(HeaderSize, total - HeaderSize);
        a.wire = m_buf.left(total);
        m_buf.remove(0, total);
        out << a;
    }
    return out;
}

} // namespace kvt::mbap
