// The main window on screens of every size: as it is where it fits, the monitor beside the
// frames on a wide but low screen, in a scroll area where it is still too large; and where the
// trend window opens beside it.
#include "window/shell/frmmain.h"
#include "window/shell/screenfit.h"
#include "window/trend/trendlauncher.h"
#include "mainfixture.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QTextBlock>
#include <algorithm>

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

// Each shown control of the window that lies partly outside its client area.
QStringList outsideTheWindow(frmMain &w)
{
    QStringList out;
    for (QWidget *c : w.findChildren<QWidget *>()) {
        if (c->isWindow() || !c->isVisible())
            continue;
        const QRect r(c->mapTo(&w, QPoint(0, 0)), c->size());
        if (!w.rect().contains(r))
            out << QStringLiteral("%1 %2,%3 %4x%5")
                       .arg(c->objectName().isEmpty() ? QLatin1String(c->metaObject()->className()) : c->objectName())
                       .arg(r.x())
                       .arg(r.y())
                       .arg(r.width())
                       .arg(r.height());
    }
    return out;
}

QRect onScreen(const QWidget *w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

// The monitor's last logged line is in the window's client area, where a click reaches it.
void lastLineShown(frmMain &w, const QString &text)
{
    QTextBlock last = w.txtMonitor->document()->lastBlock().previous();
    QCOMPARE(last.text(), text);
    const QRect lineRect = w.txtMonitor->cursorRect(QTextCursor(last));
    const QPoint linePoint = w.txtMonitor->viewport()->mapTo(&w, lineRect.center());
    QVERIFY2(w.rect().contains(linePoint), qPrintable(QStringLiteral("%1,%2").arg(linePoint.x()).arg(linePoint.y())));
    QCOMPARE(w.childAt(linePoint), w.txtMonitor->viewport());
}

// The window as built, in its client coordinates.
BuiltLayout Built()
{
    return BuiltLayout{kClient, QRect(QPoint(8, 56), QPoint(696, 677)), QRect(QPoint(8, 8), QPoint(696, 677)),
                       QRect(8, 688, 654, 107), QRect(584, 680, 55, 22)};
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
    void layoutForTheScreen_data();
    void layoutForTheScreen();
    void sideBySideStillTooLowScrolls();
    void sideBySidePlan_data();
    void sideBySidePlan();
    void trendWindowPlace_data();
    void trendWindowPlace();
    void trendWindowKeepsItsPlace();
    void placeWindow_data();
    void placeWindow();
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
    // Too narrow for the monitor beside the frames.
    QTest::newRow("1024x768 with a panel") << QRect(0, 27, 1024, 741);
    QTest::newRow("just too narrow, 1199x720") << QRect(0, 0, 1199, 720);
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

void TestScreenFit::layoutForTheScreen_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QString>("layout");
    QTest::newRow("1366x768 with a panel") << QRect(0, 27, 1366, 741) << "side by side";
    QTest::newRow("1366x768") << QRect(0, 0, 1366, 768) << "side by side";
    QTest::newRow("1024x768") << QRect(0, 0, 1024, 768) << "scrolled";
    QTest::newRow("1920x1080") << QRect(0, 0, 1920, 1080) << "as built";
}

void TestScreenFit::layoutForTheScreen()
{
    QFETCH(QRect, available);
    QFETCH(QString, layout);
    MainFixture f(MainFixture::WindowLater{}, {1});
    f.screenArea = available;
    f.create();
    frmMain &w = *f.w;
    for (int i = 0; i < 300; ++i)
        w.LogMonitor(QStringLiteral("line %1").arg(i));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(available.contains(outer(w.pos(), w.size())));
    QCOMPARE(w.minimumSize(), w.maximumSize());
    auto *scroll = w.findChild<QScrollArea *>(QStringLiteral("mainScroll"));
    QCOMPARE(scroll != nullptr, layout == QLatin1String("scrolled"));
    if (layout == QLatin1String("as built")) {
        QCOMPARE(w.size(), kClient);
        QCOMPARE(w.pos(), QPoint((1920 - 705) / 2, (1080 - 806) / 2));
        QCOMPARE(w.txtMonitor->geometry(), QRect(8, 688, 654, 107));
        QCOMPARE(w.Command23->geometry(), QRect(584, 680, 55, 22));
        return;
    }
    if (layout == QLatin1String("scrolled")) {
        QCOMPARE(scroll->widget()->size(), kClient);
        QCOMPARE(w.txtMonitor->geometry(), QRect(8, 688, 654, 107));
        return;
    }

    // Nothing scrolls: every control is in the window, the window on the screen.
    const QStringList outside = outsideTheWindow(w);
    QVERIFY2(outside.isEmpty(), qPrintable(outside.join(QStringLiteral("; "))));
    QCOMPARE(w.width(), available.width() - 16);
    // The height the frames need: the lowest frame and the frames' margin below it.
    QCOMPARE(w.height(), w.Frame11->geometry().bottom() + 1 + 8);
    // The monitor right of the frames, as high as they are, to the window's right margin.
    const QRect monitor = w.txtMonitor->geometry();
    QCOMPARE(monitor.left(), w.Frame9->geometry().right() + 1 + 8);
    QCOMPARE(monitor.top(), w.StopBits->geometry().top());
    QCOMPARE(monitor.bottom(), w.Frame11->geometry().bottom());
    QCOMPARE(w.width() - 1 - monitor.right(), 8);
    // "CLR" on the monitor's top edge as in the window as built, and clickable.
    QCOMPARE(w.Command23->size(), QSize(55, 22));
    QCOMPARE(w.Command23->geometry().topRight() - monitor.topRight(), QPoint(-23, -8));
    QCOMPARE(w.childAt(w.Command23->geometry().center()), w.Command23);
    lastLineShown(w, QStringLiteral("line 299"));

    // Everything else exactly where the window as built has it.
    MainFixture large(MainFixture::WindowLater{}, {1});
    large.create();
    const QList<QWidget *> mine = w.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    const QList<QWidget *> theirs = large.w->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(mine.size(), theirs.size());
    for (qsizetype i = 0; i < mine.size(); ++i) {
        QCOMPARE(mine[i]->objectName(), theirs[i]->objectName());
        if (mine[i] != w.txtMonitor && mine[i] != w.Command23 && !mine[i]->isWindow())
            QCOMPARE(mine[i]->geometry(), theirs[i]->geometry());
    }
}

void TestScreenFit::sideBySideStillTooLowScrolls()
{
    // Wide enough for the monitor beside the frames, but five rows too low even for them.
    const QRect available(0, 0, 1280, 720);
    MainFixture f(MainFixture::WindowLater{}, {1});
    f.screenArea = available;
    f.create();
    frmMain &w = *f.w;
    for (int i = 0; i < 300; ++i)
        w.LogMonitor(QStringLiteral("line %1").arg(i));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(available.contains(outer(w.pos(), w.size())));
    auto *scroll = w.findChild<QScrollArea *>(QStringLiteral("mainScroll"));
    QVERIFY(scroll);
    QCOMPARE(w.size(), QSize(1280 - 16, 720 - 39));
    // Up and down only: the width left room for the bar.
    const int bar = w.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &w);
    QCOMPARE(scroll->widget()->size(), QSize(1280 - 16 - bar, 686));
    QCOMPARE(scroll->horizontalScrollBar()->maximum(), 0);
    QCOMPARE(scroll->verticalScrollBar()->maximum(), 686 - (720 - 39));
    QCOMPARE(w.txtMonitor->geometry().topLeft(), QPoint(705, 56));
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    lastLineShown(w, QStringLiteral("line 299"));
}

