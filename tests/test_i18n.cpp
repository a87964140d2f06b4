// The window in English: the language chosen (option, environment, saved choice; never the
// locale), every text of a table of controls and monitor lines in English, English texts that
// fit their controls at the window's fixed geometry, the language menu and the English log file.
#include "window/shell/frmmain.h"
#include "window/shell/language.h"
#include "window/shell/monitormenu.h"
#include "window/common/transaction.h"
#include "window/units/livereadings.h"
#include "protocol/codec.h"
#include "protocol/language.h"
#include "protocol/requests.h"
#include "protocol/texts.h"
#include "protocol/trafficdecode.h"
#include "serial/detect/detecttexts.h"
#include "mainfixture.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QTest>
#include <algorithm>

using namespace kvt;
using namespace kvt::test;
using i18n::Language;

// Checks which language the program picks and what its windows, monitor lines, log file and
// command line then show. The language is process-wide state set through InstallLanguage, so a
// test installs it first and only then builds its MainFixture, whose controls are compared with
// the expected texts. The fit check measures a Chinese and an English window with the same helpers
// and uses the Chinese widths as allowance. The option tests run the built program as a child
// process instead and look at its exit code and output. Declaring the enum as a metatype lets it
// be a column of the data tables.
Q_DECLARE_METATYPE(kvt::i18n::Language)

