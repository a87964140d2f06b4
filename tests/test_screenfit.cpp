// The main window on screens of every size: as it is where it fits, in a scroll area where not.
#include "window/shell/frmmain.h"
#include "window/shell/screenfit.h"
#include "mainfixture.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

using namespace kvt;
using namespace kvt::test;

namespace {

constexpr int kBar = 15;
const QSize kClient(705, 806);

// The window with its frame allowance.
QRect outer(const QPoint &pos, const QSize &client)
{
    return QRect(pos,
                 client
                     + QSize(kFrameAllowance.left() + kFrameAllowance.right(),
                             kFrameAllowance.top() + kFrameAllowance.bottom()));
}

} // namespace

class TestScreenFit : public QObject
{
    Q_OBJECT
private slots:
    void fit_data();
    void fit();
    void largeScreenKeepsTheWindow();
    void smallScreenReachesEverything_data();
    void smallScreenReachesEverything();
};

void TestScreenFit::fit_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<bool>("scrolled");
    QTest::addColumn<QSize>("client");

    QTest::newRow("desktop") << QRect(0, 0, 1920, 1040) << false << kClient;
    QTest::newRow("exactly the window and its frame") << QRect(0, 0, 721, 845) << false << kClient;
    // No room for the vertical bar beside the content: both bars.
    QTest::newRow("one row short") << QRect(0, 0, 721, 844) << true << QSize(705, 844 - 39);
    QTest::newRow("one row short, room for a bar")
        << QRect(0, 0, 721 + kBar, 844) << true << QSize(705 + kBar, 844 - 39);
    QTest::newRow("laptop 1366x768 with a panel") << QRect(0, 27, 1366, 741) << true << QSize(705 + kBar, 741 - 39);
    QTest::newRow("1280x720") << QRect(0, 0, 1280, 720) << true << QSize(705 + kBar, 720 - 39);
    // The horizontal bar then costs height that was only just there.
    QTest::newRow("narrow") << QRect(100, 0, 700, 1040) << true << QSize(700 - 16, 806 + kBar);
    QTest::newRow("narrow, height just enough without a bar")
        << QRect(0, 0, 700, 845) << true << QSize(700 - 16, 845 - 39);
    QTest::newRow("640x480") << QRect(0, 0, 640, 480) << true << QSize(640 - 16, 480 - 39);
}

void TestScreenFit::fit()
{
    QFETCH(QRect, available);
    QFETCH(bool, scrolled);
    QFETCH(QSize, client);
    const WindowFit f = FitWindow(kClient, available, kFrameAllowance, kBar);
    QCOMPARE(f.scrolled, scrolled);
    QCOMPARE(f.client, client);
    if (scrolled)
        QVERIFY2(available.contains(outer(f.position, f.client)),
                 qPrintable(QStringLiteral("%1,%2").arg(f.position.x()).arg(f.position.y())));
}

void TestScreenFit::largeScreenKeepsTheWindow()
{
    MainFixture f({1}, false);
    frmMain &w = *f.w;
    QVERIFY(!w.findChild<QScrollArea *>());
    QCOMPARE(w.size(), kClient);
    QCOMPARE(w.minimumSize(), w.maximumSize());
    // The client area centred on the available area, as before.
    QCOMPARE(w.pos(), QPoint(607, 117));
    QCOMPARE(w.txtMonitor->parentWidget(), &w);
}

void TestScreenFit::smallScreenReachesEverything_data()
{
    QTest::addColumn<QRect>("available");
    QTest::newRow("1280x720") << QRect(0, 0, 1280, 720);
    QTest::newRow("1366x768 with a panel") << QRect(0, 27, 1366, 741);
}

void TestScreenFit::smallScreenReachesEverything()
{
    QFETCH(QRect, available);
    MainFixture f(MainFixture::WindowLater{}, {1});
    f.screenArea = available;
    f.create();
    frmMain &w = *f.w;
    for (int i = 0; i < 300; ++i)
        w.LogMonitor(QStringLiteral("line %1").arg(i));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    // The window with its frame fits, and stays fixed.
    QVERIFY(available.contains(outer(w.pos(), w.size())));
    QCOMPARE(w.minimumSize(), w.maximumSize());
    auto *scroll = w.findChild<QScrollArea *>(QStringLiteral("mainScroll"));
    QVERIFY(scroll);
    QCOMPARE(scroll->geometry(), w.rect());
    QCOMPARE(scroll->widget()->size(), kClient);
    QCOMPARE(scroll->horizontalScrollBar()->maximum(), 0);
    // Every control keeps its place in the content, and each is shown.
    QCOMPARE(w.txtMonitor->geometry(), QRect(8, 688, 654, 107));
    QCOMPARE(w.Label5->geometry(), QRect(16, 8, 656, 41));
    QVERIFY(w.txtMonitor->isVisible());
    QVERIFY(w.Label5->isVisible());
    QVERIFY(w.Command1->isHidden());

    // At the top: the caption can be clicked.
    scroll->verticalScrollBar()->setValue(0);
    QCOMPARE(w.childAt(w.Label5->mapTo(&w, w.Label5->rect().center())), w.Label5);

    // At the bottom: the monitor's last logged line is on the screen, and "CLR" over its edge.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    QTextBlock last = w.txtMonitor->document()->lastBlock().previous();
    QCOMPARE(last.text(), QStringLiteral("line 299"));
    QTextCursor c(last);
    const QRect lineRect = w.txtMonitor->cursorRect(c);
    const QPoint linePoint = w.txtMonitor->viewport()->mapTo(&w, lineRect.center());
    QVERIFY2(w.rect().contains(linePoint), qPrintable(QStringLiteral("%1,%2").arg(linePoint.x()).arg(linePoint.y())));
    QCOMPARE(w.childAt(linePoint), w.txtMonitor->viewport());
    const QPoint bottom = w.txtMonitor->mapTo(&w, QPoint(10, w.txtMonitor->height() - 1));
    QVERIFY(w.rect().contains(bottom));
    QCOMPARE(w.childAt(w.Command23->mapTo(&w, QPoint(16, 12))), w.Command23);
}

QTEST_MAIN(TestScreenFit)
#include "test_screenfit.moc"