void TestScreenFit::sideBySidePlan_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<bool>("planned");
    QTest::addColumn<QSize>("client");
    QTest::addColumn<QRect>("monitor");
    QTest::addColumn<QRect>("clear");

    // clang-format off
    QTest::newRow("the window fits") << QRect(0, 0, 1920, 1040) << false << QSize() << QRect() << QRect();
    QTest::newRow("1199 wide") << QRect(0, 27, 1199, 741) << false << QSize() << QRect() << QRect();
    QTest::newRow("1200 wide") << QRect(0, 27, 1200, 741) << true << QSize(1184, 686) << QRect(705, 56, 471, 622) << QRect(1098, 48, 55, 22);
    QTest::newRow("1366x768 with a panel") << QRect(0, 27, 1366, 741) << true << QSize(1350, 686) << QRect(705, 56, 637, 622) << QRect(1264, 48, 55, 22);
    QTest::newRow("frames exactly fit") << QRect(0, 0, 1366, 725) << true << QSize(1350, 686) << QRect(705, 56, 637, 622) << QRect(1264, 48, 55, 22);
    QTest::newRow("one row short: room for a bar") << QRect(0, 0, 1366, 724) << true << QSize(1350 - kBar, 686) << QRect(705, 56, 637 - kBar, 622) << QRect(1264 - kBar, 48, 55, 22);
    QTest::newRow("wide but far too low") << QRect(0, 0, 1250, 500) << true << QSize(1234 - kBar, 686) << QRect(705, 56, 521 - kBar, 622) << QRect(1148 - kBar, 48, 55, 22);
    // clang-format on
}

