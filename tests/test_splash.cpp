// The splash: its ticks, activation, clicks, the link's colours and the address it opens.
#include "quickwait.h"
#include "window/shell/frmsplash.h"
#include "window/shell/modopenfile.h"
#include "window/shell/startup.h"
#include "virtualclock.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QTest>
#include <QUrl>
#include <vector>

using namespace kvt;
using kvt::test::VirtualClock;

namespace {

// Stands in for the main window: counts how often it was made.
struct Factory
{
    int made = 0;
    // Guarded pointer: it turns null by itself if something else destroys the window, so the
    // destructor below cannot delete it twice.
    QPointer<QWidget> window;
    // The returned lambda captures this, so the Factory must stay in place and outlive any splash
    // that may still call it.
    MainWindowFactory make()
    {
        return [this]() -> QWidget * {
            ++made;
            auto *w = new QWidget;
            w->setObjectName(QStringLiteral("fakeMain"));
            w->resize(200, 100);
            window = w;
            return w;
        };
    }
    ~Factory() { delete window.data(); }
};

// A splash from Main whose ticks come from the test alone.
struct SplashFixture
{
    // Owned beside the splash because the splash holds a callback into it. The destructor body
    // deletes the splash first; the factory and its window go afterwards.
    Factory factory;
    QPointer<frmSplash> splash;

    SplashFixture()
    {
        splash = Main(factory.make());
        // Main has already started the timer, so its interval is stretched to a day (86,400,000
        // ms). It stays active, which the tests check, but will not fire during a run.
        splash->Timer1->setInterval(24 * 3600 * 1000);
    }
    ~SplashFixture() { delete splash.data(); }

    // Calls the timer's handler directly, so n ticks take no real time and leave the timer's
    // running state to the handler.
    void tick(int n)
    {
        for (int i = 0; i < n; ++i)
            splash->Timer1_Timer();
    }
    // Whether the splash has closed (it deletes itself then).
    bool closed()
    {
        // deleteLater only posts an event, and the tests run no event loop of their own here.
        // Flushing it lets the guarded pointer turn null; a splash that is merely hidden also
        // counts as closed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !splash || !splash->isVisible();
    }
};

// Sends the move straight to the widget, with no hit testing and no real cursor. Frame1's centre,
// (401, 33), lies under Label1, yet Frame1 still receives the event.
void moveOver(QWidget *w)
{
    const QPoint local(w->width() / 2, w->height() / 2);
    QMouseEvent move(QEvent::MouseMove, local, w->mapToGlobal(local), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &move);
}

} // namespace

// Qt Test runs the private slots in declaration order, and each test builds its own splash. What
// they share is the list of opened addresses and the global ShowMainPending.
class TestSplash : public QObject
{
    Q_OBJECT
public slots:
    // Looked up by name from setUrlHandler, so it must remain a slot taking a QUrl. Being public
    // keeps Qt Test from running it as a test.
    void openUrl(const QUrl &url) { opened.push_back(url); }

private slots:
    void initTestCase();
    void cleanupTestCase();
    // Runs before every test and every data row, so address counts start from zero.
    void init() { opened.clear(); }

    void windowAndTexts();
    void mainAtTick15SplashGoneAt20();
    void ownTimerTiming();
    void activationFollowsPending_data();
    void activationFollowsPending();
    void earlyPictureClickShowsMainAtOnce();
    void pictureClickAfterTick15KeepsMain();
    void clicksOnFrameDontClose_data();
    void clicksOnFrameDontClose();
    void clickOnFrameAfterTick15StopsTimer_data();
    void clickOnFrameAfterTick15StopsTimer();
    void linkColoursFollowPointer();
    void linkClickOpensAddress();
    void shellOpenHandsOverAddress();

private:
    std::vector<QUrl> opened;
};

// Handlers are registered per scheme, so http and https each need one.
void TestSplash::initTestCase()
{
    // No browser in tests: the desktop hands web addresses to this object instead.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "openUrl");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "openUrl");
}

