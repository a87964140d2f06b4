// Qt's own texts in Chinese, as the window's are: the save dialog (Qt's, not the desktop's), the
// buttons of message and question boxes, and the reasons given for a failed write.
#include "window/common/filedialogs.h"
#include "window/common/filewrite.h"
#include "window/common/qtmessagesink.h"
#include "window/shell/qttranslations.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <cerrno>
#include <functional>
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace kvt;

namespace {

// Runs `look` on the modal dialog once it is up (the call that opens it does not return before
// it is closed); look closes it.
void whenModal(std::function<void(QWidget &)> look)
{
    QTimer::singleShot(0, [look = std::move(look)] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal) {
            qWarning("no modal dialog");
            return;
        }
        look(*modal);
    });
}

QStringList buttonTexts(const QWidget &w)
{
    QStringList out;
    for (const QPushButton *b : w.findChildren<QPushButton *>())
        if (b->isVisibleTo(&w))
            out << b->text();
    return out;
}

bool anyLatinWord(const QStringList &texts)
{
    for (const QString &t : texts)
        for (const QChar c : t)
            if (c.isLetter() && c.unicode() < 0x80 && !t.contains(QStringLiteral("(&") + c))
                return true;
    return false;
}

bool runningAsRoot()
{
#ifdef Q_OS_UNIX
    return geteuid() == 0;
#else
    return false;
#endif
}

} // namespace

class TestQtChinese : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(InstallQtTranslations(), "Qt's zh_CN catalogue is missing (Debian: qt6-translations-l10n)");
    }

    void saveDialogIsQtsOwnInChinese()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString proposed = dir.filePath(QStringLiteral("kvt4410-20261231-120000.txt"));
        bool qtsOwn = false, saving = false;
        QString title;
        QStringList buttons, labels;
        whenModal([&](QWidget &modal) {
            auto *dialog = qobject_cast<QFileDialog *>(&modal);
            if (!dialog)
                return;
            qtsOwn = dialog->testOption(QFileDialog::DontUseNativeDialog);
            saving = dialog->acceptMode() == QFileDialog::AcceptSave;
            title = dialog->windowTitle();
            buttons = buttonTexts(*dialog);
            for (const QLabel *l : dialog->findChildren<QLabel *>())
                if (l->isVisibleTo(dialog) && !l->text().isEmpty())
                    labels << l->text();
            // As the user does: the dialog's save button.
            if (auto *box = dialog->findChild<QDialogButtonBox *>())
                if (QPushButton *save = box->button(QDialogButtonBox::Save))
                    save->click();
        });
        QtFileDialogs files;
        const QString chosen = files.getSaveFileName(nullptr, QStringLiteral("保存通讯记录"), proposed);
        QVERIFY(qtsOwn);
        QVERIFY(saving);
        QCOMPARE(title, QStringLiteral("保存通讯记录"));
        QVERIFY2(buttons.contains(QStringLiteral("保存(&S)")), qPrintable(buttons.join(QLatin1Char('|'))));
        QVERIFY2(buttons.contains(QStringLiteral("取消")), qPrintable(buttons.join(QLatin1Char('|'))));
        QVERIFY2(!anyLatinWord(buttons + labels), qPrintable((buttons + labels).join(QLatin1Char('|'))));
        // The proposed file, taken as it was offered.
        QCOMPARE(chosen, proposed);

        whenModal([](QWidget &modal) { static_cast<QDialog &>(modal).reject(); });
        QCOMPARE(files.getSaveFileName(nullptr, QStringLiteral("保存通讯记录"), proposed), QString());
    }

    void messageBoxButtonsInChinese_data()
    {
        QTest::addColumn<bool>("question");
        QTest::addColumn<QStringList>("buttons");
        QTest::newRow("question") << true << QStringList{"是(&Y)", "否(&N)"};
        QTest::newRow("message") << false << QStringList{"确定"};
    }
    void messageBoxButtonsInChinese()
    {
        QFETCH(bool, question);
        QFETCH(QStringList, buttons);
        QStringList seen;
        QString text;
        whenModal([&](QWidget &modal) {
            auto *box = qobject_cast<QMessageBox *>(&modal);
            if (!box)
                return;
            text = box->text();
            for (QAbstractButton *b : box->buttons())
                seen << b->text();
            // Yes for the question, the only button for the message.
            box->buttons().first()->click();
        });
        if (question) {
            QVERIFY(AskYesNo(nullptr, QStringLiteral("KVT-4410"), QStringLiteral("确定清除全部记录?")));
            QCOMPARE(text, QStringLiteral("确定清除全部记录?"));
        } else {
            QtMessageSink().show(QStringLiteral("串口未打开!"), QStringLiteral("警告"), MsgIcon::Information);
            QCOMPARE(text, QStringLiteral("串口未打开!"));
        }
        seen.sort();
        buttons.sort();
        QCOMPARE(seen, buttons);
    }

    // The system's words for each cause, as Qt reports a failed open or write (in Qt's own
    // Chinese where its catalogue has them).
    void failedWriteReasons_data()
    {
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("reason");
        QTest::newRow("folder missing") << qt_error_string(ENOENT) << "文件夹不存在";
        QTest::newRow("no permission") << qt_error_string(EACCES) << "没有写入权限";
        QTest::newRow("not permitted") << qt_error_string(EPERM) << "没有写入权限";
        QTest::newRow("disk full") << qt_error_string(ENOSPC) << "磁盘已满";
        QTest::newRow("quota used up") << qt_error_string(EDQUOT) << "磁盘已满";
        QTest::newRow("read-only file system") << qt_error_string(EROFS) << "只读文件系统";
        // Anything else in the system's own words.
        QTest::newRow("not a directory") << qt_error_string(ENOTDIR) << qt_error_string(ENOTDIR);
        QTest::newRow("Qt's own words") << "Existing file is busy"
                                        << "Existing file is busy";
    }
    void failedWriteReasons()
    {
        QFETCH(QString, system);
        QFETCH(QString, reason);
        QCOMPARE(WriteFailureReason(system), reason);
    }

    void realWritesSayWhy()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QString why;
        QVERIFY(!WriteWholeFile(dir.filePath(QStringLiteral("gone/out.txt")), "x", &why));
        QCOMPARE(why, QStringLiteral("文件夹不存在"));
        QVERIFY(WriteWholeFile(dir.filePath(QStringLiteral("out.txt")), "abc", &why));

        if (runningAsRoot())
            QSKIP("root may write anywhere: no permission case to show");
        QFile locked(dir.filePath(QStringLiteral("out.txt")));
        QVERIFY(locked.setPermissions(QFileDevice::ReadOwner));
        why.clear();
        QVERIFY(!WriteWholeFile(locked.fileName(), "new", &why));
        QCOMPARE(why, QStringLiteral("没有写入权限"));
        QVERIFY(QFile(dir.path()).setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        why.clear();
        QVERIFY(!WriteWholeFile(dir.filePath(QStringLiteral("other.txt")), "new", &why));
        QCOMPARE(why, QStringLiteral("没有写入权限"));
        QVERIFY(
            QFile(dir.path()).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        QVERIFY(locked.open(QIODevice::ReadOnly));
        QCOMPARE(locked.readAll(), QByteArray("abc"));
    }
};

QTEST_MAIN(TestQtChinese)
#include "test_qtchinese.moc"
