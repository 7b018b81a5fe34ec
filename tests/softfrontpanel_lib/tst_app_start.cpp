// The start buttons of the common window: the states Ready, Single running, Continuous running
// and Stopping, the signals each transition emits, and userBreak() / enableStart().
#include <QPushButton>
#include <QtTest>

#include "qx2150fp_app.h"

// Drives a real window through button clicks and slot calls and compares what comes out: signals,
// button states and help texts. The subclass only makes the two buttons public so that tests can
// click and read them. Each data row holds a comma-separated list of actions. transitions() plays
// it on a new window, records the signals in the order they arrive, then lets stateOf() reduce
// both buttons to one state name. A separate test looks at the buttons while userBreak() is still
// running, which a check after the call could not do.
class StartWindow : public qx2150fp_app
{
public:
    using qx2150fp_app::startContButton;
    using qx2150fp_app::startSingleButton;
};

namespace {

// The idle help text of the single button has two spellings. This one holds until a single run has
// been ended, singleAfterStop from then on, so the expected text depends on the window's history
// and not just on its state.
const QString singleAtConstruction = QStringLiteral("Starts the single-shot data acquisition");
const QString singleAfterStop = QStringLiteral("Starts the Single-Shot Data Acquisition");
const QString singleRunning = QStringLiteral("Breaks the Single-Shot Data Acquisition");
const QString contStart =
    QStringLiteral("<html>Starts the repetitive data acquisition (or continuous data acquisition, "
                   "when file storage option is turned on)</html>");
const QString contRunning = QStringLiteral("Stops the Data Acquisition process");

QImage iconImage(const QPushButton *button)
{
    // An icon pixmap larger than 12 by 12 is scaled down here, while image() never scales. The
    // window's pixmaps must therefore be no larger than that, or the sizes differ and no icon
    // matches.
    return button->icon().pixmap(12, 12).toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage image(const QPixmap &pixmap)
{
    // QImage counts images of different formats as unequal even when they look the same, so both
    // helpers convert to the same format before stateOf() compares them.
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

// The state the two buttons are in, by the table of the window's start logic; "?" when the
// combination is none of the four.
QString stateOf(const StartWindow &w)
{
    const QPushButton *s = w.startSingleButton;
    const QPushButton *c = w.startContButton;
    const bool singleStartIcon = iconImage(s) == image(qx2150fp_app::startSinglePixmap());
    const bool singleStopIcon = iconImage(s) == image(qx2150fp_app::stopPixmap());
    const bool contStartIcon = iconImage(c) == image(qx2150fp_app::startContPixmap());
    const bool contStopIcon = iconImage(c) == image(qx2150fp_app::stopPixmap());
    // The four conditions exclude each other through the enabled and checked flags alone, so their
    // order does not matter. The icons are an extra demand on top.
    if (s->isEnabled() && !s->isChecked() && singleStartIcon && c->isEnabled() && !c->isChecked() &&
        contStartIcon)
        return QStringLiteral("Ready");
    // The icon of the disabled continuous button is not looked at here, just as the single
    // button's icon is left out of the next condition.
    if (s->isEnabled() && s->isChecked() && singleStopIcon && !c->isEnabled() && !c->isChecked())
        return QStringLiteral("Single running");
    if (!s->isEnabled() && !s->isChecked() && c->isEnabled() && c->isChecked() && contStopIcon)
        return QStringLiteral("Continuous running");
    if (!s->isEnabled() && !s->isChecked() && !c->isEnabled() && !c->isChecked())
        return QStringLiteral("Stopping");
    // Both buttons enabled with the single button checked ends up here, for example. The row then
    // fails with "?" printed beside the expected state name.
    return QStringLiteral("?");
}

} // namespace

class tst_app_start : public QObject
{
    Q_OBJECT

private slots:
    void transitions_data();
    void transitions();
    void userBreakWhileContinuousEmitsOneStopCont();
};

void tst_app_start::transitions_data()
{
    QTest::addColumn<QString>("actions"); // clicks on "single"/"cont", or the slots called
    // The whole list is compared, so a missing, repeated or swapped signal fails the row.
    QTest::addColumn<QStringList>("signalsEmitted");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("singleHelp");
    QTest::addColumn<QString>("contHelp");

    using L = QStringList;
    QTest::newRow("construction: Ready, nothing emitted")
        << "" << L{} << "Ready" << singleAtConstruction << contStart;
    QTest::newRow("single checked: Single running")
        << "single" << L{"startSingle"} << "Single running" << singleRunning << contStart;
    // The second click unchecks the button and leaves both disabled. Only enableStart() or
    // userBreak() lead from there back to Ready.
    QTest::newRow("single unchecked: Stopping")
        << "single,single" << L{"startSingle", "breakSingle"} << "Stopping" << singleAfterStop
        << contStart;
    QTest::newRow("Stopping, enableStart: Ready, capitalised text stays")
        << "single,single,enableStart" << L{"startSingle", "breakSingle"} << "Ready"
        << singleAfterStop << contStart;
    // The break was already signalled by the second click, so userBreak() only enables the buttons
    // here and must not emit breakSingle again.
    QTest::newRow("Stopping, userBreak: Ready without a signal")
        << "single,single,userBreak" << L{"startSingle", "breakSingle"} << "Ready"
        << singleAfterStop << contStart;
    QTest::newRow("Single running, userBreak: breakSingle, Ready")
        << "single,userBreak" << L{"startSingle", "breakSingle"} << "Ready" << singleAfterStop
        << contStart;
    QTest::newRow("continuous checked: Continuous running")
        << "cont" << L{"startCont"} << "Continuous running" << singleAtConstruction << contRunning;
    QTest::newRow("continuous unchecked: Stopping")
        << "cont,cont" << L{"startCont", "stopCont"} << "Stopping" << singleAtConstruction
        << contStart;
    QTest::newRow("Continuous running, userBreak: one stopCont, Ready")
        << "cont,userBreak" << L{"startCont", "stopCont"} << "Ready" << singleAtConstruction
        << contStart;
    QTest::newRow("continuous Stopping, enableStart: Ready")
        << "cont,cont,enableStart" << L{"startCont", "stopCont"} << "Ready" << singleAtConstruction
        << contStart;
    QTest::newRow("single is disabled while continuous runs")
        << "cont,single" << L{"startCont"} << "Continuous running" << singleAtConstruction
        << contRunning;
    QTest::newRow("continuous is disabled while single runs")
        << "single,cont" << L{"startSingle"} << "Single running" << singleRunning << contStart;
    // click() on a disabled button has no effect. The first two clicks give startCont and
    // stopCont, and the last two add nothing.
    QTest::newRow("clicks in Stopping do nothing")
        << "cont,cont,cont,single" << L{"startCont", "stopCont"} << "Stopping"
        << singleAtConstruction << contStart;
    QTest::newRow("userBreak in Ready emits nothing")
        << "userBreak" << L{} << "Ready" << singleAtConstruction << contStart;
    QTest::newRow("a second run after enableStart")
        << "single,single,enableStart,cont" << L{"startSingle", "breakSingle", "startCont"}
        << "Continuous running" << singleAfterStop << contRunning;
}

void tst_app_start::transitions()
{
    QFETCH(QString, actions);
    StartWindow window;
    QStringList emitted;
    connect(&window, &qx2150fp_app::startSingle, [&] { emitted << QStringLiteral("startSingle"); });
    connect(&window, &qx2150fp_app::breakSingle, [&] { emitted << QStringLiteral("breakSingle"); });
    connect(&window, &qx2150fp_app::startCont, [&] { emitted << QStringLiteral("startCont"); });
    connect(&window, &qx2150fp_app::stopCont, [&] { emitted << QStringLiteral("stopCont"); });
    // These signals have nothing to do with starting. They are logged under a word that no row
    // expects, so a stray one fails the row.
    connect(&window, &qx2150fp_app::autoscaleToggled, [&] { emitted << QStringLiteral("other"); });
    connect(&window, &qx2150fp_app::identToggled, [&] { emitted << QStringLiteral("other"); });
    connect(&window, &qx2150fp_app::resetPressed, [&] { emitted << QStringLiteral("other"); });

    // Skipping empty parts lets the construction row run no action at all. Otherwise the split
    // would yield one empty action and end in QFAIL.
    for (const QString &action : actions.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (action == QLatin1String("single"))
            window.startSingleButton->click();
        else if (action == QLatin1String("cont"))
            window.startContButton->click();
        else if (action == QLatin1String("userBreak"))
            window.userBreak();
        else if (action == QLatin1String("enableStart"))
            window.enableStart();
        else
            QFAIL("unknown action");
    }

    QTEST(emitted, "signalsEmitted");
    QTEST(stateOf(window), "state");
    QTEST(window.startSingleButton->whatsThis(), "singleHelp");
    QTEST(window.startContButton->whatsThis(), "contHelp");
    // Tool tip and help text must change together, so they are compared after every action
    // sequence, whatever the state.
    QCOMPARE(window.startSingleButton->toolTip(), window.startSingleButton->whatsThis());
    QCOMPARE(window.startContButton->toolTip(), window.startContButton->whatsThis());
}

// userBreak() toggles the running button itself: the slot runs at once, inside userBreak().
void tst_app_start::userBreakWhileContinuousEmitsOneStopCont()
{
    StartWindow window;
    QSignalSpy stop(&window, &qx2150fp_app::stopCont);
    QSignalSpy brk(&window, &qx2150fp_app::breakSingle);
    window.startContButton->click();
    // Starts as true so that the check below also fails when the signal never arrives.
    bool enabledWhenStopped = true;
    connect(&window, &qx2150fp_app::stopCont,
            [&] { enabledWhenStopped = window.startContButton->isEnabled(); });
    window.userBreak();
    QCOMPARE(stop.size(), 1);
    QCOMPARE(brk.size(), 0);
    // The slot disabled both buttons before the signal; userBreak() enabled them afterwards.
    QVERIFY(!enabledWhenStopped);
    QVERIFY(window.startSingleButton->isEnabled());
    QVERIFY(window.startContButton->isEnabled());
}

// With Qt Widgets linked, this creates the QApplication that the buttons need. The moc output is
// included because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(tst_app_start)
#include "tst_app_start.moc"
