// Settings between the configuration dialog and the card: the exact driver calls of writing and
// reading (through the simulator's journal and card state), the value mappings, failing calls,
// and the panel adapted to the measurement mode after the dialog closes.
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>

#include "fconfig.h"
#include "panelfixture.h"

using namespace panelfixture;

namespace {

// Drives a panel and its configuration dialog against a simulated card. Before each slot, init()
// loads a new system, opens the panel and empties the journal, so a slot sees the calls it causes
// itself. Writing tests set dialog controls, call writeConfig() and compare the journal; reading
// tests prepare the card or inject faults, call readConfig() and compare the controls. Tests of
// the whole dialog go through runConfig(), which must queue its answers before config() blocks in
// the modal dialog. `boxes` collects the message boxes met on the way.
const ViStatus driverError = ViStatus(0xBFFC0010);

// Builds the pair of calls that ends each channel's block when writing. With the defaults, channel
// 1 gives qx4716_configureChannel(1, 1, 1, 0) and qx4716_setTrigInSource(1, 0). The threshold is a
// string because it must match the journal's number format, such as -2.5 or 4.99.
QStringList frontEndAndTrigger(int ch, int coupling = 1, int termination = 1,
                               const QString &threshold = "0", int trigger = 0)
{
    return {QString("qx4716_configureChannel(%1, %2, %3, %4)")
                .arg(ch)
                .arg(coupling)
                .arg(termination)
                .arg(threshold),
            QString("qx4716_setTrigInSource(%1, %2)").arg(ch).arg(trigger)};
}

} // namespace

class TestConfigTransfer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void writePulseCountAllChannels();
    void writeTimeIntervalChannel1Only();
    void writeGateMapping_data();
    void writeGateMapping();
    void readMapsCardValues_data();
    void readMapsCardValues();
    void gateMappingBothWays_data();
    void gateMappingBothWays();
    void unlistedGateSourceReadsAsManual();
    void readEnablingRules();
    void roundTripThroughCard();
    void failingReadReportedAndContinued();
    void failingWriteReportedAndContinued();
    void failedReadKeepsControls();
    void valueOutsideListIsSentBackRaw();
    void dialogShowsCardAndOkWrites();
    void pulseCountingAdaptsPanel_data();
    void pulseCountingAdaptsPanel();
    void cancelAfterModeChangeStillAdapts();
    void backToTimeIntervalRestoresPanel();
    void demoConfigMakesNoDriverCall();

private:
    // Runs config(), letting `edit` change the dialog as a user would before `accept` decides
    // between OK and Cancel.
    void runConfig(const std::function<void(fconfig *)> &edit, bool accept, int errorBoxes = 0);

    // Declared before the panel, so it is destroyed after the panel that was opened with it.
    qx4716_fc descriptor;
    std::unique_ptr<qx4716fp_App> panel;
    // Borrowed from the panel and dangling once the panel is reset; a slot that opens another
    // panel must fetch it again.
    fconfig *dlg = nullptr;
    ViSession vi = 0;
    // Grows over a whole slot: a second run adds to the first unless the slot clears it in
    // between.
    QList<SeenBox> boxes;
};

void TestConfigTransfer::initTestCase()
{
    // Installed once for all slots. A request to end the process then shows up as a test failure
    // instead of ending the run in the middle.
    qx2150fp_setEndProcessHandler([] { QFAIL("the process was asked to end"); });
}

void TestConfigTransfer::init()
{
    qxsim::reset();
    QString error;
    // The card has to exist before the panel is opened, since opening creates the session kept in
    // `vi`.
    QVERIFY2(qxsim::loadSystem(oneCardSystem(), &error), qPrintable(error));
    panel = openPanel(descriptor, Mode::Card);
    // In demo mode the panel makes no driver calls, so every journal comparison below would be
    // meaningless.
    QVERIFY(!panel->demoMode);
    dlg = panel->m_cfgdlg;
    vi = panel->d_vi;
    boxes.clear();
    // Comes last because opening the panel makes driver calls of its own, which must not appear in
    // the expected lists.
    qxsim::clearJournal();
}

void TestConfigTransfer::cleanup()
{
    panel.reset();
    // Qt Test calls cleanup() after a failed slot too, so a fault that was never used up cannot
    // reach the next one.
    qxsim::clearFaults();
}

void TestConfigTransfer::runConfig(const std::function<void(fconfig *)> &edit, bool accept,
                                   int errorBoxes)
{
    ModalAnswerer answerer;
    // Queued before config() is called, since that call does not return until the dialog is
    // closed. `edit` is captured by copy; what it captured by reference stays valid because
    // config() finishes before the caller goes on.
    answerer.then([=](QWidget *w) {
        auto *shown = qobject_cast<fconfig *>(w);
        // A failure here leaves the lambda and not runConfig().
        QVERIFY(shown);
        edit(shown);
        QTest::mouseClick(accept ? shown->okButton : shown->cancelButton, Qt::LeftButton);
    });
    // Boxes are answered in the order queued, after the dialog. No declines the offer to exit, so
    // the transfer goes on.
    for (int i = 0; i < errorBoxes; ++i)
        recordBox(answerer, &boxes, QMessageBox::No);
    panel->config();
    QCOMPARE(answerer.unexpected(), 0);
    // Nothing pending means that the dialog and each announced box really appeared; nothing
    // unexpected means that there were no more than those.
    QCOMPARE(answerer.pending(), 0);
}

