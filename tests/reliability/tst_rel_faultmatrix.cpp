// The fault matrix of the counter panel: every driver call that is reported with a message box
// fails once with an error and once with a warning status; the box, its title and its text (the
// literal call text and the driver's text) are checked, and the panel must carry on exactly as
// after a successful call. The calls whose status is ignored or kept in the panel show their
// documented effect instead of a box.
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include "fconfig.h"
#include "qx2150fp_led.h"
#include "reliabilityfixture.h"

using namespace reliability;

namespace {

enum class Phase
{
    Construct, // the panel's construction: writeConfig and the card identity
    Start,     // a click on "Start Counting"
    Configure, // a click on "Configuration ..." (readConfig), then Cancel
    Destroy,   // the panel's destruction
};

// What the dialog holds before a Start phase, to reach the calls that only some settings make.
enum class Setup
{
    Defaults,
    LimitedChannel1, // channel 1 counts a limited number of samples: qx4716_setLimitCnt
    InternalGate,    // "Internal - Started Immediately": the gate length is the width
};

constexpr ViStatus errorStatus = VI_ERROR_TMO;
constexpr ViStatus warningStatus = VI_WARN_NSUP_ATTR_STATE;

void applySetup(qx4716fp_App &panel, Setup setup)
{
    switch (setup) {
    case Setup::Defaults:
        break;
    case Setup::LimitedChannel1:
        panel.m_cfgdlg->mode[0]->setCurrentIndex(1);
        break;
    case Setup::InternalGate:
        panel.m_cfgdlg->gatesource->setCurrentIndex(3);
        panel.m_cfgdlg->width->setValue(0.5);
        break;
    }
}

// Runs one phase with an optional fault installed right before it; returns the driver calls it
// made and records the boxes it showed.
struct PhaseRun
{
    QStringList calls;
    QList<SeenBox> boxes;
    QList<qxsim::JournalEntry> errorQueries;
    bool carriedOn = false; // the phase's own end state was reached
    int unexpectedModals = 0;
};

PhaseRun runPhase(Phase phase, Setup setup, const qxsim::Fault *fault)
{
    PhaseRun run;
    qxsim::reset();
    qxsim::useVirtualClock(true); // nothing happens on the card unless a test moves time
    if (!qxsim::loadSystem(oneCounterCard()))
        return run;
    qx4716_fc descriptor;
    std::unique_ptr<qx4716fp_App> panel;
    // Made after the panel is open: a second answerer would take the connection flow's boxes.
    std::unique_ptr<ModalAnswerer> answerer;

    if (phase == Phase::Construct) {
        qxsim::clearJournal();
        if (fault)
            qxsim::addFault(*fault);
        answerer = std::make_unique<ModalAnswerer>();
        answerAutoFind(*answerer);
        if (fault)
            recordBox(*answerer, &run.boxes);
        panel = std::make_unique<qx4716fp_App>(&descriptor);
        run.carriedOn = panel->m_startButton->isEnabled();
    } else {
        panel = openPanel(descriptor);
        answerer = std::make_unique<ModalAnswerer>();
        applySetup(*panel, setup);
        qxsim::clearJournal();
        if (fault)
            qxsim::addFault(*fault);
        if (fault)
            recordBox(*answerer, &run.boxes);
        switch (phase) {
        case Phase::Start:
            panel->m_startButton->click();
            run.carriedOn = panel->m_timer.isActive() && panel->m_startButton->isChecked();
            break;
        case Phase::Configure: {
            bool dialogShown = false;
            // The box comes first when there is one; the dialog after it.
            auto rejectDialog = [&dialogShown](QWidget *w) {
                if (auto *dialog = qobject_cast<fconfig *>(w)) {
                    dialogShown = true;
                    dialog->reject();
                }
            };
            answerer->then(rejectDialog);
            panel->m_configButton->click();
            run.carriedOn = dialogShown;
            break;
        }
        case Phase::Destroy:
            panel.reset();
            run.carriedOn = true;
            break;
        case Phase::Construct:
            break;
        }
    }
    run.calls = driverCalls();
    for (const qxsim::JournalEntry &e : qxsim::journal()) {
        if (e.function == QLatin1String("qx4716_error_message"))
            run.errorQueries << e;
    }
    run.unexpectedModals = answerer->unexpected();
    if (panel && panel->m_startButton->isChecked())
        panel->m_startButton->click(); // stop again before the panel goes
    panel.reset();
    qxsim::useVirtualClock(false);
    return run;
}

} // namespace

