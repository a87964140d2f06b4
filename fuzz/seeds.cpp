// Writes the seed corpora: every request the window sends, framed as on the line, and the
// reply the simulated module gives to it, laid out for each harness.
//   fuzz_seeds <corpus folder>
#include "fuzzformat.h"
#include "simregisters.h"

#include "protocol/analogoutputs_core.h"
#include "protocol/commsettings_core.h"
#include "protocol/inputchannels_core.h"
#include "protocol/livereadings_core.h"
#include "protocol/loggingclock_core.h"
#include "protocol/codec.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <cstdio>

using namespace kvt;

namespace {

// One request together with what the reply harness needs to decode its answer. The reply is not
// stored: main gets it from the simulated modules.
struct Exchange
{
    int id;             // decoder id of the reply
    std::uint8_t flags; // mode boxes under which the window decodes it
    QString text;       // request as the handler builds it
};

// Must be set before the first put, which builds each path from it.
QString g_root;
int g_files = 0;

// The name comes from the content, the first 16 hex digits of its SHA-1, so running the tool again
// overwrites the same files instead of adding new ones. A file that cannot be opened is passed
// over and not counted.
void put(const QString &harness, const QByteArray &bytes)
{
    QDir().mkpath(g_root + '/' + harness);
    const QString name =
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().left(16));
    QFile f(g_root + '/' + harness + '/' + name);
    if (f.open(QIODevice::WriteOnly)) {
        f.write(bytes);
        ++g_files;
    }
}