// Changes a different setting on several channels, so that a mixed-up index or argument shows in
// the journal. Arrays count from 0 and the driver from 1: samples[2] is the limit of channel 3.
void TestConfigTransfer::writePulseCountAllChannels()
{
    dlg->pcnt->setChecked(true);
    // Enabling channel 2 makes no difference to the calls in this mode.
    dlg->chenable[1]->setChecked(true);
    dlg->mode[2]->setCurrentIndex(1);
    dlg->samples[2]->setValue(17);
    // An edge selection has no effect while pulses are counted: channel 4 still gets
    // qx4716_setTICNTconf(4, 0, 0, 0, 0).
    dlg->edges[3]->setCurrentIndex(2);
    dlg->coupling[4]->setCurrentIndex(0);
    dlg->termination[4]->setCurrentIndex(0);
    dlg->threshold[4]->setValue(-2.5);
    dlg->trigger[6]->setCurrentIndex(2);
    dlg->clksource->setCurrentIndex(2);
    dlg->fpouten->setCurrentIndex(1);
    dlg->mbouten->setChecked(true);
    dlg->trigsource->setCurrentIndex(3);
    dlg->gatesource->setCurrentIndex(4);
    dlg->width->setValue(2.5);
    dlg->tbfreq->setCurrentIndex(5);
    dlg->lpen->setChecked(false);

    panel->writeConfig();

    // Every channel, enabled or not: pulse counter on, the limit when limited, the interval
    // counter idle; then its front end and trigger source before the next channel.
    QStringList expected{"qx4716_setAcquisitionAttribute(3, 0)"};
    for (int ch = 1; ch <= 8; ++ch) {
        expected << QString("qx4716_setPCNTconf(%1, 1)").arg(ch);
        // Channel 3 is the one with mode index 1, so it alone gets a limit call, placed between
        // its two counter calls.
        if (ch == 3)
            expected << "qx4716_setLimitCnt(3, 17)";
        expected << QString("qx4716_setTICNTconf(%1, 0, 0, 0, 0)").arg(ch);
        if (ch == 5)
            expected << frontEndAndTrigger(5, 0, 0, "-2.5");
        else
            expected << frontEndAndTrigger(ch, 1, 1, "0", ch == 7 ? 2 : 0);
    }
    // Settings of the whole card follow once, after the last channel. The clock source, front
    // panel output and trigger source go out as their list index, while gate index 4 becomes mode
    // 12 and time base index 5 becomes 6.
    expected << "qx4716_setCClkSource(2)"
             << "qx4716_setFEconf(1, 1)"
             << "qx4716_setCOMTrig(3)"
             << "qx4716_setIGATE(2.5, 12)"
             << "qx4716_setTimeBase(6)";
    QCOMPARE(qxsim::journalTexts("qx4716_"), expected);
}

// Relies on the dialog starting with time intervals selected and channel 1 as the only enabled
// channel.
void TestConfigTransfer::writeTimeIntervalChannel1Only()
{
    // The edge selection is written as index + 1, because 0 tells the driver that the interval
    // counter idles: index 3 goes out as 4.
    dlg->edges[0]->setCurrentIndex(3);
    dlg->startMode[0]->setChecked(false);
    dlg->triggermode[0]->setCurrentIndex(2);
    dlg->mode[0]->setCurrentIndex(1);
    dlg->samples[0]->setValue(200);
    // Settings of disabled channels are not written, the limit of channel 4 included.
    dlg->mode[3]->setCurrentIndex(1);
    dlg->samples[3]->setValue(9);
    dlg->edges[3]->setCurrentIndex(1);
    // The front end is the exception: it is written for disabled channels as well, so 4.99 must
    // appear for channel 2.
    dlg->threshold[1]->setValue(4.99);
    dlg->gatesource->setCurrentIndex(0);
    dlg->width->setValue(7.0);

    panel->writeConfig();

    // The arguments after the channel are edge 4 (index 3 + 1), start mode 0 (unchecked), trigger
    // mode 2 and limit mode 1. In this mode the limit follows the interval counter's
    // configuration, whereas in pulse counting it comes before it.
    QStringList expected{"qx4716_setAcquisitionAttribute(3, 1)", "qx4716_setPCNTconf(1, 1)",
                         "qx4716_setTICNTconf(1, 4, 0, 2, 1)", "qx4716_setLimitCnt(1, 200)"};
    expected << frontEndAndTrigger(1);
    // A disabled channel gets no pulse counter or limit call, just the idle interval counter and
    // its front end.
    for (int ch = 2; ch <= 8; ++ch) {
        expected << QString("qx4716_setTICNTconf(%1, 0, 0, 0, 0)").arg(ch);
        expected << frontEndAndTrigger(ch, 1, 1, ch == 2 ? "4.99" : "0");
    }
    // The manual gate writes the length 1 whatever the width shows.
    expected << "qx4716_setCClkSource(0)"
             << "qx4716_setFEconf(0, 0)"
             << "qx4716_setCOMTrig(0)"
             << "qx4716_setIGATE(1, 0)"
             << "qx4716_setTimeBase(1)";
    QCOMPARE(qxsim::journalTexts("qx4716_"), expected);
}