void TestScreenFit::sideBySidePlan()
{
    QFETCH(QRect, available);
    QFETCH(bool, planned);
    QFETCH(QSize, client);
    QFETCH(QRect, monitor);
    QFETCH(QRect, clear);
    const auto plan = PlanSideBySide(Built(), available, kFrameAllowance, kBar);
    QCOMPARE(plan.has_value(), planned);
    if (!plan)
        return;
    QCOMPARE(plan->client, client);
    QCOMPARE(plan->monitor, monitor);
    QCOMPARE(plan->clear, clear);
}

void TestScreenFit::trendWindowPlace_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<bool>("readingsClear");
    QTest::addColumn<QPoint>("where");

    // clang-format off
    // No room at its size clear of the readings: over the feature frames, from their top-left
    // corner, kept on the screen.
    QTest::newRow("1366x768 with a panel") << QRect(0, 27, 1366, 741) << false << QPoint(0 + 8, 35 + 144);
    QTest::newRow("1024x768") << QRect(0, 0, 1024, 768) << false << QPoint(1024 - 916, 0 + 144);
    QTest::newRow("1920x1080") << QRect(0, 0, 1920, 1080) << false << QPoint(607 + 8, 137 + 144);
    // Room beside the window: there, level with its top.
    QTest::newRow("2560x1440") << QRect(0, 0, 2560, 1440) << true << QPoint(927 - 8 + 721, 317 - 31);
    // clang-format on
}

void TestScreenFit::trendWindowPlace()
{
    QFETCH(QRect, available);
    QFETCH(bool, readingsClear);
    QFETCH(QPoint, where);
    MainFixture f(MainFixture::WindowLater{}, {1});
    f.screenArea = available;
    f.create();
    f.w->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.w.get()));
    f.w->trend->openAction()->trigger();
    QWidget *t = f.w->trend->window();
    QVERIFY(t);
    QCOMPARE(t->size(), QSize(900, 520));
    const QRect trend = outer(t->pos(), t->size());
    QVERIFY(available.contains(trend));
    QVERIFY(!trend.intersects(onScreen(f.w->StopBits)));
    const bool clear = !trend.intersects(onScreen(f.w->Frame1)) && !trend.intersects(onScreen(f.w->Frame20));
    QCOMPARE(clear, readingsClear);
    // The rows give places for a window system that draws no frame of its own; the screen's
    // edge stays where it is.
    const QPoint drawnFrame = f.w->mapToGlobal(QPoint(0, 0)) - f.w->pos();
    const QPoint expected = where + drawnFrame;
    QCOMPARE(t->pos(),
             QPoint(std::min(expected.x(), available.right() + 1 - trend.width()),
                    std::min(expected.y(), available.bottom() + 1 - trend.height())));
}