// The order matters: the simulated modules keep their state from one request to the next, so a
// write here can change what later reads return.
QList<Exchange> exchanges()
{
    constexpr std::uint8_t st = 1;
    QList<Exchange> x;
    // The result is dereferenced without a test, so a row and index given to this helper or the
    // next must be ones the row can make a request for.
    const auto read = [](const rows::Row &r, int index) { return *rows::ReadText(r, st, index); };
    const auto write = [](const rows::Row &r, int index, std::uint16_t v) { return *rows::WriteText(r, st, index, v); };
    for (int ch = 0; ch < 2; ++ch) {
        for (const rows::Row *r : input::Rows())
            x << Exchange{r->readId, 0, read(*r, ch)};
        // Negative values are given as 16-bit words: 0xFFFB is -5 and 0xFC18 is -1000.
        x << Exchange{id::Write, 0, write(input::FullScaleOffset, ch, 0xFFFB)};
        x << Exchange{id::Write, 0, write(input::LowerLimit, ch, 0xFC18)};
    }
    for (int k = 0; k < output::kOutputCount; ++k) {
        for (const rows::Row *r : output::Rows())
            x << Exchange{r->readId, 0, read(*r, k)};
        // The same read as in the loop above, but seeded with the electrical box ticked, so that
        // both ways of showing the value have a real reply to start from.
        x << Exchange{output::Value.readId, kvtfuzz::kElectrical, read(output::Value, k)};
        x << Exchange{id::Write, 0, write(output::Value, k, 4000)};
    }
    for (const rows::Row *r :
         {&comm::StationAddress, &comm::BaudCode, &comm::HardwareId, &comm::StopBits, &comm::Parity})
        x << Exchange{r->readId, 0, read(*r, 0)};
    x << Exchange{id::Write, 0, write(comm::StationAddress, 0, 1)} << Exchange{id::Write, 0, write(comm::Parity, 0, 2)};
    using live::Which;
    const std::pair<Which, int> temps[] = {
        {Which::Ch1, id::TempCh1}, {Which::Ch2, id::TempCh2}, {Which::Both, id::TempAll}};
    const std::pair<Which, int> ads[] = {{Which::Ch1, id::AdCh1}, {Which::Ch2, id::AdCh2}, {Which::Both, id::AdAll}};
    // The width changes both the request and the flag stored with it. They must agree, or the
    // window would decode a wide reply as a narrow one.
    for (bool wide : {false, true}) {
        for (const auto &[which, i] : temps)
            x << Exchange{i, std::uint8_t(wide ? kvtfuzz::kTempWide : 0),
                          live::TemperatureRequest(st, which, wide).text()};
        for (const auto &[which, i] : ads)
            x << Exchange{i, std::uint8_t(wide ? kvtfuzz::kAdWide : 0), live::AdRequest(st, which, wide).text()};
    }
    // A fixed moment rather than the current time keeps the seeds, and so their file names, the
    // same on each run.
    const QDateTime moment(QDate(2024, 3, 6), QTime(9, 5, 7));
    x << Exchange{logging::Interval.readId, 0, read(logging::Interval, 0)}
      << Exchange{logging::RecordPosition.readId, 0, read(logging::RecordPosition, 0)}
      << Exchange{id::LookupPosition, 0, logging::LookupPositionReadRequest(st).text()}
      << Exchange{logging::Clock.readId, 0, read(logging::Clock, 0)}
      << Exchange{id::Write, 0, logging::LoggingSwitchRequest(st, true).text()}
      << Exchange{id::Write, 0, write(logging::Interval, 0, 60)}
      << Exchange{id::Write, 0, logging::ClockSyncRequest(st, moment).text()}
      << Exchange{id::Write, 0, logging::LookupWriteRequest(st, logging::LookupTextsFor(moment)).text()};
    // Outside the register map: the module answers with an exception.
    x << Exchange{input::UpperLimit.readId, 0, QStringLiteral("01 03 7F 00 00 01")};
    return x;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds <corpus folder>\n");
        return 2;
    }
    g_root = QString::fromLocal8Bit(argv[1]);
    // Two modules get the same requests at the same times and differ in the sensor fault on
    // channel index 0, so the seeds hold both ordinary and fault replies.
    kvtsim::SimRegisters regs;
    kvtsim::SimRegisters sensorFault;
    sensorFault.setSensorFault(0, true);
    qint64 now = 0;
    QByteArray simStream;
    QByteArray heard; // the line as a listener hears it: request, reply, request, reply ...
    for (const Exchange &e : exchanges()) {
        // A text that does not parse stops the run with an error; files written for earlier
        // exchanges stay.
        const auto request = FrameFromHexText(e.text);
        if (!request) {
            std::fprintf(stderr, "not a request: %s\n", qPrintable(e.text));
            return 1;
        }
        // The clock moves 250 ms per request, the same pause that the single-record simrequest
        // seeds carry as a gap of 25 x 10 ms.
        now += 250;
        for (kvtsim::SimRegisters *m : {&regs, &sensorFault}) {
            const auto reply = m->handle(*request, now);
            // Without a reply this module adds no seeds, but the request itself is still written
            // after the loop.
            if (!reply)
                continue;
            // The position in kReplyIds is stored, not the id. The harness takes it modulo the
            // table's 27 entries, which leaves a valid position as it is: 24 stays 24.
            const char idIndex = char(kvtfuzz::replyIdIndex(e.id));
            put(QStringLiteral("reply"), QByteArray(1, idIndex) + char(e.flags) + *reply);
            // The reply already has a good CRC, so this seed starts out as the same case as the
            // one before. It differs once the fuzzer changes bytes: the CRC is then made right
            // again and the change gets past that check.
            put(QStringLiteral("reply"), QByteArray(1, idIndex) + char(e.flags | kvtfuzz::kRepairCrc) + *reply);
            // An 8-byte request is stored as 8, the request, a flags byte at data[9], then the
            // reply. The flags are zero because both frames already carry their CRCs.
            put(QStringLiteral("exchange"), QByteArray(1, char(request->size())) + *request + char(0) + *reply);
            put(QStringLiteral("decode"), QByteArray(1, char(request->size())) + *request + char(0) + *reply);
            // A zero first byte chooses UTF-8 and the space as delimiter, which is also the case
            // where the harness tries framing.
            put(QStringLiteral("hextext"), QByteArray(1, 0) + GetHEXString(*reply).toLatin1());
            // The ordinary module alone is heard; adding the other would repeat each request with
            // a second answer.
            if (m == &regs)
                heard += *request + *reply;
        }
        put(QStringLiteral("hextext"), QByteArray(1, 0) + e.text.toLatin1());
        // One request per record, and the same requests as one stream for the framer.
        put(QStringLiteral("simrequest"), QByteArray(1, 0) + char(25) + char(request->size()) + *request);
        // A gap of 3 means 30 ms before the record, and pieces of 3 % 17 + 1 = 4 bytes when the
        // harness feeds the framer.
        simStream += char(3) + QByteArray(1, char(request->size())) + *request;
    }
    // A first byte of 2 turns on the framer pass without CRC repair. The second cut can start
    // inside a record; the harness then reads whatever bytes come as gap and length.
    put(QStringLiteral("simrequest"), QByteArray(1, 2) + simStream.left(240));
    put(QStringLiteral("simrequest"), QByteArray(1, 2) + simStream.mid(240, 240));
    // The listener's stream in pieces of several sizes (a USB adapter's bursts), with noise
    // between exchanges and a request that gets no reply.
    for (const char piece : {0, 7, 31, 63}) {
        // The harness adds one to the first byte, so these feed 1, 8, 32 and 64 bytes at a time.
        // Cutting every 200 bytes can split a frame, which gives the framer broken starts and ends
        // too.
        for (int at = 0; at < heard.size(); at += 200)
            put(QStringLiteral("listen"), QByteArray(1, piece) + heard.mid(at, 200));
    }
    // The explicit length of 3 is needed because the noise holds a zero byte, where a C string
    // would end.
    put(QStringLiteral("listen"), QByteArray(1, 3) + QByteArray("\xFF\x00\x55", 3) + heard.left(120));
    // The first 8 bytes are the first read request alone; the stream then starts over with that
    // request and its reply, so the first copy stays unanswered.
    put(QStringLiteral("listen"), QByteArray(1, 5) + heard.left(8) + heard.left(60));

    // Typed numbers: eight bytes of bounds (-32768, 65535), then the text.
    const char bounds[8] = {0, char(0x80), char(0xFF), char(0xFF), char(0xFF), char(0xFF), 0, 0};
    // On a little-endian machine the bounds read as -32768 and 65535. The texts cover ties such as
    // 12.5, values at and just past the limits, exponents, surrounding blanks, six lookup parts,
    // and forms like nan, 1e400 and --5 that test refusal.
    for (const char *t :
         {"12.5",  "13.5",  "-0.5",   "4000.5", "20.005", "-1", "300",          " 254 ", "-3276.8", "3276.7",
          "65535", "65536", "-32768", "1e3",    "2.5E-1", ".5", "24/3/6/9/5/7", "1e400", "nan",     "--5"})
        put(QStringLiteral("numbers"), QByteArray(bounds, 8) + QByteArray(t));
    std::printf("%d seed files in %s\n", g_files, argv[1]);
    return 0;
}