void TestConfigTransfer::writeGateMapping_data()
{
    // The index is the position in the dialog's gate list; the call carries the length first and
    // the driver's gate mode second. These modes have gaps (0, 2, 3, 4, 12, 13), so no offset
    // could replace the mapping.
    QTest::addColumn<int>("gateIndex");
    QTest::addColumn<QString>("call");
    QTest::newRow("manual: length 1") << 0 << "qx4716_setIGATE(1, 0)";
    QTest::newRow("external high") << 1 << "qx4716_setIGATE(1, 2)";
    QTest::newRow("external low") << 2 << "qx4716_setIGATE(1, 3)";
    QTest::newRow("internal immediate: the width") << 3 << "qx4716_setIGATE(0.25, 4)";
    QTest::newRow("internal high start") << 4 << "qx4716_setIGATE(0.25, 12)";
    QTest::newRow("internal low start") << 5 << "qx4716_setIGATE(0.25, 13)";
}

void TestConfigTransfer::writeGateMapping()
{
    QFETCH(int, gateIndex);
    QFETCH(QString, call);
    dlg->gatesource->setCurrentIndex(gateIndex);
    // The same width for each row: the manual and external gates must ignore it and write 1, the
    // internal ones must pass 0.25 on.
    dlg->width->setValue(0.25);
    panel->writeConfig();
    const QStringList gateCalls = qxsim::journalTexts("qx4716_setIGATE");
    // Comparing the whole list also proves that the gate is written exactly once.
    QCOMPARE(gateCalls, QStringList{call});
}

void TestConfigTransfer::readMapsCardValues_data()
{
    // Each row gives the card's value next to the dialog's index. Time bases differ by one, 6 on
    // the card being index 5, and the width is enabled for the internal gate modes 4, 12 and 13.
    QTest::addColumn<int>("gateMode");
    QTest::addColumn<int>("gateIndex");
    QTest::addColumn<bool>("widthEnabled");
    QTest::addColumn<int>("timeBase");
    QTest::addColumn<int>("tbIndex");
    QTest::newRow("Gate_Source 0 and Time_Base 1: manual, width disabled, 100MHz")
        << 0 << 0 << false << 1 << 0;
    QTest::newRow("Gate_Source 12: internal high start, width enabled")
        << 12 << 4 << true << 6 << 5;
    QTest::newRow("Gate_Source 2: external high") << 2 << 1 << false << 3 << 2;
    QTest::newRow("Gate_Source 4: internal immediate") << 4 << 3 << true << 4 << 3;
    QTest::newRow("Gate_Source 13: internal low start") << 13 << 5 << true << 2 << 1;
}

void TestConfigTransfer::readMapsCardValues()
{
    QFETCH(int, gateMode);
    QFETCH(int, gateIndex);
    QFETCH(bool, widthEnabled);
    QFETCH(int, timeBase);
    QFETCH(int, tbIndex);
    // The card is set up through the driver directly, so a mistake in writeConfig() cannot hide
    // one in readConfig().
    QCOMPARE(qx4716_setIGATE(vi, 2.5, ViInt16(gateMode)), VI_SUCCESS);
    QCOMPARE(qx4716_setTimeBase(vi, ViInt16(timeBase)), VI_SUCCESS);
    // Channel 2's interval counter idles (Edge_Mode 0): its edge selection stays.
    QCOMPARE(qx4716_setTICNTconf(vi, 2, qx4716_EDGEMODE_NONE, 1, 0, 0), VI_SUCCESS);
    // The counterpart to channel 2: edge mode 2 is in use, so channel 3 must show index 1.
    QCOMPARE(qx4716_setTICNTconf(vi, 3, 2, 1, 0, 0), VI_SUCCESS);
    dlg->edges[1]->setCurrentIndex(2);
    // The controls start from something other than the expected result, so a read that changes
    // nothing fails. A row expecting gate index 0 starts at 3, the others at 0; time base index 5
    // starts at 0, the others at 5.
    dlg->gatesource->setCurrentIndex(gateIndex == 0 ? 3 : 0);
    dlg->width->setEnabled(!widthEnabled);
    dlg->tbfreq->setCurrentIndex(tbIndex == 5 ? 0 : 5);

    panel->readConfig();

    QCOMPARE(dlg->gatesource->currentIndex(), gateIndex);
    QCOMPARE(dlg->width->isEnabled(), widthEnabled);
    // The length is taken over from the card even when the gate mode leaves the width disabled.
    QCOMPARE(dlg->width->value(), 2.5);
    QCOMPARE(dlg->tbfreq->currentIndex(), tbIndex);
    QCOMPARE(dlg->edges[1]->currentIndex(), 2);
    QCOMPARE(dlg->edges[2]->currentIndex(), 1);
}