class tst_rel_faultmatrix : public QObject
{
    Q_OBJECT

private slots:
    void reportedCall_data();
    void reportedCall();
    void unreportedCall_data();
    void unreportedCall();
};

void tst_rel_faultmatrix::reportedCall_data()
{
    QTest::addColumn<int>("phase");
    QTest::addColumn<int>("setup");
    QTest::addColumn<QString>("function");
    QTest::addColumn<int>("channel");
    QTest::addColumn<ViStatus>("status");
    QTest::addColumn<QString>("callText");

    auto add = [](const char *name, Phase phase, Setup setup, const char *function, int channel,
                  const char *callText) {
        for (ViStatus status : {errorStatus, warningStatus}) {
            QTest::addRow("%s %s", name, status < 0 ? "error" : "warning")
                << int(phase) << int(setup) << QString::fromLatin1(function) << channel << status
                << QString::fromLatin1(callText);
        }
    };
    const Phase C = Phase::Construct, S = Phase::Start, R = Phase::Configure;
    const Setup D = Setup::Defaults;

    // writeConfig at construction (channel 1 enabled, the others idle).
    add("set LP attribute", C, D, "qx4716_setAcquisitionAttribute", -1,
        "qx4716_setAcquisitionAttribute(d_vi,qx4716_DAQ_ATTR_USE_LP, "
        "m_cfgdlg->lpen->isChecked())");
    add("set pulse counter", C, D, "qx4716_setPCNTconf", 1, "qx4716_setPCNTconf(d_vi, i+1, 1)");
    add("set interval counter", C, D, "qx4716_setTICNTconf", 1,
        "qx4716_setTICNTconf(d_vi, i+1, m_cfgdlg->edges[i]->currentIndex() + 1, "
        "m_cfgdlg->startMode[i]->isChecked()?1:0, m_cfgdlg->triggermode[i]->currentIndex(), "
        "m_cfgdlg->mode[i]->currentIndex())");
    add("idle interval counter", C, D, "qx4716_setTICNTconf", 2,
        "qx4716_setTICNTconf(d_vi, i+1, qx4716_EDGEMODE_NONE, 0, 0, 0)");
    add("configure channel", C, D, "qx4716_configureChannel", 5,
        "qx4716_configureChannel(d_vi, 1+i, m_cfgdlg->coupling[i]->currentIndex(), "
        "m_cfgdlg->termination[i]->currentIndex(), m_cfgdlg->threshold[i]->value())");
    add("set trigger input", C, D, "qx4716_setTrigInSource", 8,
        "qx4716_setTrigInSource(d_vi, i+1, m_cfgdlg->trigger[i]->currentIndex())");
    add("set counter clock", C, D, "qx4716_setCClkSource", -1,
        "qx4716_setCClkSource(d_vi, m_cfgdlg->clksource->currentIndex())");
    add("set front end", C, D, "qx4716_setFEconf", -1,
        "qx4716_setFEconf(d_vi, m_cfgdlg->fpouten->currentIndex(), "
        "m_cfgdlg->mbouten->isChecked())");
    add("set common trigger", C, D, "qx4716_setCOMTrig", -1,
        "qx4716_setCOMTrig(d_vi, m_cfgdlg->trigsource->currentIndex())");
    add("set manual gate", C, D, "qx4716_setIGATE", -1, "qx4716_setIGATE(d_vi, 1, gatemode)");
    add("set time base", C, D, "qx4716_setTimeBase", -1,
        "qx4716_setTimeBase(d_vi, (m_cfgdlg->tbfreq->currentIndex()) + 1)");
    add("read serial number", C, D, "qx4716_readSerialNo", -1,
        "qx4716_readSerialNo(d_vi, &serialNumber, subtype)");

    // The start path, and the writeConfig calls that only some settings make.
    add("set sample limit", S, Setup::LimitedChannel1, "qx4716_setLimitCnt", 1,
        "qx4716_setLimitCnt(d_vi, i+1, m_cfgdlg->samples[i]->value())");
    add("set internal gate", S, Setup::InternalGate, "qx4716_setIGATE", -1,
        "qx4716_setIGATE(d_vi, m_cfgdlg->width->value(), gatemode)");
    add("set FIFO threshold", S, D, "qx4716_setFIFOthreshold", -1,
        "qx4716_setFIFOthreshold(d_vi, "
        "m_cfgdlg->lpen->isChecked()?LP_FIFO_THRESHOLD:FC_FIFO_THRESHOLD)");
    add("install callback", S, D, "qx4716_installAcquisitionCallback", -1,
        "qx4716_installAcquisitionCallback (d_vi, measure_callback, this)");
    add("start acquisition", S, D, "qx4716_startDAQ", -1,
        "qx4716_startDAQ(d_vi, qx4716_CONTINUE_AFTER_ERROR)");

    // readConfig before the dialog is shown.
    add("get LP attribute", R, D, "qx4716_getAcquisitionAttribute", -1,
        "qx4716_getAcquisitionAttribute(d_vi, qx4716_DAQ_ATTR_USE_LP, &lpOn)");
    add("get interval counter", R, D, "qx4716_getTICNTconf", 3,
        "qx4716_getTICNTconf(d_vi, i+1, &Edge_Mode, &Count_Mode, &Start_Mode, &Stop_Mode)");
    add("get sample limit", R, D, "qx4716_getLimitCnt", 4,
        "qx4716_getLimitCnt(d_vi, i+1, &LimitCnt)");
    add("get trigger input", R, D, "qx4716_getTrigInSource", 6,
        "qx4716_getTrigInSource(d_vi, i+1, &Trigger_source)");
    add("get counter clock", R, D, "qx4716_getCClkSource", -1,
        "qx4716_getCClkSource(d_vi, &Counter_Clock_Source)");
    add("get front end", R, D, "qx4716_getFEconf", -1,
        "qx4716_getFEconf(d_vi, &FP_Output_Clock_Source, &FP_Input_Clock_Termination)");
    add("get common trigger", R, D, "qx4716_getCOMTrig", -1,
        "qx4716_getCOMTrig(d_vi, &Source, NULL)");
    add("get gate", R, D, "qx4716_getIGATE", -1,
        "qx4716_getIGATE(d_vi, &Internal_Gate_Length, &Gate_Source)");
    add("get time base", R, D, "qx4716_getTimeBase", -1, "qx4716_getTimeBase(d_vi, &Time_Base)");

    // Statuses the driver has no text for: the brackets stay empty, nothing of an old buffer.
    for (ViStatus unknown : {ViStatus(-12345), ViStatus(12345)}) {
        QTest::addRow("set time base, unknown %s code", unknown < 0 ? "error" : "warning")
            << int(C) << int(D) << QStringLiteral("qx4716_setTimeBase") << -1 << unknown
            << QStringLiteral("qx4716_setTimeBase(d_vi, (m_cfgdlg->tbfreq->currentIndex()) + 1)");
    }

    // The status read of the destructor.
    add("status at destruction", Phase::Destroy, D, "qx4716_getDAQstatus", -1,
        "qx4716_getDAQstatus ( d_vi,&DAQState, NULL, NULL, NULL )");
}

