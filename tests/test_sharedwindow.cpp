// The window that the rows of a data-driven test share: what a row changes is put back before
// the next one, and what can't be put back fails that row instead of reaching it.
#include "mainfixture.h"

#include "window/common/transaction.h"
#include "window/units/analogoutputs.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QtTest>

using namespace kvt;
using namespace kvt::test;

class TestSharedWindow : public QObject
{
    Q_OBJECT
private slots:
    void putBackUndoesWhatARowChanges()
    {
        SharedMainFixture rows;
        MainFixture *f = rows.take();
        QVERIFY(f);
        const QString monitor = f->monitor();
        auto *box = f->w->findChild<QLineEdit *>(QStringLiteral("fhGPRSaddr"));
        QVERIFY(box);

        // What a row of the number boxes does, and more.
        f->w->CHx->setCurrentIndex(1);
        f->w->analogOutputs->AD_OR_MA->setChecked(true);
        box->setText(QStringLiteral("7"));
        f->click(QStringLiteral("Command21"));
        QCOMPARE(f->lib.written.size(), 1);
        QVERIFY(f->w->timerNoReply->isActive());
        QVERIFY(f->monitor() != monitor);
        f->w->tx->PendingCommand = 42;
        f->messages.show(QStringLiteral("x"), QString(), MsgIcon::None);
        f->settings.values.insert(QStringLiteral("a/b/c"), QStringLiteral("d"));

        MainFixture *again = rows.take();
        QVERIFY2(again, qPrintable(rows.why()));
        QCOMPARE(again, f);
        QCOMPARE(rows.built(), 1);
        QCOMPARE(f->w->CHx->currentIndex(), -1);
        QVERIFY(!f->w->analogOutputs->AD_OR_MA->isChecked());
        QCOMPARE(f->w->analogOutputs->AD_OR_MA->text(), QStringLiteral("AD值"));
        QCOMPARE(box->text(), QString());
        QVERIFY(!box->isUndoAvailable());
        QVERIFY(f->lib.written.isEmpty());
        QVERIFY(!f->w->timerNoReply->isActive());
        QCOMPARE(f->monitor(), monitor);
        QCOMPARE(f->w->tx->PendingCommand, 0);
        QVERIFY(f->messages.messages.isEmpty());
        QCOMPARE(f->settings.values.value(QStringLiteral("a/b/c")), QString());
    }

    // Bytes the session took in stay in it (its buffer, its count): the next row fails, the
    // one after gets a new window.
    void whatCannotBePutBackFailsTheNextRow()
    {
        SharedMainFixture rows;
        MainFixture *f = rows.take();
        QVERIFY(f);
        f->click(QStringLiteral("Command20"));
        f->reply(frame(QStringLiteral("01 03 02 00 05")));

        QVERIFY(!rows.take());
        QVERIFY2(rows.why().contains(QStringLiteral("session bytes received")), qPrintable(rows.why()));
        QVERIFY(rows.take());
        QCOMPARE(rows.built(), 2);
    }

    // A change to any widget shows, named by its path.
    void stateSeesEveryWidget_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("seen");
        // clang-format off
        QTest::newRow("enabled") << "enabled" << "frmMain/Command23 enabled";
        QTest::newRow("geometry") << "geometry" << "frmMain/Frame9/Command19 geometry";
        QTest::newRow("font") << "font" << "frmMain/Frame21/DAC1 font";
        QTest::newRow("caption") << "caption" << "frmMain/Frame5/Command21 text";
        QTest::newRow("hidden") << "hidden" << "frmMain/Label5 hidden";
        QTest::newRow("port") << "port" << "session open";
        // clang-format on
    }
    void stateSeesEveryWidget()
    {
        QFETCH(QString, change);
        QFETCH(QString, seen);
        SharedMainFixture rows;
        MainFixture *f = rows.take();
        QVERIFY(f);
        const auto widget = [&](const char *name) {
            auto *c = f->w->findChild<QWidget *>(QLatin1String(name));
            if (!c)
                qFatal("no %s", name);
            return c;
        };
        if (change == QLatin1String("enabled"))
            widget("Command23")->setEnabled(false);
        else if (change == QLatin1String("geometry"))
            widget("Command19")->move(1, 1);
        else if (change == QLatin1String("font"))
            widget("DAC1")->setFont(QFont(QStringLiteral("Serif"), 20));
        else if (change == QLatin1String("caption"))
            static_cast<QAbstractButton *>(widget("Command21"))->setText(QStringLiteral("x"));
        else if (change == QLatin1String("hidden"))
            widget("Label5")->hide();
        else
            f->w->cmdClosePort_Click();
        QVERIFY(!rows.take());
        QVERIFY2(rows.why().contains(seen), qPrintable(rows.why()));
    }

    // Other ports or an unopened port: a window of its own.
    void anotherMakeGetsItsOwnWindow()
    {
        SharedMainFixture rows;
        MainFixture *f = rows.take();
        QVERIFY(f && f->w->oComm->PortOpen());
        MainFixture *g = rows.take({1, 2}, false);
        QVERIFY(g);
        QCOMPARE(rows.built(), 2);
        QCOMPARE(g->lib.present, (QSet<int>{1, 2}));
        QVERIFY(!g->w->oComm->PortOpen());
    }
};

QTEST_MAIN(TestSharedWindow)
#include "test_sharedwindow.moc"