namespace {

// English for the test's span, Chinese again after it.
struct InEnglish
{
    InEnglish() { InstallLanguage(Language::English); }
    // Runs also when a failing QVERIFY or QCOMPARE returns early from the test. Declared ahead of
    // the English fixture, the object outlives that window, so the language changes back only
    // after the window is gone.
    ~InEnglish() { InstallLanguage(Language::Chinese); }
};

// How wide a control's text is and how wide the room for it; empty text: nothing to check.
struct Fit
{
    // Must not contain the shown text, because it pairs a control of the Chinese window with the
    // same control of the English one. Entry 2 of a list named Combo gets the key "Combo#2".
    QString key; // the control, and the entry of a list
    QString what;
    int text = 0;
    int room = 0;
};

// Walks all descendants and measures five kinds of control: push buttons, check boxes, group
// boxes, labels and combo boxes. Other widgets add nothing. Widths are in pixels of the widget's
// own font, and the room comes from the widget's own style, so the result follows the platform
// style the test runs under.
QList<Fit> fits(const QWidget &top)
{
    QList<Fit> out;
    for (QWidget *w : top.findChildren<QWidget *>()) {
        // Asks whether the widget would show once its top window does, so a control hidden on
        // purpose is left out.
        if (!w->isVisibleTo(&top))
            continue;
        const QFontMetrics fm(w->font());
        // Unnamed widgets fall back on their class name. Two measured ones of the same class would
        // share a key, and everyControlFits would then find fewer Chinese keys than controls.
        const QString name =
            w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
        QStyle *style = w->style();
        if (auto *b = qobject_cast<QPushButton *>(w)) {
            QStyleOptionButton o;
            // initFrom copies the state, rectangle and font metrics but no text, so the text is
            // set by hand.
            o.initFrom(b);
            o.text = b->text();
            const QRect r = style->subElementRect(QStyle::SE_PushButtonContents, &o, b);
            out << Fit{name, name + QLatin1String(" \"") + b->text() + QLatin1Char('"'),
                       fm.horizontalAdvance(b->text()), r.width()};
        } else if (auto *c = qobject_cast<QCheckBox *>(w)) {
            QStyleOptionButton o;
            o.initFrom(c);
            o.text = c->text();
            // The contents rectangle leaves out the tick box, so only the room beside it counts.
            const QRect r = style->subElementRect(QStyle::SE_CheckBoxContents, &o, c);
            out << Fit{name, name + QLatin1String(" \"") + c->text() + QLatin1Char('"'),
                       fm.horizontalAdvance(c->text()), r.width()};
        } else if (auto *g = qobject_cast<QGroupBox *>(w)) {
            QStyleOptionGroupBox o;
            o.initFrom(g);
            o.text = g->title();
            // The style places the title only if the label is among the requested parts and the
            // text and alignment are known.
            o.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
            o.lineWidth = 1;
            o.textAlignment = g->alignment();
            const QRect label = style->subControlRect(QStyle::CC_GroupBox, &o, QStyle::SC_GroupBoxLabel, g);
            // The title starts some way in from the left edge, so its right end is compared with
            // the full width: a label at 8 with a 100 px title needs a box of at least 108.
            out << Fit{name, name + QLatin1String(" \"") + g->title() + QLatin1Char('"'),
                       label.left() + fm.horizontalAdvance(g->title()), g->width()};
        } else if (auto *l = qobject_cast<QLabel *>(w)) {
            // A wrapping label may use several lines, so its width as a single line says nothing
            // about fit.
            if (!l->wordWrap())
                out << Fit{name, name + QLatin1String(" \"") + l->text() + QLatin1Char('"'),
                           fm.horizontalAdvance(l->text()), l->contentsRect().width()};
        } else if (auto *list = qobject_cast<QComboBox *>(w)) {
            QStyleOptionComboBox o;
            o.initFrom(list);
            // The style may give an editable list a different text field from a fixed one, which
            // changes the room.
            o.editable = list->isEditable();
            const QRect field = style->subControlRect(QStyle::CC_ComboBox, &o, QStyle::SC_ComboBoxEditField, list);
            // All entries are measured, not just the current one, since the user can select the
            // others later.
            for (int i = 0; i < list->count(); ++i)
                out << Fit{name + QLatin1Char('#') + QString::number(i),
                           name + QLatin1String(" \"") + list->itemText(i) + QLatin1Char('"'),
                           fm.horizontalAdvance(list->itemText(i)), field.width()};
        }
    }
    return out;
}

// The texts wider than their room. A text the Chinese window already shows wider than its
// room (a list's entry, say) may be as wide in English, no wider.
QStringList cut(const QList<Fit> &fits, const QHash<QString, int> &chinese = {})
{
    QStringList out;
    // The larger of the two widths is the limit. With room 50 and a Chinese text of 60, English
    // may take 60 and is reported at 61; with a Chinese text of 40 the limit stays 50. A key
    // missing from the hash counts as 0, which leaves the room alone to decide.
    for (const Fit &f : fits)
        if (f.text > std::max(f.room, chinese.value(f.key)))
            out << QStringLiteral("%1: %2 px in %3").arg(f.what).arg(f.text).arg(f.room);
    return out;
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row.
class TestI18n : public QObject
{
    Q_OBJECT

private slots:
    // Called by Qt Test after every test function and every data row. languageMenu and qtsOwnTexts
    // install a language without InEnglish, and a failed check there would otherwise leave it to
    // the next test.
    void cleanup() { InstallLanguage(Language::Chinese); }

    // The rows fix the order of precedence: option, then environment, then saved setting, then
    // Chinese. A value that is not a known code counts as absent and the next source is asked.
    void choice_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("environment");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<Language>("chosen");
        // clang-format off
        QTest::newRow("nothing: Chinese")             << ""   << ""   << ""   << Language::Chinese;
        QTest::newRow("setting")                      << ""   << ""   << "en" << Language::English;
        QTest::newRow("environment over setting")     << ""   << "zh" << "en" << Language::Chinese;
        // Upper case is accepted for the code.
        QTest::newRow("environment")                  << ""   << "EN" << ""   << Language::English;
        QTest::newRow("option over environment")      << "zh" << "en" << "en" << Language::Chinese;
        QTest::newRow("option")                       << "en" << ""   << "zh" << Language::English;
        // "fr" does not end the search with the default; the saved "en" still wins.
        QTest::newRow("a bad environment is skipped") << ""   << "fr" << "en" << Language::English;
        // Only the short code counts, not the language's name, so this falls through to Chinese.
        QTest::newRow("a bad setting is skipped")     << ""   << ""   << "English" << Language::Chinese;
        // clang-format on
    }
    void choice()
    {
        QFETCH(QString, option);
        QFETCH(QString, environment);
        QFETCH(QString, setting);
        QFETCH(Language, chosen);
        QCOMPARE(i18n::ChooseLanguage(option, environment, setting), chosen);

        // The same through the window's start-up, with an English locale all around.
        qputenv("LANG", "en_US.UTF-8");
        // LC_ALL outranks LANG, and LANGUAGE is the preference list gettext reads. With all three
        // pointing to English, a row that expects Chinese shows the locale is not consulted.
        qputenv("LC_ALL", "en_US.UTF-8");
        qputenv("LANGUAGE", "en");
        // The variable is removed, not just left alone, so a value inherited from the shell that
        // started the test cannot decide the row.
        if (environment.isEmpty())
            qunsetenv("KVT4410_LANG");
        else
            qputenv("KVT4410_LANG", environment.toUtf8());
        MemoryPreferenceStore settings;
        if (!setting.isEmpty())
            settings.SaveSetting(QStringLiteral("kvt4410"), QStringLiteral("Config"), QStringLiteral("Language"),
                                 setting);
        // Only the option is passed as text here; the environment and the saved choice have to be
        // picked up by the function itself.
        QCOMPARE(StartLanguage(option, settings, QStringLiteral("kvt4410")), chosen);
        // Programs started later, as in langOption, inherit this environment.
        qunsetenv("KVT4410_LANG");
    }

    // The first column is the control's object name, which is no guide to its text: "StopBits"
    // carries "Serial port", while "Frame24" carries "Stop bits".
    void englishWindow_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        // clang-format off
        QTest::newRow("port panel")         << "StopBits"  << "Serial port";
        QTest::newRow("open")               << "cmdOpenPort" << "Open";
        QTest::newRow("close")              << "cmdClosePort" << "Close";
        QTest::newRow("station frame")      << "Frame15"   << "Station";
        QTest::newRow("station address")    << "Frame5"    << "Station address";
        QTest::newRow("baud rate")          << "Frame7"    << "Baud rate";
        QTest::newRow("parity")             << "Frame23"   << "Parity";
        QTest::newRow("stop bits")          << "Frame24"   << "Stop bits";
        QTest::newRow("a unit's set")       << "Command21" << "Set";
        QTest::newRow("a unit's read")      << "Command20" << "Read";
        QTest::newRow("restart")            << "Command38" << "Restart";
        QTest::newRow("live temperatures")  << "Frame20"   << "Live temperatures (0.1)";
        QTest::newRow("read both")          << "Command45" << "Read both";
        QTest::newRow("lookup frame")       << "Frame18"   << "Find record position (YY MM DD hh mm ss)";
        QTest::newRow("sync clock")         << "Command16" << "Sync clock";
        QTest::newRow("heading")            << "Label5"    << "KVT-4410 Configuration Tool";
        // clang-format on
    }
    void englishWindow()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        InEnglish english;
        MainFixture f({1}, false);
        QObject *o = f.w->findChild<QObject *>(name);
        QVERIFY2(o, qPrintable(name));
        // Stays empty for a control that is no button, group box or label, so a row naming another
        // kind fails at the comparison.
        QString shown;
        if (auto *b = qobject_cast<QAbstractButton *>(o))
            shown = b->text();
        else if (auto *g = qobject_cast<QGroupBox *>(o))
            shown = g->title();
        else if (auto *l = qobject_cast<QLabel *>(o))
            shown = l->text();
        QCOMPARE(shown, text);
        // Only the beginning is compared, up to and including the space, because more text may
        // follow it.
        QVERIFY(f.w->windowTitle().startsWith(QStringLiteral("KVT-4410 Configuration Tool ")));
        QVERIFY(!f.monitor().contains(QStringLiteral("本软件")));
    }

    // Every control of the window in English fits its box, as the Chinese does.
    void everyControlFits()
    {
        // Built before InEnglish, so this window gets Chinese texts. It stays alive beside the
        // English one.
        MainFixture chinese({1}, false);
        chinese.w->show();
        // Measuring waits until the window is on screen, when layout and style have been applied.
        QVERIFY(QTest::qWaitForWindowExposed(chinese.w.get()));
        QHash<QString, int> chineseWidths;
        for (const Fit &f : fits(*chinese.w))
            chineseWidths.insert(f.key, f.text);
        InEnglish english;
        MainFixture f({1}, false);
        f.w->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.w.get()));
        const QList<Fit> all = fits(*f.w);
        // Both windows must yield the same number of entries, and the hash holds one per distinct
        // key. A control or list entry present in one language only, or a duplicate key, shows up
        // here.
        QCOMPARE(all.size(), chineseWidths.size());
        // Guards against passing with nothing measured, for instance if the controls were not
        // found.
        QVERIFY2(all.size() > 60, qPrintable(QString::number(all.size())));
        const QStringList cutEnglish = cut(all, chineseWidths);
        QVERIFY2(cutEnglish.isEmpty(), qPrintable(cutEnglish.join(QLatin1Char('\n'))));
    }

    void englishMonitorLines()
    {
        InEnglish english;
        MainFixture f;
        // Station 1, function 3, one register starting at 0x001E: the same request that is decoded
        // further down.
        f.w->tx->SendHexCommand(QStringLiteral("01 03 00 1E 00 01"));
        QVERIFY(f.w->tx->noReplyTimer().isActive());
        // Calls the timer's handler directly, so the test need not wait for the timeout.
        f.w->tx->onNoReplyTick();
        // Split into lines so that contains() on the list matches a whole line, including the
        // trailing space of "Sent: ".
        const QStringList lines = f.monitor().split(QStringLiteral("\n"));
        QVERIFY2(lines.contains(QStringLiteral("Sent: ")), qPrintable(f.monitor()));
        QVERIFY2(lines.contains(QStringLiteral("No reply")), qPrintable(f.monitor()));
        QCOMPARE(detect::StartLine(3, 9600), QStringLiteral("Trying: COM-3, baud rate = 9600"));
        QCOMPARE(detect::EndLine(3, 9600, false), QStringLiteral("Tried: COM-3, baud rate = 9600, no reply"));
        QCOMPARE(Tr(detect::kAllDoneLine), QStringLiteral("Detection finished!"));
        QCOMPARE(Tr(kSelectFirstText), QStringLiteral("Choose first\r\n"));
        // The reply carries two data bytes, 00 05, which make the value 5 in the decoded text. If
        // the hex text could not be parsed, the empty array would make the comparison below fail
        // rather than crash.
        const QByteArray reply = FrameFromHexText(QStringLiteral("01 03 02 00 05")).value_or(QByteArray());
        QCOMPARE(
            traffic::DecodeExchange(Request::Read(1, 0x001E, 1), reply, traffic::Words::Window).value_or(QString()),
            QStringLiteral("read station address → 5"));
        QCOMPARE(traffic::ExceptionText(2, traffic::Words::Window),
                 QStringLiteral("exception 02: illegal data address"));
    }

    // The inner block ends the Chinese window before English is installed. The file is compared as
    // bytes, so its CRLF line ends are part of the check.
    void logFileSaysEnglish()
    {
        {
            MainFixture chinese({1}, false);
            QVERIFY(!chinese.w->monitorMenu->fileText().startsWith("KVT-4410 traffic log"));
        }
        InEnglish english;
        MainFixture f({1}, false);
        const QByteArray file = f.w->monitorMenu->fileText();
        QVERIFY2(file.startsWith("KVT-4410 traffic log (English)\r\nThe baud rate 43000 is not supported\r\n"),
                 file.constData());
    }

    void languageMenu_data()
    {
        QTest::addColumn<Language>("current");
        QTest::addColumn<QString>("chinese");
        QTest::addColumn<QString>("english");
        // Only the language not in use carries this suffix, in both languages so that either
        // reader understands it.
        const QString later = QStringLiteral(" (重新启动后生效 / takes effect after restart)");
        QTest::newRow("Chinese") << Language::Chinese << "中文"
                                 << "English" + later;
        QTest::newRow("English") << Language::English << "中文" + later << "English";
    }
    void languageMenu()
    {
        QFETCH(Language, current);
        QFETCH(QString, chinese);
        QFETCH(QString, english);
        InstallLanguage(current);
        MainFixture f({1}, false);
        const QList<QAction *> items = f.w->actions();
        // The order matters here: the language menu is the last action of the window and the About
        // entry comes just before it.
        QCOMPARE(items.last(), f.w->languageMenu->menuAction());
        QCOMPARE(items.at(items.size() - 2), f.w->actionAbout);
        QCOMPARE(items.last()->text(), QStringLiteral("语言 / Language"));
        const QList<QAction *> choices = f.w->languageMenu->actions();
        QCOMPARE(choices.size(), 2);
        QCOMPARE(choices[0]->text(), chinese);
        QCOMPARE(choices[1]->text(), english);
        QCOMPARE(choices[0]->isChecked(), current == Language::Chinese);
        // Index 0 is Chinese and 1 is English, so this is the entry not in use.
        const int other = current == Language::Chinese ? 1 : 0;
        choices[other]->trigger();
        // Triggering the entry stores the short code under the same three keys that the choice
        // test fills for StartLanguage, which is how the choice takes effect at the next start.
        QCOMPARE(f.settings.GetSetting(QStringLiteral("kvt4410"), QStringLiteral("Config"), QStringLiteral("Language"),
                                       QString()),
                 current == Language::Chinese ? QStringLiteral("en") : QStringLiteral("zh"));
        // The texts stay as they are until a restart.
        QCOMPARE(i18n::CurrentLanguage(), current);
    }

    // Qt's own buttons: English with English, Chinese otherwise.
    void qtsOwnTexts()
    {
        InstallLanguage(Language::Chinese);
        // The context and source text are Qt's own. translate() returns the source text when no
        // installed translator has an entry, so "Cancel" in English also shows that the Chinese
        // translation is no longer active.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
        InstallLanguage(Language::English);
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
        QCOMPARE(Tr(kPortNotOpenText), QStringLiteral("The serial port is not open!"));
        InstallLanguage(Language::Chinese);
        // The constant is itself the Chinese text and serves as the key for the English one, so in
        // Chinese it comes back unchanged.
        QCOMPARE(Tr(kPortNotOpenText), kPortNotOpenText);
    }

    // The option before the window opens: --help names it, a value other than en or zh is refused.
    void langOption_data()
    {
        // out and err are searched for as parts of the standard output and error output, not
        // compared whole.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        // clang-format off
        QTest::newRow("--help")          << QStringList{"--help"}                << 0 << "--lang en|zh" << "";
        QTest::newRow("--help, env")     << QStringList{"--help"}                << 0 << "KVT4410_LANG" << "";
        // --version lets the program print and exit; with a valid language alone it would go on to
        // open the window and the wait would run out.
        QTest::newRow("--lang en")       << QStringList{"--lang", "en", "--version"} << 0 << "kvt4410 " << "";
        QTest::newRow("--lang=zh")       << QStringList{"--lang=zh", "--help"}   << 0 << "Usage" << "";
        // The bad value wins over --help: exit code 1 and the message instead of the usage text.
        QTest::newRow("--lang fr")       << QStringList{"--lang", "fr", "--help"} << 1 << "" << "--lang takes en or zh";
        QTest::newRow("--lang=English")  << QStringList{"--lang=English"}        << 1 << "" << "--lang takes en or zh";
        QTest::newRow("no value")        << QStringList{"--lang"}                << 1 << "" << "--lang takes en or zh";
        // clang-format on
    }
    void langOption()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const QString bin = qEnvironmentVariable("KVT4410_BIN_DIR");
        // Without the directory the path would be taken relative to the current one and might
        // start another program or none.
        QVERIFY(!bin.isEmpty());
        QProcess p;
        p.start(QDir(bin).filePath(QStringLiteral("kvt4410")), args);
        // Also false if the program could not be started, so the exit code below belongs to a
        // finished run.
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), exitCode);
        QVERIFY(QString::fromUtf8(p.readAllStandardOutput()).contains(out));
        QVERIFY(QString::fromUtf8(p.readAllStandardError()).contains(err));
    }
};

// Creates the QApplication the widgets need. The moc file is included after it because the class
// with Q_OBJECT is defined in this source file, not in a header.
QTEST_MAIN(TestI18n)
#include "test_i18n.moc"