// The handlers point at this object, so they are removed before it goes away.
void TestSplash::cleanupTestCase()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

void TestSplash::windowAndTexts()
{
    SplashFixture f;
    frmSplash &s = *f.splash;
    QCOMPARE(s.size(), QSize(801, 712));
    // Equal minimum and maximum sizes mean the window cannot be resized.
    QCOMPARE(s.minimumSize(), s.maximumSize());
    QVERIFY(s.windowFlags() & Qt::FramelessWindowHint);
    // A tool window stays out of the task bar.
    QCOMPARE(s.windowType(), Qt::Tool);
    QCOMPARE(s.Frame1->title(), QStringLiteral("版权信息"));
    QCOMPARE(s.Frame1->geometry(), QRect(0, 642, 802, 67));
    QCOMPARE(s.Label1->text(), QStringLiteral("KVT-4410温度变送模块调试软件 Quorvane V1.0"));
    QCOMPARE(s.Label1->parentWidget(), s.Frame1);
    QCOMPARE(s.Label1->geometry(), QRect(9, 18, 484, 19));
    QCOMPARE(s.labURL->text(), QStringLiteral("www.quorvane.com"));
    QCOMPARE(s.labURL->parentWidget(), s.Frame1);
    QCOMPARE(s.labURL->pos(), QPoint(346, 36));
    QCOMPARE(s.labURL->size(), s.labURL->sizeHint());
    QCOMPARE(s.labURL->alignment() & Qt::AlignRight, Qt::AlignRight);
    for (QLabel *l : {s.Label1, s.labURL}) {
        QCOMPARE(l->font().pointSizeF(), 9.0);
        // value(0) gives an empty string for an empty family list, so a missing font fails the
        // comparison instead of reading out of range.
        QCOMPARE(l->font().families().value(0), QStringLiteral("宋体"));
    }
    QCOMPARE(s.Timer1->interval(), 24 * 3600 * 1000); // the fixture's; the splash's own is below
    // A splash built without the fixture keeps its own interval: 15 ticks of 100 ms bring the main
    // window at about 1.5 s, 20 ticks close the splash at about 2 s.
    QCOMPARE(frmSplash([] { return nullptr; }).Timer1->interval(), 100);
    QCOMPARE(MainCaption(), QStringLiteral("KVT-4410 调试软件 WWW.QUORVANE.COM V1.0"));
}

void TestSplash::mainAtTick15SplashGoneAt20()
{
    SplashFixture f;
    QVERIFY(ShowMainPending);
    // Being shown is the first activation: the timer runs.
    QVERIFY(f.splash->Timer1->isActive());

    // One tick short of the threshold, to pin the change to exactly the fifteenth.
    f.tick(14);
    QCOMPARE(f.factory.made, 0);
    QVERIFY(ShowMainPending);
    QCOMPARE(f.splash->tickCount(), 14);

    f.tick(1);
    QCOMPARE(f.factory.made, 1);
    QVERIFY(f.factory.window && f.factory.window->isVisible());
    QCOMPARE(f.splash->mainWindow(), f.factory.window.data());
    QVERIFY(!ShowMainPending);
    QVERIFY(f.splash->Timer1->isActive());

    // Ticks 16 to 19: the splash stays up beside the main window and the factory is not called
    // again.
    f.tick(4);
    QVERIFY(!f.closed());
    QCOMPARE(f.factory.made, 1);

    f.tick(1);
    QVERIFY(f.closed());
    QCOMPARE(f.factory.made, 1);
    QVERIFY(f.factory.window && f.factory.window->isVisible());
}

