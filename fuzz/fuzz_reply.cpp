// The reply path of the window: bytes arrive through the session's poll, the reply timer runs
// HandleResponse, and the decoder of the chosen id writes into the real controls.
#include "fuzzformat.h"
#include "mainfixture.h"

#include "window/units/analogoutputs.h"
#include "window/units/livereadings.h"
#include "protocol/codec.h"

#include <QTextBlock>
#include <QApplication>
#include <QCheckBox>
#include <cstdio>
#include <cstdlib>

using namespace kvt;

namespace {

int g_argc = 1;
char g_arg0[] = "fuzz_reply";
char *g_argv[] = {g_arg0, nullptr};

struct World
{
    QApplication *app = nullptr;
    test::MainFixture *f = nullptr;
    unsigned runs = 0;
};
World g;

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "fuzz_reply: %s\n", what);
    std::abort();
}

// Polls until the session has seen the silence, then lets the reply timer tick.
void runCycle(test::MainFixture &f)
{
    for (int i = 0; i < 200; ++i) {
        f.w->oComm->poll();
        if (f.w->oComm->RecvIdle() && f.lib.reads.empty())
            break;
        f.ticks.advance(50);
    }
    if (f.w->Timer1->isActive())
        f.w->tx->onTimer1Tick();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    g.app = new QApplication(g_argc, g_argv); // lives as long as the process
    g.f = new test::MainFixture();
    if (!g.f->w->oComm->PortOpen())
        fail("the window did not open its port");
    for (int i = 0; i < kvtfuzz::kDecoderIdCount; ++i)
        if (!g.f->w->tx->hasDecoder(kvtfuzz::kReplyIds[size_t(i)]))
            std::fprintf(stderr, "fuzz_reply: no decoder registered for id %d\n", kvtfuzz::kReplyIds[size_t(i)]);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    test::MainFixture &f = *g.f;
    const int id = kvtfuzz::kReplyIds[data[0] % kvtfuzz::kReplyIds.size()];
    const std::uint8_t flags = data[1];
    QByteArray bytes(reinterpret_cast<const char *>(data + 2), int(size - 2));
    if (flags & kvtfuzz::kRepairCrc) {
        if (bytes.size() < 3)
            bytes = WithCRC(bytes);
        else
            bytes = WithCRC(bytes.left(bytes.size() - 2));
    }

    f.w->analogOutputs->AD_OR_MA->setChecked(flags & kvtfuzz::kElectrical);
    f.w->liveReadings->AD_High->setChecked(flags & kvtfuzz::kAdWide);
    f.w->liveReadings->temp_High->setChecked(flags & kvtfuzz::kTempWide);
    f.w->tx->AllowMonitor = !(flags & kvtfuzz::kNoMonitor);
    f.w->tx->PendingCommand = id;

    if ((flags & kvtfuzz::kSplitRead) && bytes.size() > 1) {
        f.lib.queueRead(bytes.left(bytes.size() / 2));
        f.lib.queueRead(bytes.mid(bytes.size() / 2));
    } else if (!bytes.isEmpty()) {
        f.lib.queueRead(bytes);
    }
    const int linesBefore = f.w->txtMonitor->document()->blockCount();
    runCycle(f);

    if (id != id::Detecting) {
        // The session hands over what it collected, up to its buffer's size.
        const QByteArray expected = bytes.left(cComm::RecvBufSize);
        if (!bytes.isEmpty() && f.w->tx->ReplyBuf != expected)
            fail("the reply taken is not the bytes received");
        const bool valid = expected.size() >= 2 && CheckCRC(expected, int(expected.size()));
        // What the cycle logged for this input: the first new line.
        QString first;
        if (f.w->txtMonitor->document()->blockCount() != linesBefore)
            first = f.w->txtMonitor->document()->findBlockByNumber(linesBefore - 1).text();
        const bool monitor = f.w->tx->AllowMonitor;
        // A valid reply is logged as received, a garbled frame as garbled, nothing as nothing.
        const QString want = !monitor || bytes.isEmpty() ? QString()
            : valid                                      ? QStringLiteral("接收: ")
                                                         : QStringLiteral("接收(校验错误): ");
        // After "CLR" the monitor's last line holds a blank that the next line is appended to.
        if (first.trimmed() != want.trimmed())
            fail("a reply was logged as something it is not, or not logged as what it is");
    }

    // Nothing may be left for the next input, and the window's records must not pile up.
    f.w->oComm->GetData();
    f.lib.calls.clear();
    f.lib.reads.clear();
    f.messages.clear();
    if (++g.runs % 64 == 0)
        f.w->Command23_Click();
    return 0;
}