void TestConfigTransfer::gateMappingBothWays_data()
{
    QTest::addColumn<int>("gateSource");
    QTest::addColumn<int>("gateIndex");
    // False for modes without a list entry. They can be checked in the reading direction alone: 5
    // reads as index 0, but index 0 writes 0 and not 5.
    QTest::addColumn<bool>("written");
    QTest::newRow("0 manual") << 0 << 0 << true;
    QTest::newRow("2 external high") << 2 << 1 << true;
    QTest::newRow("3 external low") << 3 << 2 << true;
    QTest::newRow("4 internal immediate") << 4 << 3 << true;
    QTest::newRow("12 internal high start") << 12 << 4 << true;
    QTest::newRow("13 internal low start") << 13 << 5 << true;
    QTest::newRow("5 is not listed: manual") << 5 << 0 << false;
    QTest::newRow("1 is not listed: manual") << 1 << 0 << false;
    QTest::newRow("-1 is not listed: manual") << -1 << 0 << false;
    QTest::newRow("14 is not listed: manual") << 14 << 0 << false;
}

void TestConfigTransfer::gateMappingBothWays()
{
    QFETCH(int, gateSource);
    QFETCH(int, gateIndex);
    QFETCH(bool, written);
    QCOMPARE(qx4716fp_App::gateIndexFor(ViInt16(gateSource)), gateIndex);
    if (written)
        QCOMPARE(int(qx4716fp_App::gateModeFor(gateIndex)), gateSource);
    // The list has the indexes 0 to 5, so 6 is the first one past the end, and -1 is what a combo
    // box gives without a selection. Both must fall back to manual, mode 0.
    QCOMPARE(int(qx4716fp_App::gateModeFor(6)), 0);
    QCOMPARE(int(qx4716fp_App::gateModeFor(-1)), 0);
}

void TestConfigTransfer::unlistedGateSourceReadsAsManual()
{
    // The simulated card refuses unlisted gate modes; a poisoned read (0xA5A5) stands for one.
    qxsim::Fault fault;
    fault.function = "qx4716_getIGATE";
    // The call reports success, so no error box appears and the odd value reaches the mapping.
    // With a count of 1 the fault is used up by this one read.
    fault.status = 0;
    fault.count = 1;
    fault.out = qxsim::OutValues::Poison;
    qxsim::addFault(fault);
    // Set to an internal gate with the width enabled, so that both checks below need a real
    // change.
    dlg->gatesource->setCurrentIndex(4);
    dlg->width->setEnabled(true);
    panel->readConfig();
    QCOMPARE(dlg->gatesource->currentIndex(), 0);
    QVERIFY(!dlg->width->isEnabled());
}

void TestConfigTransfer::readEnablingRules()
{
    // The last argument, 1, is the limit mode that makes the sample count of channel 6 editable.
    QCOMPARE(qx4716_setTICNTconf(vi, 6, 1, 1, 0, 1), VI_SUCCESS);
    QCOMPARE(qx4716_setLimitCnt(vi, 6, 42), VI_SUCCESS);
    // Enabled although channel 1 has no limit, to show that reading also disables the field and
    // does not just enable it.
    dlg->samples[0]->setEnabled(true);
    // The counter selection is not among the values read from the card, so it has to survive the
    // read, as does the disabled group box.
    dlg->pcnt->setChecked(true);
    dlg->tbbox->setEnabled(false);
    panel->readConfig();
    for (int i = 0; i < 8; ++i)
        QCOMPARE(dlg->samples[i]->isEnabled(), i == 5);
    QCOMPARE(dlg->mode[5]->currentIndex(), 1);
    QCOMPARE(dlg->samples[5]->value(), 42);
    // No other enabling is touched.
    QVERIFY(!dlg->tbbox->isEnabled());
    QVERIFY(dlg->pcnt->isChecked());
}

