#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

namespace kvt::test {

// QTest::qWaitFor sleeps 10 ms between looks and the QTRY_ macros wait in 50 ms steps, so a
// test waiting for a reply on a pseudo-terminal spends most of its time asleep. This wait
// looks again as soon as an event has been handled, and at least every millisecond.
template<typename Pred> [[nodiscard]] bool WaitFor(Pred &&pred, int timeoutMs = 5000)
{
    if (pred())
        return true;
    QDeadlineTimer deadline(timeoutMs, Qt::PreciseTimer);
    QTimer wake; // wakes the wait below when nothing else happens
    wake.setTimerType(Qt::PreciseTimer);
    wake.start(1);
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (pred())
            return true;
        if (deadline.hasExpired())
            return false;
    }
}

} // namespace kvt::test

// QTRY_VERIFY / QTRY_COMPARE with the wait above: the same assertion once the wait has ended.
#define KVT_TRY_VERIFY(expr, timeoutMs)                                                                                \
    do {                                                                                                               \
        (void)::kvt::test::WaitFor([&] { return bool(expr); }, timeoutMs);                                             \
        QVERIFY(expr);                                                                                                 \
    } while (false)

#define KVT_TRY_COMPARE(actual, expected, timeoutMs)                                                                   \
    do {                                                                                                               \
        (void)::kvt::test::WaitFor([&] { return (actual) == (expected); }, timeoutMs);                                 \
        QCOMPARE(actual, expected);                                                                                    \
    } while (false)