void tst_rel_faultmatrix::reportedCall()
{
    QFETCH(int, phase);
    QFETCH(int, setup);
    QFETCH(QString, function);
    QFETCH(int, channel);
    QFETCH(ViStatus, status);
    QFETCH(QString, callText);

    const PhaseRun baseline = runPhase(Phase(phase), Setup(setup), nullptr);
    QVERIFY(baseline.carriedOn);
    QVERIFY2(baseline.calls.contains(function), qPrintable(baseline.calls.join(QLatin1Char(' '))));
    QVERIFY(baseline.boxes.isEmpty());

    qxsim::Fault fault;
    fault.function = function;
    fault.status = status;
    fault.count = 1;
    fault.channel = channel;
    const QString text = driverText(status);
    const PhaseRun faulty = runPhase(Phase(phase), Setup(setup), &fault);

    QCOMPARE(faulty.boxes.size(), 1);
    const SeenBox &box = faulty.boxes.first();
    if (status < 0) {
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.title, QStringLiteral("Korvane  SFP Error message"));
        QCOMPARE(box.text, callText + QStringLiteral(" failed due to [") + text +
                               QStringLiteral("]\nDo you want to exit?"));
    } else {
        QCOMPARE(box.icon, QMessageBox::Warning);
        QCOMPARE(box.title, QStringLiteral("Korvane  SFP Warning message"));
        QCOMPARE(box.text, QStringLiteral("Warning: [") + text + QStringLiteral("]"));
    }
    // The driver's text is asked for without a session.
    QCOMPARE(faulty.errorQueries.size(), 1);
    QCOMPARE(faulty.errorQueries.first().args.value(0).toUInt(), 0u);
    QCOMPARE(faulty.errorQueries.first().args.value(1).toInt(), status);
    if (function == QLatin1String("qx4716_startDAQ") && status < 0) {
        // A start that failed leaves the card idle: after No the panel reads the card's state
        // once more and stays idle instead of counting over an idle card.
        QCOMPARE(faulty.calls, baseline.calls + QStringList{QStringLiteral("qx4716_getDAQstatus")});
        QVERIFY(!faulty.carriedOn);
    } else {
        // After No (or OK) the program goes on exactly as after a successful call.
        QCOMPARE(faulty.calls, baseline.calls);
        QVERIFY(faulty.carriedOn);
    }
    QCOMPARE(faulty.unexpectedModals, 0);
}