// Writes settings that differ from the dialog's first entries, sets the controls back, then reads.
// What is found afterwards can only have come from the card. Index 4 is channel 5, which must be
// enabled for its interval settings to be written.
void TestConfigTransfer::roundTripThroughCard()
{
    dlg->chenable[4]->setChecked(true);
    dlg->edges[4]->setCurrentIndex(1);
    dlg->startMode[4]->setChecked(false);
    dlg->triggermode[4]->setCurrentIndex(1);
    dlg->mode[4]->setCurrentIndex(1);
    dlg->samples[4]->setValue(99);
    dlg->trigger[4]->setCurrentIndex(1);
    dlg->clksource->setCurrentIndex(1);
    dlg->fpouten->setCurrentIndex(2);
    dlg->mbouten->setChecked(true);
    dlg->trigsource->setCurrentIndex(2);
    dlg->gatesource->setCurrentIndex(5);
    dlg->width->setValue(12.5);
    dlg->tbfreq->setCurrentIndex(4);
    dlg->lpen->setChecked(false);
    panel->writeConfig();

    // Back to the dialog's first entries, then read the card again.
    for (QComboBox *box :
         {dlg->edges[4], dlg->triggermode[4], dlg->mode[4], dlg->trigger[4], dlg->clksource,
          dlg->fpouten, dlg->trigsource, dlg->gatesource, dlg->tbfreq})
        box->setCurrentIndex(0);
    dlg->startMode[4]->setChecked(true);
    dlg->samples[4]->setValue(1);
    dlg->mbouten->setChecked(false);
    dlg->width->setValue(1.0);
    dlg->lpen->setChecked(true);
    // Drops the calls of the write, so the list at the end holds the reads alone.
    qxsim::clearJournal();
    panel->readConfig();

    QCOMPARE(dlg->edges[4]->currentIndex(), 1);
    QVERIFY(!dlg->startMode[4]->isChecked());
    QCOMPARE(dlg->triggermode[4]->currentIndex(), 1);
    QCOMPARE(dlg->mode[4]->currentIndex(), 1);
    QCOMPARE(dlg->samples[4]->value(), 99);
    QCOMPARE(dlg->trigger[4]->currentIndex(), 1);
    QCOMPARE(dlg->clksource->currentIndex(), 1);
    QCOMPARE(dlg->fpouten->currentIndex(), 2);
    QVERIFY(dlg->mbouten->isChecked());
    QCOMPARE(dlg->trigsource->currentIndex(), 2);
    QCOMPARE(dlg->gatesource->currentIndex(), 5);
    QCOMPARE(dlg->width->value(), 12.5);
    QCOMPARE(dlg->tbfreq->currentIndex(), 4);
    QVERIFY(!dlg->lpen->isChecked());

    // The reads in their order, each per channel before the next channel.
    QStringList expected{"qx4716_getAcquisitionAttribute(3, &)"};
    for (int ch = 1; ch <= 8; ++ch)
        expected << QString("qx4716_getTICNTconf(%1, &, &, &, &)").arg(ch)
                 << QString("qx4716_getLimitCnt(%1, &)").arg(ch)
                 << QString("qx4716_getTrigInSource(%1, &)").arg(ch);
    expected << "qx4716_getCClkSource(&)"
             << "qx4716_getFEconf(&, &)"
             << "qx4716_getCOMTrig(&, null)"
             << "qx4716_getIGATE(&, &)"
             << "qx4716_getTimeBase(&)";
    QCOMPARE(qxsim::journalTexts("qx4716_"), expected);
}

void TestConfigTransfer::failingReadReportedAndContinued()
{
    qxsim::Fault fault;
    fault.function = "qx4716_getTrigInSource";
    fault.status = driverError;
    // Limits the fault to the third pass of the channel loop, hence a single box.
    fault.channel = 3;
    qxsim::addFault(fault);
    QCOMPARE(runAnsweringBoxes(1, QMessageBox::No, &boxes, [&] { panel->readConfig(); }), 0);
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].icon, QMessageBox::Critical);
    // The two spaces after the first word are part of the title being compared.
    QCOMPARE(boxes[0].title, QString("Korvane  SFP Error message"));
    // The message quotes the call as it stands in the source, with i+1 rather than 3. Renaming a
    // variable in that call therefore changes the text shown to the user and breaks this check.
    QVERIFY2(boxes[0].text.startsWith(
                 "qx4716_getTrigInSource(d_vi, i+1, &Trigger_source) failed due to ["),
             qPrintable(boxes[0].text));
    QVERIFY(boxes[0].text.endsWith("]\nDo you want to exit?"));
    // The function went on: every later read was made.
    const QStringList calls = qxsim::journalTexts("qx4716_get");
    // One attribute, three reads for each of eight channels and five card settings make 30. The
    // failed read counts as well, since the journal records the attempt.
    QCOMPARE(calls.size(), 1 + 8 * 3 + 5);
    QCOMPARE(calls.last(), QString("qx4716_getTimeBase(&)"));
}