// The splash's own timer, run in virtual time.
void TestSplash::ownTimerTiming()
{
    Factory factory;
    VirtualClock clock;
    QPointer<frmSplash> splash = Main(factory.make(), &clock);
    QVERIFY(clock.runUntil([&] { return factory.made == 1; }, 10000));
    // The nominal time is 15 × 100 = 1500 ms; the bound leaves one interval of slack.
    QVERIFY2(clock.now() >= 1400, qPrintable(QString::number(clock.now())));
    QVERIFY(splash && splash->isVisible());
    QVERIFY(clock.runUntil(
        [&] {
            // The condition itself flushes the deferred deletion, since it waits for the splash to
            // be destroyed and not just hidden.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return !splash;
        },
        10000));
    // Twenty ticks give 2000 ms, again less one interval.
    QVERIFY2(clock.now() >= 1900, qPrintable(QString::number(clock.now())));
    QVERIFY(factory.window->isVisible());
}

// In all four rows the timer ends up running exactly when the main window is still pending,
// whatever its state before.
void TestSplash::activationFollowsPending_data()
{
    QTest::addColumn<bool>("pending");
    QTest::addColumn<bool>("runningBefore");
    QTest::addColumn<bool>("runningAfter");
    QTest::newRow("pending starts") << true << false << true;
    QTest::newRow("pending keeps") << true << true << true;
    QTest::newRow("shown stops") << false << true << false;
    QTest::newRow("shown stays off") << false << false << false;
}

void TestSplash::activationFollowsPending()
{
    QFETCH(bool, pending);
    QFETCH(bool, runningBefore);
    QFETCH(bool, runningAfter);
    SplashFixture f;
    // A new fixture already has the timer running, so only the stopped case needs preparing.
    if (!runningBefore)
        f.splash->Timer1->stop();
    // Set after the fixture is built, because a fresh splash starts out pending.
    ShowMainPending = pending;
    f.splash->Form_Activate();
    QCOMPARE(f.splash->Timer1->isActive(), runningAfter);
    // Activation never counts ticks nor shows the main window.
    QCOMPARE(f.splash->tickCount(), 0);
    QCOMPARE(f.factory.made, 0);
}

void TestSplash::earlyPictureClickShowsMainAtOnce()
{
    SplashFixture f;
    f.tick(5);
    // The point lies above Frame1, which begins at y = 642, so the click lands on the picture.
    QTest::mouseClick(f.splash, Qt::LeftButton, {}, QPoint(400, 300));
    QCOMPARE(f.factory.made, 1);
    QVERIFY(f.factory.window && f.factory.window->isVisible());
    QVERIFY(!ShowMainPending);
    QVERIFY(f.closed());
}

void TestSplash::pictureClickAfterTick15KeepsMain()
{
    SplashFixture f;
    // Tick 17 falls between the main window's appearance at 15 and the automatic close at 20.
    f.tick(17);
    QTest::mouseClick(f.splash, Qt::LeftButton, {}, QPoint(20, 20));
    QVERIFY(f.closed());
    QCOMPARE(f.factory.made, 1);
    QVERIFY(f.factory.window && f.factory.window->isVisible());
}

void TestSplash::clicksOnFrameDontClose_data()
{
    QTest::addColumn<QString>("target");
    QTest::newRow("Frame1") << "Frame1";
    QTest::newRow("Label1") << "Label1";
    QTest::newRow("labURL") << "labURL";
}

void TestSplash::clicksOnFrameDontClose()
{
    QFETCH(QString, target);
    SplashFixture f;
    f.tick(3);
    // The row names double as object names, so renaming a widget makes this lookup return null.
    auto *w = f.splash->findChild<QWidget *>(target);
    QVERIFY(w);
    // Frame1's own surface: its left end, away from both labels.
    const QPoint at = target == QLatin1String("Frame1") ? QPoint(700, 55) : w->rect().center();
    QTest::mouseClick(w, Qt::LeftButton, {}, at);
    QVERIFY(!f.closed());
    QCOMPARE(f.factory.made, 0);
    QVERIFY(ShowMainPending);
    QVERIFY(f.splash->Timer1->isActive());
    QCOMPARE(f.splash->tickCount(), 3);
}

// Qt Test pairs data with a test by the _data suffix, so reusing the rows needs this forwarding
// function.
void TestSplash::clickOnFrameAfterTick15StopsTimer_data() { clicksOnFrameDontClose_data(); }