namespace {

// Where an unreported call is made.
enum class Trigger
{
    Construct,      // the LP attribute query and the revision query of the card identity
    Start,          // the reset before a start
    Stop,           // a click on "Stop Counting"
    PulseTrigger,   // a click on "Pulse Trigger"
    Tick,           // the refresh ticks of a run, with data waiting in the card
    DestroyRunning, // the destructor while the card is counting
};

// The effect the row expects instead of a box.
enum class Effect
{
    Runs,          // the run starts or goes on: timer active, button checked
    Stops,         // the run ends: button unchecked, "Idle", timer stopped
    NoLpCalls,     // block-read mode is off: the LP attribute is never written
    Halts,         // the refresh stops and the status line shows `statusText`
    LightsPcntLed, // channel 1's "Pulse Counter Error" LED lights, and the run goes on
    ClosesAnyway,  // the destructor still resets the card and closes the session
};

} // namespace

void tst_rel_faultmatrix::unreportedCall_data()
{
    QTest::addColumn<QString>("function");
    QTest::addColumn<ViStatus>("status");
    QTest::addColumn<int>("trigger");
    QTest::addColumn<int>("effect");
    QTest::addColumn<QString>("statusText");

    auto add = [](const char *name, const char *function, ViStatus status, Trigger trigger,
                  Effect effect, const QString &statusText = QString()) {
        QTest::newRow(name) << QString::fromLatin1(function) << status << int(trigger)
                            << int(effect) << statusText;
    };
    const QString timeout = driverText(errorStatus);
    add("LP query fails: no block read", "qx4716_getAcquisitionAttribute", errorStatus,
        Trigger::Construct, Effect::NoLpCalls);
    add("LP query warns: no block read", "qx4716_getAcquisitionAttribute", warningStatus,
        Trigger::Construct, Effect::NoLpCalls);
    add("revision query fails: panel opens", "qx4716_revision_query", errorStatus,
        Trigger::Construct, Effect::Stops);
    add("reset fails: run starts", "qx4716_resetDAQ", errorStatus, Trigger::Start, Effect::Runs);
    add("stop fails: run ends", "qx4716_stopDAQ", errorStatus, Trigger::Stop, Effect::Stops);
    add("reset fails at stop: run ends", "qx4716_resetDAQ", errorStatus, Trigger::Stop,
        Effect::Stops);
    add("trigger fails: run goes on", "qx4716_softTrigger", errorStatus, Trigger::PulseTrigger,
        Effect::Runs);
    add("status read fails: halted with text", "qx4716_getDAQstatus", errorStatus, Trigger::Tick,
        Effect::Halts, timeout);
    add("status read warns harmlessly: run goes on", "qx4716_getDAQstatus", qx4716_WARN_DAQ_STATUS,
        Trigger::Tick, Effect::Runs);
    add("status read warns: halted with text", "qx4716_getDAQstatus", warningStatus, Trigger::Tick,
        Effect::Halts, driverText(warningStatus));
    add("status read with unknown error: halted with 0x form", "qx4716_getDAQstatus",
        ViStatus(-12345), Trigger::Tick, Effect::Halts, QStringLiteral("0xffffffffffffcfc7"));
    add("status read with unknown warning: halted with 0x form", "qx4716_getDAQstatus",
        ViStatus(12345), Trigger::Tick, Effect::Halts, QStringLiteral("0x3039"));
    add("data read fails: halted with text", "qx4716_readTIdata", errorStatus, Trigger::Tick,
        Effect::Halts, timeout);
    add("pulse counter error: LED lit", "qx4716_readPCNT", qx4716_WARN_PCNT_ERROR, Trigger::Tick,
        Effect::LightsPcntLed);
    add("pulse counter read fails: ignored", "qx4716_readPCNT", errorStatus, Trigger::Tick,
        Effect::Runs);
    add("abort fails at destruction: closed anyway", "qx4716_abortDAQ", errorStatus,
        Trigger::DestroyRunning, Effect::ClosesAnyway);
    add("reset fails at destruction: closed anyway", "qx4716_resetDAQ", errorStatus,
        Trigger::DestroyRunning, Effect::ClosesAnyway);
    add("close fails at destruction: ignored", "qx4716_close", errorStatus, Trigger::DestroyRunning,
        Effect::ClosesAnyway);
}