void TestConfigTransfer::failingWriteReportedAndContinued()
{
    qxsim::failCall("qx4716_setCClkSource", driverError, 1);
    QCOMPARE(runAnsweringBoxes(1, QMessageBox::No, &boxes, [&] { panel->writeConfig(); }), 0);
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes[0].text.startsWith("qx4716_setCClkSource(d_vi, "
                                      "m_cfgdlg->clksource->currentIndex()) failed due to ["),
             qPrintable(boxes[0].text));
    const QStringList calls = qxsim::journalTexts("qx4716_");
    // These four calls come after the clock source in the writing order, so finding them at the
    // end shows that the failure did not cut the transfer short.
    QCOMPARE(calls.mid(calls.size() - 4),
             (QStringList{"qx4716_setFEconf(0, 0)", "qx4716_setCOMTrig(0)", "qx4716_setIGATE(1, 0)",
                          "qx4716_setTimeBase(1)"}));

    // A warning gets its own box with the driver's text and no exit offer.
    boxes.clear();
    // The sign of the status decides: the positive 1 is a warning, while driverError, with its top
    // bit set, is negative and thus an error.
    qxsim::failCall("qx4716_setTimeBase", 1, 1);
    QCOMPARE(runAnsweringBoxes(1, QMessageBox::Ok, &boxes, [&] { panel->writeConfig(); }), 0);
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].icon, QMessageBox::Warning);
    QVERIFY(boxes[0].text.startsWith("Warning: ["));
}

void TestConfigTransfer::failedReadKeepsControls()
{
    // Reads that fail without writing their out-values, continued by the user: the controls
    // keep what they showed.
    for (const char *function : {"qx4716_getTimeBase", "qx4716_getIGATE", "qx4716_getTICNTconf",
                                 "qx4716_getLimitCnt", "qx4716_getCOMTrig"}) {
        qxsim::Fault fault;
        fault.function = function;
        fault.status = driverError;
        // Nothing is stored in the caller's variables, so a control set from them would show a
        // value that never came from the card.
        fault.out = qxsim::OutValues::Untouched;
        // The two functions called per channel fail for channel 2 alone; -1 stands for no
        // particular channel. That gives 3 + 2 = 5 boxes. Failing on all eight channels would give
        // 3 + 16 = 19.
        fault.channel =
            QByteArray(function).contains("TICNT") || QByteArray(function).contains("Limit") ? 2
                                                                                             : -1;
        qxsim::addFault(fault);
    }
    dlg->tbfreq->setCurrentIndex(3);
    dlg->gatesource->setCurrentIndex(4);
    dlg->width->setValue(3.5);
    // Index 1 is channel 2, the one whose reads fail.
    dlg->edges[1]->setCurrentIndex(2);
    dlg->startMode[1]->setChecked(false);
    dlg->triggermode[1]->setCurrentIndex(1);
    dlg->mode[1]->setCurrentIndex(1);
    dlg->samples[1]->setValue(33);
    dlg->trigsource->setCurrentIndex(2);
    // The count of five also shows that the user is asked about each failure separately.
    QCOMPARE(runAnsweringBoxes(5, QMessageBox::No, &boxes, [&] { panel->readConfig(); }), 0);
    QCOMPARE(boxes.size(), 5);
    QCOMPARE(dlg->tbfreq->currentIndex(), 3);
    QCOMPARE(dlg->gatesource->currentIndex(), 4);
    QCOMPARE(dlg->width->value(), 3.5);
    QVERIFY(dlg->width->isEnabled());
    QCOMPARE(dlg->edges[1]->currentIndex(), 2);
    QVERIFY(!dlg->startMode[1]->isChecked());
    QCOMPARE(dlg->triggermode[1]->currentIndex(), 1);
    QCOMPARE(dlg->mode[1]->currentIndex(), 1);
    QCOMPARE(dlg->samples[1]->value(), 33);
    QVERIFY(dlg->samples[1]->isEnabled());
    QCOMPARE(dlg->trigsource->currentIndex(), 2);
}