void TestScreenFit::trendWindowKeepsItsPlace()
{
    const QString key = QStringLiteral("kvt4410/Trend/Geometry");
    MainFixture first(MainFixture::WindowLater{}, {1});
    first.screenArea = QRect(0, 0, 1920, 1080);
    first.create();
    first.w->trend->openAction()->trigger();
    QWidget *t = first.w->trend->window();
    QVERIFY(!first.settings.values.contains(key));
    t->setGeometry(1000, 300, 880, 450);
    QVERIFY(t->close());
    QCOMPARE(first.settings.values.value(key), QStringLiteral("1000,300,880,450"));

    // The next run opens it there, and the main window's end saves where it was then.
    MainFixture next(MainFixture::WindowLater{}, {1});
    next.screenArea = QRect(0, 0, 1920, 1080);
    next.settings.values = first.settings.values;
    next.create();
    next.w->trend->openAction()->trigger();
    t = next.w->trend->window();
    QCOMPARE(t->geometry(), QRect(1000, 300, 880, 450));
    t->setGeometry(20, 40, 880, 450);
    QVERIFY(next.w->close());
    QCOMPARE(next.settings.values.value(key), QStringLiteral("20,40,880,450"));

    // On a screen that no longer holds that place: its size, placed afresh on the screen.
    MainFixture smaller(MainFixture::WindowLater{}, {1});
    smaller.screenArea = QRect(0, 0, 1024, 768);
    smaller.settings.values.insert(key, QStringLiteral("1200,300,880,450"));
    smaller.create();
    smaller.w->trend->openAction()->trigger();
    t = smaller.w->trend->window();
    QCOMPARE(t->size(), QSize(880, 450));
    QVERIFY(smaller.screenArea.contains(outer(t->pos(), t->size())));

    // A stored value that is no place at all is not used.
    for (const QString &bad : {QStringLiteral("1,2,3"), QStringLiteral("a,b,700,450"), QStringLiteral("0,0,5,5")}) {
        MainFixture f(MainFixture::WindowLater{}, {1});
        f.screenArea = QRect(0, 0, 1920, 1080);
        f.settings.values.insert(key, bad);
        f.create();
        f.w->trend->openAction()->trigger();
        QCOMPARE(f.w->trend->window()->size(), QSize(900, 520));
    }
}

void TestScreenFit::placeWindow_data()
{
    QTest::addColumn<QRect>("owner");
    QTest::addColumn<QList<QRect>>("keepClear");
    QTest::addColumn<QPoint>("where");

    // clang-format off
    // Room on the right only.
    QTest::newRow("right of the owner") << QRect(100, 100, 500, 500) << QList<QRect>{QRect(150, 150, 50, 50)} << QPoint(600, 100);
    // No room outside the owner: inside it, clear of what must stay seen, level with its top.
    QTest::newRow("inside, clear") << QRect(0, 0, 1000, 800) << QList<QRect>{QRect(0, 0, 100, 100), QRect(0, 700, 1000, 100)} << QPoint(600, 0);
    // Nowhere clear: the fallback, pulled onto the screen.
    QTest::newRow("nowhere clear") << QRect(0, 0, 1000, 800) << QList<QRect>{QRect(0, 250, 1000, 300)} << QPoint(600, 250);
    // clang-format on
}

void TestScreenFit::placeWindow()
{
    QFETCH(QRect, owner);
    QFETCH(QList<QRect>, keepClear);
    QFETCH(QPoint, where);
    QCOMPARE(PlaceWindow(QSize(400, 300), QRect(0, 0, 1000, 800), keepClear, owner, QPoint(700, 250)), where);
}

QTEST_MAIN(TestScreenFit)
#include "test_screenfit.moc"
