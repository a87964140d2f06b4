#include "commands.h"

#include "protocol/codec.h"
#include "serial/cautocomm.h"
#include "serial/detecttexts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace kvt::cli {

int CmdPorts(Session &s)
{
    const auto &entries = s.env().portTable().entries();
    if (entries.isEmpty())
        return s.fail(ExitPort, QStringLiteral("未发现串口!"));
    QJsonArray list;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        if (s.json())
            list.append(QJsonObject{{QStringLiteral("port"), it.key()}, {QStringLiteral("device"), it.value()}});
        else
            s.out(QStringLiteral("%1 %2").arg(it.key()).arg(it.value()));
    }
    if (s.json())
        s.out(QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
    return ExitOk;
}

int CmdDetect(Session &s)
{
    int first = cAutoComm::FirstPort, last = cAutoComm::LastPort;
    if (s.args().has(QStringLiteral("ports"))) {
        static const QRegularExpression range(QStringLiteral("^\\s*(\\d+)\\s*(?:-\\s*(\\d+)\\s*)?$"));
        const auto m = range.match(s.args().value(QStringLiteral("ports")));
        if (!m.hasMatch())
            return s.fail(ExitUsage, QStringLiteral("--ports takes A-B, for example 1-16"));
        first = m.captured(1).toInt();
        last = m.captured(2).isEmpty() ? first : m.captured(2).toInt();
        if (first < 1 || last < first || last > 255)
            return s.fail(ExitUsage, QStringLiteral("--ports takes A-B with 1 <= A <= B <= 255"));
    }
    if (!s.words().isEmpty())
        return s.fail(ExitUsage, QStringLiteral("detect takes no arguments"));

    cAutoComm detector; // the window's detector: its rates and its wait
    const QVector<qint32> rates = detector.BaudList();
    const QByteArray probe = detect::ProbeFrame();
    Link link(s.serial(s.env().portTable()), *s.env().ticks, s.env().pump);
    if (s.args().has(QStringLiteral("verbose")))
        link.trace = s.env().err;

    for (int port = first; port <= last; ++port) {
        for (const qint32 rate : rates) {
            if (const int sig = PendingSignal())
                return ExitSignal + sig;
            s.env().err(detect::StartLine(port, rate));
            const int opened = link.open(port, LineSettings{rate, 0, 1});
            if (opened == OpenRateRefused) {
                // The serial line can't be set to this rate: that says nothing about the port.
                s.env().err(detect::EndLine(port, rate, false));
                continue;
            }
            if (opened != OpenOk) {
                s.env().err(detect::EndLine(port, rate, false));
                break; // a port that can't be opened has nothing at its other rates either
            }
            const QByteArray answer = link.probe(probe, cAutoComm::ProbeWaitMs(int(probe.size()), rate));
            link.close();
            s.env().err(detect::EndLine(port, rate, !answer.isEmpty()));
            if (answer.isEmpty())
                continue;
            s.env().err(detect::kReceivedHead);
            s.env().err(detect::kReceivedIndent + GetHEXString(answer));
            const QString device = s.env().portTable().device(port);
            if (s.json())
                s.outJson({{QStringLiteral("port"), port},
                           {QStringLiteral("device"), device},
                           {QStringLiteral("baud"), rate}});
            else
                s.out(QStringLiteral("port %1 (%2) baud %3").arg(port).arg(device).arg(rate));
            return ExitOk;
        }
    }
    return s.fail(ExitNoReply, QStringLiteral("no module answered on ports %1-%2").arg(first).arg(last));
}

} // namespace kvt::cli