// Follows a value without a list entry through a read and two writes: the control shows no
// selection, yet the value must go back to the card unchanged and not as some default index.
void TestConfigTransfer::valueOutsideListIsSentBackRaw()
{
    // Out-values filled with the poison pattern (0xA5A5, -23131 as a signed 16-bit value) stand
    // for values that no list entry represents.
    const int poison = qint16(0xA5A5);
    for (const char *function : {"qx4716_getTimeBase", "qx4716_getCClkSource"}) {
        qxsim::Fault fault;
        fault.function = function;
        fault.status = 0;
        // Used up by the read, so the boxes during the writes below come from the card's own
        // refusal.
        fault.count = 1;
        fault.out = qxsim::OutValues::Poison;
        qxsim::addFault(fault);
    }
    panel->readConfig();
    QVERIFY(boxes.isEmpty());
    // -1 is a combo box without a selection. The raw value therefore has to be remembered outside
    // the control.
    QCOMPARE(dlg->tbfreq->currentIndex(), -1);
    QCOMPARE(dlg->clksource->currentIndex(), -1);

    // The simulated card refuses both raw values again: one error box each.
    qxsim::clearJournal();
    QCOMPARE(runAnsweringBoxes(2, QMessageBox::No, &boxes, [&] { panel->writeConfig(); }), 0);
    QCOMPARE(boxes.size(), 2);
    QCOMPARE(qxsim::journalTexts("qx4716_setTimeBase"),
             QStringList{QString("qx4716_setTimeBase(%1)").arg(poison)});
    QCOMPARE(qxsim::journalTexts("qx4716_setCClkSource"),
             QStringList{QString("qx4716_setCClkSource(%1)").arg(poison)});

    // A choice by the user replaces the raw value.
    dlg->tbfreq->setCurrentIndex(2);
    qxsim::clearJournal();
    QCOMPARE(runAnsweringBoxes(1, QMessageBox::No, &boxes, [&] { panel->writeConfig(); }), 0);
    // Two boxes from the first write plus one from this one; the list was not cleared.
    QCOMPARE(boxes.size(), 3);
    QCOMPARE(qxsim::journalTexts("qx4716_setTimeBase"), QStringList{"qx4716_setTimeBase(3)"});
    QCOMPARE(qxsim::journalTexts("qx4716_setCClkSource"),
             QStringList{QString("qx4716_setCClkSource(%1)").arg(poison)});
}

void TestConfigTransfer::dialogShowsCardAndOkWrites()
{
    // Time base 4 must be shown as index 3, while the trigger source 1 keeps its number.
    QCOMPARE(qx4716_setTimeBase(vi, 4), VI_SUCCESS);
    QCOMPARE(qx4716_setCOMTrig(vi, 1), VI_SUCCESS);
    qxsim::clearJournal();
    int shownTimeBase = -1;
    int shownTrigger = -1;
    runConfig(
        [&](fconfig *shown) {
            // Captured while the dialog is open, which proves that the card was read before the
            // dialog appeared and not afterwards.
            shownTimeBase = shown->tbfreq->currentIndex();
            shownTrigger = shown->trigsource->currentIndex();
            shown->clksource->setCurrentIndex(2);
        },
        true);
    QCOMPARE(shownTimeBase, 3);
    QCOMPARE(shownTrigger, 1);
    // Starts at a value other than the expected 2, so the check needs a real answer from the
    // driver.
    ViInt16 clock = -1;
    QCOMPARE(qx4716_getCClkSource(vi, &clock), VI_SUCCESS);
    QCOMPARE(clock, ViInt16(2));
    const QStringList calls = qxsim::journalTexts("qx4716_");
    // The reads come before any write: the first call in the journal is the first one of
    // readConfig().
    QCOMPARE(calls.first(), QString("qx4716_getAcquisitionAttribute(3, &)"));
    QVERIFY(calls.contains("qx4716_setCClkSource(2)"));
}

void TestConfigTransfer::pulseCountingAdaptsPanel_data()
{
    QTest::addColumn<int>("gateIndex");
    QTest::addColumn<double>("width");
    // Expected to be true just where the gate is internal and its width is above 0: index 3 with 2
    // s qualifies, index 5 with width 0 does not.
    QTest::addColumn<bool>("currentFrequency");
    QTest::addColumn<int>("errorBoxes");
    QTest::newRow("manual gate: no current frequency") << 0 << 1.0 << false << 0;
    QTest::newRow("external gate: no current frequency") << 2 << 1.0 << false << 0;
    QTest::newRow("internal gate of 2 s: current frequency") << 3 << 2.0 << true << 0;
    QTest::newRow("internal gate of width 0: no current frequency") << 5 << 0.0 << false << 0;
}