void tst_rel_faultmatrix::unreportedCall()
{
    QFETCH(QString, function);
    QFETCH(ViStatus, status);
    QFETCH(int, trigger);
    QFETCH(int, effect);
    QFETCH(QString, statusText);

    qxsim::reset();
    qxsim::useVirtualClock(true);
    QVERIFY(qxsim::loadSystem(oneCounterCard()));
    qxsim::Fault fault;
    fault.function = function;
    fault.status = status;
    if (function == QLatin1String("qx4716_readPCNT"))
        fault.channel = 1;
    // A warning comes with valid out-values; an error leaves them as they were.
    fault.out = status > 0 ? qxsim::OutValues::Written : qxsim::OutValues::Untouched;

    qx4716_fc descriptor;
    QList<SeenBox> boxes;
    if (Trigger(trigger) == Trigger::Construct)
        qxsim::addFault(fault);
    std::unique_ptr<qx4716fp_App> panel = openPanel(descriptor, &boxes);
    ModalAnswerer answerer; // any box from here on is unexpected
    // Also on an early return: the panel's destructor must not meet the fault.
    const struct ClearFaults
    {
        ~ClearFaults() { qxsim::clearFaults(); }
    } clearFaults;
    const ViSession vi = qxsim::lastDriverSession();

    switch (Trigger(trigger)) {
    case Trigger::Construct:
        break;
    case Trigger::Start:
        qxsim::addFault(fault);
        panel->m_startButton->click();
        QCOMPARE(journalCount(QStringLiteral("qx4716_startDAQ")), 1);
        break;
    case Trigger::Stop:
        panel->m_startButton->click();
        qxsim::addFault(fault);
        panel->m_startButton->click();
        break;
    case Trigger::PulseTrigger:
        panel->m_startButton->click();
        qxsim::addFault(fault);
        panel->m_trigButton->click();
        QCOMPARE(journalCount(QStringLiteral("qx4716_softTrigger")), 1);
        break;
    case Trigger::Tick: {
        panel->m_startButton->click();
        // Counting, with data waiting at every read.
        qxsim::scriptStatus(vi, {{qx4716_DAQSTATE_COUNTING, 0, 0, 10, 0}});
        qxsim::queueIntervals(vi, 1, {0.001, 0.002});
        qxsim::clearJournal();
        qxsim::addFault(fault);
        // Wait for a few refresh ticks of the run.
        QTRY_VERIFY(journalCount(QStringLiteral("qx4716_readPCNT")) >= 24 ||
                    !panel->m_timer.isActive());
        break;
    }
    case Trigger::DestroyRunning:
        panel->m_startButton->click();
        qxsim::setStatus(vi, {qx4716_DAQSTATE_COUNTING, 0, 0, 0, 0});
        qxsim::clearJournal();
        qxsim::addFault(fault);
        panel.reset();
        break;
    }

    QVERIFY2(boxes.isEmpty(), boxes.isEmpty() ? "" : qPrintable(boxes.first().text));
    QCOMPARE(answerer.unexpected(), 0);
    const QStringList calls = driverCalls();
    switch (Effect(effect)) {
    case Effect::Runs:
        QVERIFY(panel->m_timer.isActive());
        QVERIFY(panel->m_startButton->isChecked());
        break;
    case Effect::Stops:
        QVERIFY(!panel->m_timer.isActive());
        QVERIFY(!panel->m_startButton->isChecked());
        QCOMPARE(panel->m_status->text(), QStringLiteral("Idle"));
        break;
    case Effect::NoLpCalls:
        QVERIFY(!panel->m_lpAvailable);
        QVERIFY(!calls.contains(QStringLiteral("qx4716_setAcquisitionAttribute")));
        panel->m_startButton->click();
        QVERIFY(!driverCalls().contains(QStringLiteral("qx4716_setAcquisitionAttribute")));
        break;
    case Effect::Halts:
        QVERIFY(!panel->m_timer.isActive());
        QVERIFY(panel->m_startButton->isChecked());
        QCOMPARE(panel->m_status->text(), statusText);
        break;
    case Effect::LightsPcntLed:
        QVERIFY(panel->m_timer.isActive());
        QCOMPARE(panel->m_pcntLed[0]->value() != 0, true);
        break;
    case Effect::ClosesAnyway: {
        const qsizetype failed = calls.lastIndexOf(function);
        QVERIFY(failed >= 0);
        QVERIFY(calls.indexOf(QStringLiteral("qx4716_resetDAQ"), failed) >= 0 ||
                function == QLatin1String("qx4716_close"));
        QCOMPARE(calls.last(), QStringLiteral("qx4716_close"));
        if (function == QLatin1String("qx4716_close")) {
            qxsim::clearFaults();
            qx4716_close(vi); // the failed close left the simulated session open
        }
        break;
    }
    }
    qxsim::clearFaults();
    if (panel && panel->m_startButton->isChecked())
        panel->m_startButton->click();
    panel.reset();
    qxsim::useVirtualClock(false);
}

QTEST_MAIN(tst_rel_faultmatrix)
#include "tst_rel_faultmatrix.moc"