void TestSplash::clickOnFrameAfterTick15StopsTimer()
{
    QFETCH(QString, target);
    SplashFixture f;
    f.tick(15);
    QVERIFY(f.factory.window);
    // Window activation arrives asynchronously. Unless the main window is active first, the click
    // would cause no change of activation, and the timer would have no reason to stop.
    KVT_TRY_COMPARE(QApplication::activeWindow(), f.factory.window.data(), 5000);
    QVERIFY(f.splash->Timer1->isActive());

    auto *w = f.splash->findChild<QWidget *>(target);
    const QPoint at = target == QLatin1String("Frame1") ? QPoint(700, 55) : w->rect().center();
    QTest::mouseClick(w, Qt::LeftButton, {}, at);
    // The click moves the activation from the main window to the splash.
    KVT_TRY_VERIFY(!f.splash->Timer1->isActive(), 5000);
    QVERIFY(!f.closed());
    // The splash stays until its picture is clicked.
    QTest::mouseClick(f.splash, Qt::LeftButton, {}, QPoint(400, 300));
    QVERIFY(f.closed());
    QCOMPARE(f.factory.made, 1);
    QVERIFY(f.factory.window->isVisible());
}

void TestSplash::linkColoursFollowPointer()
{
    SplashFixture f;
    frmSplash &s = *f.splash;
    auto colour = [&s] { return s.labURL->palette().color(QPalette::WindowText); };
    QCOMPARE(colour(), QColor(0, 0, 0));
    moveOver(s.labURL);
    QCOMPARE(colour(), QColor(0, 0, 255));
    // Over the other label nothing changes.
    moveOver(s.Label1);
    // Still blue: the colour is reset by a move over Frame1, not by leaving the link.
    QCOMPARE(colour(), QColor(0, 0, 255));
    moveOver(s.Frame1);
    QCOMPARE(colour(), QColor(0, 0, 0));
    moveOver(s.labURL);
    QCOMPARE(colour(), QColor(0, 0, 255));
}

void TestSplash::linkClickOpensAddress()
{
    SplashFixture f;
    f.tick(4);
    QTest::mouseClick(f.splash->labURL, Qt::LeftButton);
    QCOMPARE(opened.size(), size_t(1));
    // Without a scheme, QUrl would parse the label's text as a path and leave the host empty, so
    // this shows that one was added.
    QCOMPARE(opened[0].host(), QStringLiteral("www.quorvane.com"));
    QCOMPARE(opened[0].scheme(), QStringLiteral("http"));
    // The timer is not touched.
    QVERIFY(f.splash->Timer1->isActive());
    QCOMPARE(f.splash->tickCount(), 4);
    QVERIFY(!f.closed());
    // A press that ends outside the link is no click.
    QTest::mousePress(f.splash->labURL, Qt::LeftButton);
    // The position is relative to the label, so (-20, -20) is outside it; the count stays at the
    // one earlier click.
    QTest::mouseRelease(f.splash->labURL, Qt::LeftButton, {}, QPoint(-20, -20));
    QCOMPARE(opened.size(), size_t(1));
}

void TestSplash::shellOpenHandsOverAddress()
{
    ModOpenFile::ShellOpen(QStringLiteral("www.quorvane.com"), QString(), ModOpenFile::SW_SHOWNOACTIVATE);
    ModOpenFile::ShellOpen(QStringLiteral("https://example.org/a?b=1"), QString(), ModOpenFile::SW_SHOWNORMAL);
    ModOpenFile::ShellOpen(QString(), QString(), ModOpenFile::SW_SHOWNOACTIVATE);
    // Three calls but two addresses: the empty one is never handed over. The bare host gains http,
    // while the full https address keeps its path and query.
    QCOMPARE(opened.size(), size_t(2));
    QCOMPARE(opened[0], QUrl(QStringLiteral("http://www.quorvane.com")));
    QCOMPARE(opened[1], QUrl(QStringLiteral("https://example.org/a?b=1")));
}

QTEST_MAIN(TestSplash)
#include "test_splash.moc"