void TestConfigTransfer::pulseCountingAdaptsPanel()
{
    QFETCH(int, gateIndex);
    QFETCH(double, width);
    QFETCH(bool, currentFrequency);
    QFETCH(int, errorBoxes);
    // Marker text in each display tells a cleared field from one left alone.
    for (int i = 0; i < 8; ++i)
        for (QLineEdit *display :
             {panel->m_curFreq[i], panel->m_avgFreq[i], panel->m_avgInterval[i],
              panel->m_minInterval[i], panel->m_maxInterval[i], panel->m_count[i]})
            display->setText("old");

    runConfig(
        [&](fconfig *shown) {
            // Clicks near the left edge, on the radio button's indicator. The middle of a wide
            // button can lie outside its clickable area.
            QTest::mouseClick(shown->pcnt, Qt::LeftButton, {},
                              QPoint(6, shown->pcnt->height() / 2));
            shown->gatesource->setCurrentIndex(gateIndex);
            shown->width->setValue(width);
            shown->chenable[6]->setChecked(true);
        },
        true, errorBoxes);
    QCOMPARE(boxes.size(), errorBoxes);

    QVERIFY(dlg->pcnt->isChecked());
    QVERIFY(!panel->m_trigButton->isEnabled());
    for (int i = 0; i < 8; ++i) {
        QCOMPARE(panel->m_countLabel[i]->text(), QString("Pulses counted"));
        QCOMPARE(panel->m_count[i]->accessibleName(), QString("Ch%1 Pulses counted").arg(i + 1));
        for (QLineEdit *display : {panel->m_avgFreq[i], panel->m_avgInterval[i],
                                   panel->m_minInterval[i], panel->m_maxInterval[i]}) {
            QVERIFY(!display->isEnabled());
            QCOMPARE(display->text(), QString());
        }
        // isEnabledTo() ignores the state of the page itself, so the display is judged on its own
        // even on the page of a disabled channel.
        QCOMPARE(panel->m_curFreq[i]->isEnabledTo(panel->m_page[i]), currentFrequency);
        QCOMPARE(panel->m_curFreq[i]->text(), currentFrequency ? QString("old") : QString());
        // The count has a meaning in both modes, so its text is kept and only its label changes.
        QCOMPARE(panel->m_count[i]->text(), QString("old"));
        // Index 0 is channel 1, enabled from the start; index 6 was enabled in the dialog.
        QCOMPARE(panel->m_tabs->isTabEnabled(i), i == 0 || i == 6);
    }
    // OK wrote the pulse-count configuration.
    QVERIFY(qxsim::journalTexts("qx4716_").contains("qx4716_setTICNTconf(1, 0, 0, 0, 0)"));
}

// Cancel does not put the dialog's controls back: pulse counting and channel 3 stay selected. The
// panel has to follow the dialog as it now stands, even though the card was not written.
void TestConfigTransfer::cancelAfterModeChangeStillAdapts()
{
    runConfig(
        [](fconfig *shown) {
            QTest::mouseClick(shown->pcnt, Qt::LeftButton, {},
                              QPoint(6, shown->pcnt->height() / 2));
            shown->chenable[2]->setChecked(true);
        },
        false);
    QVERIFY(dlg->pcnt->isChecked());
    QVERIFY(!panel->m_trigButton->isEnabled());
    QCOMPARE(panel->m_countLabel[0]->text(), QString("Pulses counted"));
    QVERIFY(!panel->m_avgFreq[3]->isEnabledTo(panel->m_page[3]));
    QVERIFY(panel->m_tabs->isTabEnabled(2));
    // Cancel writes nothing.
    for (const QString &call : qxsim::journalTexts("qx4716_"))
        QVERIFY2(!call.startsWith("qx4716_set") && !call.startsWith("qx4716_configure"),
                 qPrintable(call));
}

void TestConfigTransfer::backToTimeIntervalRestoresPanel()
{
    runConfig([](fconfig *shown) { shown->pcnt->click(); }, true);
    QVERIFY(!panel->m_trigButton->isEnabled());
    // The same dialog object is opened again, so this run starts with pulse counting selected and
    // has to undo what the first one did to the panel.
    runConfig([](fconfig *shown) { shown->ticnt->click(); }, true);
    QVERIFY(panel->m_trigButton->isEnabled());
    for (int i = 0; i < 8; ++i) {
        QCOMPARE(panel->m_countLabel[i]->text(), QString("Intervals Found"));
        QCOMPARE(panel->m_count[i]->accessibleName(), QString("Ch%1 Intervals Found").arg(i + 1));
        for (QLineEdit *display :
             {panel->m_curFreq[i], panel->m_avgFreq[i], panel->m_avgInterval[i],
              panel->m_minInterval[i], panel->m_maxInterval[i]})
            QVERIFY(display->isEnabledTo(panel->m_page[i]));
    }
}

void TestConfigTransfer::demoConfigMakesNoDriverCall()
{
    // Closes the card's panel first. Assigning directly would open the new panel while the old one
    // still existed.
    panel.reset();
    panel = openPanel(descriptor, Mode::Demo);
    // The pointer from init() belonged to the panel just destroyed. `vi` is not renewed and must
    // not be used in this slot.
    dlg = panel->m_cfgdlg;
    // Construction in demo mode is covered with the panel's tests; from here on no call at all.
    qxsim::clearJournal();
    bool shown = false;
    // OK is pressed, so config() passes through both the reading and the writing side.
    runConfig(
        [&](fconfig *d) {
            shown = true;
            d->pcnt->click();
        },
        true);
    QVERIFY(shown);
    QVERIFY(!panel->m_trigButton->isEnabled());
    QCOMPARE(panel->m_countLabel[0]->text(), QString("Pulses counted"));
    // Called directly as well, so the rule holds for the two functions themselves and not just for
    // config().
    panel->readConfig();
    panel->writeConfig();
    // Closed before the journal is checked, so that closing in demo mode is covered too.
    panel.reset();
    QCOMPARE(qxsim::journalTexts("qx4716_"), QStringList());
}

// Creates a full QApplication, which the widgets of the panel and the dialog need.
QTEST_MAIN(TestConfigTransfer)
#include "tst_configtransfer.moc"
