// The counter panel window: its tabs, displays, LEDs, buttons and help texts, the card identity in
// the About dialog, and the driver calls of construction and destruction in card and demo mode,
// checked through the simulator's call journal.
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include "fconfig.h"
#include "panelfixture.h"
#include "qx2150fp_fcSelect.h"
#include "qx2150fp_led.h"

using namespace panelfixture;

namespace {

// The calls writeConfig() makes for the dialog as it is built: time-interval mode, channel 1
// alone enabled, every list at its first entry, AC coupling and 1 MOhm, threshold 0 V.
QStringList initialWriteCalls(bool blockRead)
{
    QStringList calls;
    // Attribute 3 is the one the panel queries first. It is written only when that query found
    // block reads, so a card without them sees no such call.
    if (blockRead)
        calls << "qx4716_setAcquisitionAttribute(3, 1)";
    // Driver channels count from 1. Channel 1 makes four calls and the other seven make three
    // each. With the five card-wide calls at the end that gives 30, or 31 with block reads.
    for (int ch = 1; ch <= 8; ++ch) {
        // Only the enabled channel gets a pulse counter call, and it comes before its
        // time-interval call. The others get just the time-interval call with zeros.
        if (ch == 1)
            calls << "qx4716_setPCNTconf(1, 1)"
                  << "qx4716_setTICNTconf(1, 1, 1, 0, 0)";
        else
            calls << QString("qx4716_setTICNTconf(%1, 0, 0, 0, 0)").arg(ch);
        // Input and trigger source are written for each channel, whether it is enabled or not.
        calls << QString("qx4716_configureChannel(%1, 1, 1, 0)").arg(ch)
              << QString("qx4716_setTrigInSource(%1, 0)").arg(ch);
    }
    calls << "qx4716_setCClkSource(0)"
          << "qx4716_setFEconf(0, 0)"
          << "qx4716_setCOMTrig(0)"
          << "qx4716_setIGATE(1, 0)"
          << "qx4716_setTimeBase(1)";
    return calls;
}

} // namespace

// The tests open real panels against the simulated driver, answer the modal dialogs on the way,
// and compare the journal of driver calls with exact lists. Since the simulator and the
// end-process handler are global, init() puts them back to a known state before each test.
class TestPanel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void demoModeMakesNoDriverCall();
    void demoAboutPage();
    void tabsAndGrid();
    void captionsLedsAndButtons();
    void whatsThisTexts();
    void displaysAreNamedForAssistiveTechnology();

    void constructionCallSequence_data();
    void constructionCallSequence();
    void blockReadAvailability_data();
    void blockReadAvailability();
    void cardIdentity_data();
    void cardIdentity();
    void failedSerialReadIsReported();
    void destructionCallSequence_data();
    void destructionCallSequence();
    void destructionStatusIsReported_data();
    void destructionStatusIsReported();
    void dataBuffersFollowCardMode();
    void defaultSystemEndToEnd();

private:
    // Loads a system with one counter card and empties the journal.
    static bool loadCard(const OneCard &card = {})
    {
        // A bare QVERIFY(loadCard()) would only say that the result was false, so the simulator's
        // reason is printed here.
        QString error;
        const bool loaded = qxsim::loadSystem(oneCardSystem(card), &error);
        if (!loaded)
            qWarning("%s", qPrintable(error));
        // Emptied after loading, so the journal starts with the calls of the panel that the test
        // opens next.
        qxsim::clearJournal();
        return loaded;
    }

    // Panels are given the address of this object. As a member it outlives the panels, which are
    // local to the tests.
    qx4716_fc descriptor;
    int endProcessCalls = 0;
};

// Runs once for the whole class. The handler captures this and stays installed for all tests, so
// init() resets only the counter.
void TestPanel::initTestCase()
{
    // Yes in an error box or giving up would end the test process; count it instead.
    qx2150fp_setEndProcessHandler([this] { ++endProcessCalls; });
}

// Runs before each test. Without it a simulated card, scripted failures or a pending process end
// from one test would leak into the next.
void TestPanel::init()
{
    qxsim::reset();
    qxsim::clearJournal();
    qx2150fp_clearProcessEnding();
    endProcessCalls = 0;
}

void TestPanel::demoModeMakesNoDriverCall()
{
    auto panel = openPanel(descriptor, Mode::Demo);
    QVERIFY(panel->demoMode);
    QCOMPARE(panel->d_vi, ViSession(0));
    // Without a card there is nothing to query, and the demo counts block reads as available, so
    // the dialog's check box starts checked.
    QVERIFY(panel->m_lpAvailable);
    QVERIFY(panel->m_cfgdlg->lpen->isChecked());
    // The panel is destroyed before the journal is read, so the check covers the destructor's
    // calls as well.
    panel.reset();
    // The one driver call is the descriptor's, asking the driver revision for the About dialog
    // without a session; the panel makes none.
    QCOMPARE(qxsim::journalTexts("qx4716_"), QStringList{"qx4716_revision_query(&, null)"});
    QCOMPARE(endProcessCalls, 0);
}

void TestPanel::demoAboutPage()
{
    auto panel = openPanel(descriptor, Mode::Demo);
    const HardwareRows rows = aboutHardware(panel.get());
    QCOMPARE(rows.serialNumber, QString("47169481 (DEMO)"));
    QCOMPARE(rows.revision, QString("1.0.1.0 (DEMO)"));
    QCOMPARE(rows.deviceModel, QString("4716-AA (DEMO)"));
    QCOMPARE(panel->findChild<qx2150fp_About *>()->pageCount(), 1);
}

void TestPanel::tabsAndGrid()
{
    auto panel = openPanel(descriptor, Mode::Demo);
    panel->show();
    // The positions checked below mean something only after the window has been shown and laid
    // out.
    QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
    QCOMPARE(panel->m_output->title(), QString("Output"));
    QVERIFY(panel->m_output->isAncestorOf(panel->m_tabs));
    QCOMPARE(panel->m_tabs->count(), 8);
    for (int i = 0; i < 8; ++i) {
        QCOMPARE(panel->m_tabs->tabText(i), QString("Ch%1").arg(i + 1));
        QCOMPARE(panel->m_tabs->widget(i), panel->m_page[i]);
        // Only channel 1 is enabled in a fresh dialog, so only its tab is.
        QCOMPARE(panel->m_tabs->isTabEnabled(i), i == 0);
        QCOMPARE(panel->m_cfgdlg->chenable[i]->isChecked(), i == 0);

        // As the user reads the page: the count with its caption, then two columns of four
        // rows, each row one pair side by side, nothing overlapping.
        panel->m_tabs->setCurrentIndex(i);
        // Lets the page that has just become current be shown and laid out before its positions
        // are read.
        QCoreApplication::processEvents();
        QVERIFY(panel->m_page[i]->isVisible());
        // Gives a widget's rectangle in page coordinates, so widgets with different parents can be
        // compared with each other.
        auto at = [&panel, i](const QWidget *w) {
            return QRect(w->mapTo(panel->m_page[i], QPoint(0, 0)), w->size());
        };
        const QRect caption = at(panel->m_countLabel[i]);
        // QRect::right() is left + width - 1, so a strict comparison allows widgets that touch: a
        // caption 50 wide at 0 ends at 49, and its display may start at 50.
        QVERIFY(caption.right() < at(panel->m_count[i]).left());
        QCOMPARE(caption.center().y(), at(panel->m_count[i]).center().y());
        const QList<QPair<QWidget *, QWidget *>> rows{
            {panel->m_count[i], panel->m_minInterval[i]},
            {panel->m_curFreq[i], panel->m_avgInterval[i]},
            {panel->m_avgFreq[i], panel->m_maxInterval[i]},
            {panel->m_pcntLed[i], panel->m_limitLed[i]}};
        // Every display's caption stands just before it on its row.
        for (QLabel *label : panel->m_page[i]->findChildren<QLabel *>()) {
            // Labels without a buddy are not the caption of a display, so the rule does not apply
            // to them.
            if (!label->buddy())
                continue;
            const QRect display = at(label->buddy());
            QVERIFY2(at(label).right() < display.left(), qPrintable(label->text()));
            QCOMPARE(at(label).center().y(), display.center().y());
        }
        // Row 0 sets the left edge of both columns, and each further row must line up with it and
        // lie wholly below the row before.
        for (int r = 0; r < rows.size(); ++r) {
            const QRect left = at(rows[r].first);
            const QRect right = at(rows[r].second);
            QVERIFY2(left.right() < right.left(), qPrintable(QString("row %1").arg(r)));
            QCOMPARE(left.center().y(), right.center().y());
            QCOMPARE(left.left(), at(rows[0].first).left());
            QCOMPARE(right.left(), at(rows[0].second).left());
            if (r > 0) {
                QVERIFY2(left.top() > at(rows[r - 1].first).bottom(),
                         qPrintable(QString("row %1").arg(r)));
                QVERIFY2(right.top() > at(rows[r - 1].second).bottom(),
                         qPrintable(QString("row %1").arg(r)));
            }
        }
        for (QLineEdit *display :
             {panel->m_minInterval[i], panel->m_maxInterval[i], panel->m_curFreq[i],
              panel->m_avgFreq[i], panel->m_count[i], panel->m_avgInterval[i]})
            QVERIFY(display->isReadOnly());
    }
}

void TestPanel::captionsLedsAndButtons()
{
    auto panel = openPanel(descriptor, Mode::Demo);
    for (int i = 0; i < 8; ++i) {
        QCOMPARE(panel->m_countLabel[i]->text(), QString("Intervals Found"));
        QCOMPARE(panel->m_pcntLed[i]->label(), QString("Pulse Counter Error"));
        QCOMPARE(panel->m_pcntLed[i]->onColor(), QColor(Qt::red));
        QCOMPARE(panel->m_limitLed[i]->label(), QString("Limit Reached"));
        QCOMPARE(panel->m_limitLed[i]->onColor(), QColor(Qt::green));
        QCOMPARE(panel->m_limitLed[i]->value(), 0);
    }
    const QList<QPair<qx2150fp_led *, QString>> statusLeds{
        {panel->m_clockLed, "Clock Error"},
        {panel->m_overwriteLed, "Overwrite Error"},
        {panel->m_tiLed, "Time Interval Error"},
        {panel->m_pcntErrLed, "Pulse Counter Error"}};
    for (const auto &[led, label] : statusLeds) {
        QCOMPARE(led->label(), label);
        QCOMPARE(led->onColor(), QColor(Qt::red));
        QCOMPARE(led->value(), 0);
        // The cast expects the LED to sit directly in its group box. A container put between the
        // two would need this lookup changed.
        QCOMPARE(qobject_cast<QGroupBox *>(led->parentWidget())->title(), QString("Status"));
    }
    QCOMPARE(panel->m_status->text(), QString("Idle"));
    QVERIFY(panel->m_status->font().bold());

    QCOMPARE(panel->m_buttons->title(), QString());
    QCOMPARE(panel->m_configButton->text(), QString("Configuration ..."));
    QCOMPARE(panel->m_startButton->text(), QString("Start Counting"));
    QVERIFY(panel->m_startButton->isCheckable());
    QVERIFY(!panel->m_startButton->isChecked());
    QCOMPARE(panel->m_trigButton->text(), QString("Pulse Trigger"));
    for (QPushButton *button : {panel->m_configButton, panel->m_startButton, panel->m_trigButton}) {
        QVERIFY(panel->m_buttons->isAncestorOf(button));
        QCOMPARE(button->focusPolicy(), Qt::StrongFocus);
    }
    QCOMPARE(panel->focusPolicy(), Qt::ClickFocus);
    // The refresh timer must not run before counting has been started.
    QVERIFY(!panel->m_timer.isActive());
}

void TestPanel::whatsThisTexts()
{
    auto panel = openPanel(descriptor, Mode::Demo);
    QCOMPARE(panel->m_status->whatsThis(),
             QString("Displays the current status of the 4716 card."));
    QCOMPARE(panel->m_clockLed->whatsThis(),
             QString("Displays a red LED if there is a clock error."));
    QCOMPARE(panel->m_overwriteLed->whatsThis(),
             QString("Displays a red LED if there is an overwrite error."));
    QCOMPARE(panel->m_tiLed->whatsThis(),
             QString("Displays a red LED if there is a Time Interval error."));
    QCOMPARE(panel->m_pcntErrLed->whatsThis(),
             QString("Displays a red LED if there is a Pulse Counter error."));
    QCOMPARE(panel->m_configButton->whatsThis(), QString("Configures 4716 card for all channels"));
    QCOMPARE(panel->m_startButton->whatsThis(),
             QString("Starts the Data Acquisition process on the Function Card"));
    QCOMPARE(panel->m_trigButton->whatsThis(), QString("Asserts a software generated pulse"));
    // The common window's "Reset Device" reaches nothing on this card, and says so.
    auto *reset = panel->findChild<QPushButton *>(QStringLiteral("resetButton"));
    QVERIFY(reset);
    // Only the start is compared, which leaves the rest of the explanation free to change.
    QVERIFY(reset->whatsThis().startsWith(QLatin1String("Has no effect with the 4716 card")));
    for (int i = 0; i < 8; ++i) {
        QCOMPARE(panel->m_minInterval[i]->whatsThis(),
                 QString("Displays the smallest interval among collected intervals"));
        QCOMPARE(panel->m_maxInterval[i]->whatsThis(),
                 QString("Displays the longest interval among collected intervals"));
        QCOMPARE(panel->m_avgFreq[i]->whatsThis(), QString("Displays the average frequency"));
        QCOMPARE(panel->m_curFreq[i]->whatsThis(), QString("Displays the current frequency"));
        QCOMPARE(panel->m_count[i]->whatsThis(),
                 QString("Displays the number of collected samples"));
        QCOMPARE(panel->m_avgInterval[i]->whatsThis(),
                 QString("Displays the average interval among collected intervals"));
        QCOMPARE(panel->m_pcntLed[i]->whatsThis(),
                 QString("Displays a red LED if there is an error in the pulse counter for this "
                         "channel."));
        // The texts are compared exactly, including the two spaces after "LED".
        QCOMPARE(panel->m_limitLed[i]->whatsThis(),
                 QString("Displays a green LED  if the limit is reached for this channel."));
        // The caption label itself carries no help text; the display beside it does.
        QCOMPARE(panel->m_countLabel[i]->whatsThis(), QString());
    }
}

void TestPanel::displaysAreNamedForAssistiveTechnology()
{
    auto panel = openPanel(descriptor, Mode::Demo);
    for (int i = 0; i < 8; ++i) {
        // The same six captions appear on each of the eight pages, so the channel prefix is what
        // tells the displays apart for a screen reader.
        const QString ch = QString("Ch%1 ").arg(i + 1);
        QCOMPARE(panel->m_count[i]->accessibleName(), ch + "Intervals Found");
        QCOMPARE(panel->m_curFreq[i]->accessibleName(), ch + "Current frequency");
        QCOMPARE(panel->m_avgFreq[i]->accessibleName(), ch + "Average frequency");
        QCOMPARE(panel->m_minInterval[i]->accessibleName(), ch + "Min Interval");
        QCOMPARE(panel->m_avgInterval[i]->accessibleName(), ch + "Average Interval");
        QCOMPARE(panel->m_maxInterval[i]->accessibleName(), ch + "Max Interval");
        // The buddy link also decides which captions tabsAndGrid() checks, so a display without it
        // would drop out of that check unnoticed.
        QCOMPARE(panel->m_countLabel[i]->buddy(), panel->m_count[i]);
    }
}

void TestPanel::constructionCallSequence_data()
{
    QTest::addColumn<bool>("blockRead");
    QTest::newRow("card with block reads") << true;
    QTest::newRow("card without block reads") << false;
}

void TestPanel::constructionCallSequence()
{
    QFETCH(bool, blockRead);
    QVERIFY(loadCard({.blockRead = blockRead}));
    auto panel = openPanel(descriptor, Mode::Card);
    QVERIFY(!panel->demoMode);
    // The panel must work on the session the driver opened last, not on one left from an earlier
    // connection.
    QCOMPARE(panel->d_vi, qxsim::lastDriverSession());

    // After the descriptor's session-less driver revision for the About dialog, the panel's own
    // calls: the LP query, the dialog's initial settings, the card identity.
    const QStringList expected =
        QStringList{"qx4716_revision_query(&, null)", "qx4716_getAcquisitionAttribute(3, &)"} +
        initialWriteCalls(blockRead) +
        QStringList{"qx4716_readSerialNo(&, &)", "qx4716_revision_query(null, &)"};
    // The whole list is compared, so a call that is missing, added or moved fails the test.
    QCOMPARE(driverCallsSinceOpen(), expected);
    QCOMPARE(endProcessCalls, 0);
}

void TestPanel::blockReadAvailability_data()
{
    QTest::addColumn<bool>("blockRead");
    QTest::addColumn<ViStatus>("queryStatus");
    QTest::addColumn<bool>("available");
    // Availability needs both a set attribute and a status of exactly zero. The last two rows have
    // the attribute on, so it is the status alone that turns block reads off, even when it is only
    // a warning.
    QTest::newRow("block reads on") << true << ViStatus(0) << true;
    QTest::newRow("no block reads") << false << ViStatus(0) << false;
    QTest::newRow("failing query") << true << ViStatus(0xBFFC0001) << false;
    QTest::newRow("warning from the query") << true << ViStatus(1) << false;
}

void TestPanel::blockReadAvailability()
{
    QFETCH(bool, blockRead);
    QFETCH(ViStatus, queryStatus);
    QFETCH(bool, available);
    QVERIFY(loadCard({.blockRead = blockRead}));
    if (queryStatus != 0) {
        qxsim::Fault fault;
        fault.function = "qx4716_getAcquisitionAttribute";
        fault.status = queryStatus;
        // The fault hits one call only, so later queries of the same attribute would succeed
        // again.
        fault.count = 1;
        fault.out = qxsim::OutValues::Written;
        qxsim::addFault(fault);
    }
    // The query is not reported: no box may come.
    auto panel = openPanel(descriptor, Mode::Card);
    // The one query result must reach three places: the panel's flag, the check box and the
    // enabled state of the box around it.
    QCOMPARE(panel->m_lpAvailable, available);
    QCOMPARE(panel->m_cfgdlg->lpen->isChecked(), available);
    QCOMPARE(panel->m_cfgdlg->lpbox->isEnabled(), available);
}

void TestPanel::cardIdentity_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("subtype");
    QTest::addColumn<QString>("serialText");
    QTest::addColumn<QString>("model");
    // The serial is shown as eight lower-case hex digits, so 0x1a2b gets four leading zeros.
    QTest::newRow("small serial zero-padded") << "0x00001a2b"
                                              << "AB"
                                              << "00001a2b"
                                              << "4716-AB";
    // All bits set shows up a sign extension, which would make the text longer than eight digits.
    QTest::newRow("largest 32-bit serial") << "0xffffffff"
                                           << "AA"
                                           << "ffffffff"
                                           << "4716-AA";
    // Cutting the value to 16 bits would leave 00000001 here.
    QTest::newRow("upper half of the serial kept") << "0x47160001"
                                                   << "AC"
                                                   << "47160001"
                                                   << "4716-AC";
}

void TestPanel::cardIdentity()
{
    QFETCH(QString, serial);
    QFETCH(QString, subtype);
    QFETCH(QString, serialText);
    QFETCH(QString, model);
    QVERIFY(loadCard({.serial = serial, .subtype = subtype}));
    auto panel = openPanel(descriptor, Mode::Card);
    const HardwareRows rows = aboutHardware(panel.get());
    QCOMPARE(rows.serialNumber, serialText);
    QCOMPARE(rows.deviceModel, model);
    QCOMPARE(rows.revision, QString("1.0.3.0"));
}

void TestPanel::failedSerialReadIsReported()
{
    QVERIFY(loadCard());
    const ViStatus failure = ViStatus(0xBFFC0002);
    qxsim::failCall("qx4716_readSerialNo", failure, 1);
    QList<SeenBox> boxes;
    // Declared outside the block, so the panel lives on after the answerer that served its
    // construction is gone.
    std::unique_ptr<qx4716fp_App> panel;
    {
        ModalAnswerer answerer;
        // Answers are queued in the order the windows appear: the connection dialog first, then
        // the error box that the failing read brings up.
        answerConnection(answerer, Mode::Card);
        // "No" means going on. "Yes" would call the end-process handler instead.
        recordBox(answerer, &boxes, QMessageBox::No);
        panel = std::make_unique<qx4716fp_App>(&descriptor);
        QCOMPARE(answerer.unexpected(), 0);
    }
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].icon, QMessageBox::Critical);
    QVERIFY2(boxes[0].text.startsWith("qx4716_readSerialNo(d_vi, &serialNumber, subtype) failed "
                                      "due to ["),
             qPrintable(boxes[0].text));
    // Going on after the failure: the serial and subtype start empty, the revision still comes.
    const HardwareRows rows = aboutHardware(panel.get());
    // The failed read leaves the serial at 0, which is padded to eight zeros, and the subtype
    // empty, so the model ends at the hyphen.
    QCOMPARE(rows.serialNumber, QString("00000000"));
    QCOMPARE(rows.deviceModel, QString("4716-"));
    QCOMPARE(rows.revision, QString("1.0.3.0"));
    QVERIFY(driverCallsSinceOpen().contains("qx4716_revision_query(null, &)"));
}

void TestPanel::destructionCallSequence_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("aborts");
    // The destructor aborts only while an acquisition is under way, in states 1 and 2. The reset
    // and the close follow in all four cases.
    QTest::newRow("idle: reset only") << 0 << false;
    QTest::newRow("waiting for gate: abort, then reset") << 1 << true;
    QTest::newRow("counting: abort, then reset") << 2 << true;
    QTest::newRow("stopped: reset only") << 3 << false;
}

void TestPanel::destructionCallSequence()
{
    QFETCH(int, state);
    QFETCH(bool, aborts);
    QVERIFY(loadCard());
    auto panel = openPanel(descriptor, Mode::Card);
    qxsim::StatusFrame frame;
    frame.state = uint16_t(state);
    // The frame is tied to the panel's session, so it can be scripted only once the panel is open.
    qxsim::scriptStatus(panel->d_vi, {frame});
    // Drops the calls of the construction, so the list below holds those of the destructor alone.
    qxsim::clearJournal();
    panel.reset();

    // The state is asked for first, because it decides whether an abort is needed. The other three
    // results are not wanted and are passed as null.
    QStringList expected{"qx4716_getDAQstatus(&, null, null, null)"};
    if (aborts)
        expected << "qx4716_abortDAQ()";
    expected << "qx4716_resetDAQ()"
             << "qx4716_close()";
    QCOMPARE(qxsim::journalTexts("qx4716_"), expected);
}

void TestPanel::destructionStatusIsReported_data()
{
    QTest::addColumn<ViStatus>("status");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("textStart");
    QTest::newRow("error") << ViStatus(0xBFFC0003) << int(QMessageBox::Critical)
                           << "qx4716_getDAQstatus ( d_vi,&DAQState, NULL, NULL, NULL ) failed "
                              "due to [";
    // A positive status is a warning: it gets a box with the warning icon and an OK button, not
    // the Yes/No choice of an error.
    QTest::newRow("harmless warning still has its box")
        << ViStatus(0x3FFC0A01) << int(QMessageBox::Warning) << "Warning: [";
}

void TestPanel::destructionStatusIsReported()
{
    QFETCH(ViStatus, status);
    QFETCH(int, icon);
    QFETCH(QString, textStart);
    QVERIFY(loadCard());
    auto panel = openPanel(descriptor, Mode::Card);
    // unique_ptr::reset() clears its own pointer before it deletes the object, so panel.get()
    // would be null inside the answer lambda, which runs during the destructor.
    qx4716fp_App *raw = panel.get();
    // A refresh tick and a queued read request are pending when the window goes; neither may run
    // inside the box.
    raw->m_timer.start(1);
    emit raw->doMeasure();
    qxsim::failCall("qx4716_getDAQstatus", status, 1);
    qxsim::clearJournal();

    QList<SeenBox> boxes;
    // Starts as true so that the check below fails if the lambda never runs.
    bool timerActiveInBox = true;
    QStringList callsBeforeAnswer;
    {
        ModalAnswerer answerer;
        answerer.then([&](QWidget *w) {
            timerActiveInBox = raw->m_timer.isActive();
            // Let the box's event loop run for a while before answering.
            QTest::qWait(30);
            // Taken after the wait, so a timer tick or queued read that got through in the
            // meantime would show up as an extra driver call.
            callsBeforeAnswer = qxsim::journalTexts("qx4716_");
            auto *box = qobject_cast<QMessageBox *>(w);
            boxes.append(readBox(box));
            // An error box is left with "No" to go on, while a warning offers only "OK".
            box->button(box->icon() == QMessageBox::Critical ? QMessageBox::No : QMessageBox::Ok)
                ->click();
        });
        // The destructor opens the box and waits for its answer, so the answerer has to be in
        // place before this line.
        panel.reset();
        QCOMPARE(answerer.unexpected(), 0);
    }
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(int(boxes[0].icon), icon);
    QVERIFY2(boxes[0].text.startsWith(textStart), qPrintable(boxes[0].text));
    QVERIFY(!timerActiveInBox);
    // The status is printed as a signed decimal number: 0xBFFC0003 appears as -1074003965.
    const QStringList reported{"qx4716_getDAQstatus(&, null, null, null)",
                               QString("qx4716_error_message(%1, &)").arg(status)};
    QCOMPARE(callsBeforeAnswer, reported);
    // Going on after the box: the state it starts from is idle, so only the reset follows.
    const QStringList afterBox{"qx4716_resetDAQ()", "qx4716_close()"};
    // The journal was not cleared in between, so it holds the reporting calls followed by the
    // closing ones, with no abort.
    QCOMPARE(qxsim::journalTexts("qx4716_"), reported + afterBox);
    QCOMPARE(endProcessCalls, 0);
}

void TestPanel::dataBuffersFollowCardMode()
{
    {
        auto panel = openPanel(descriptor, Mode::Demo);
        // The buffers are global and serve only card mode, so a demo panel must leave them null.
        for (ViReal64 *buffer : dataBuffer)
            QCOMPARE(buffer, nullptr);
    }
    QVERIFY(loadCard());
    {
        // The inner block ends the panel's life before the last loop, which checks that its
        // destructor has set the pointers back to null.
        auto panel = openPanel(descriptor, Mode::Card);
        for (ViReal64 *buffer : dataBuffer) {
            // On failure QVERIFY leaves the test, so the write below never goes through a null
            // pointer.
            QVERIFY(buffer != nullptr);
            // Every buffer holds the most intervals a read can deliver.
            buffer[qx4716_MAX_INTERVALS - 1] = 1.0;
        }
    }
    for (ViReal64 *buffer : dataBuffer)
        QCOMPARE(buffer, nullptr);
}

void TestPanel::defaultSystemEndToEnd()
{
    // The built-in system lists several cards: "Auto Find" shows the selection dialog, where the
    // user picks the card at FC 1 of the carrier in slot 3.
    qxsim::loadDefaultSystem();
    std::unique_ptr<qx4716fp_App> panel;
    // Set only when the wanted entry was found and confirmed, so a tree without it fails at the
    // check below.
    bool picked = false;
    {
        ModalAnswerer answerer;
        answerConnection(answerer, Mode::Card);
        answerer.then([&](QWidget *w) {
            auto *select = qobject_cast<qx2150fp_fcSelect *>(w);
            if (!select)
                return;
            for (QTreeWidgetItemIterator it(select->treeWidget); *it; ++it) {
                QTreeWidgetItem *item = *it;
                // The tree items carry their data in the status tip role: the carrier's resource
                // name in column 1 and the function card number in column 0. Entries that cannot
                // be selected are passed over.
                if (item->data(1, Qt::StatusTipRole).toString() == "VXI0::3::INSTR" &&
                    item->data(0, Qt::StatusTipRole).toInt() == 1 &&
                    (item->flags() & Qt::ItemIsSelectable)) {
                    select->treeWidget->setCurrentItem(item);
                    item->setSelected(true);
                    picked = true;
                    select->okButton->click();
                    // Leaves at once after the click, since the dialog has been closed and the
                    // loop has nothing more to find.
                    return;
                }
            }
            // Reached when the entry is not in the tree. Closing the dialog keeps its modal loop
            // from waiting without end.
            select->reject();
        });
        panel = std::make_unique<qx4716fp_App>(&descriptor);
        QCOMPARE(answerer.unexpected(), 0);
    }
    QVERIFY(picked);
    QVERIFY(!panel->demoMode);
    const HardwareRows rows = aboutHardware(panel.get());
    QCOMPARE(rows.serialNumber, QString("47160001"));
    QCOMPARE(rows.deviceModel, QString("4716-AA"));

    panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
    QVERIFY(panel->m_output->isVisible());
    QVERIFY(panel->m_tabs->isVisible());

    // The dialog shows the card's settings; OK writes the user's change onto the card.
    const ViSession vi = panel->d_vi;
    // Set through the driver, past the panel, so the dialog can show it only by reading the card.
    QCOMPARE(qx4716_setTimeBase(vi, 5), VI_SUCCESS);
    int shownTimeBase = -1;
    {
        ModalAnswerer answerer;
        answerer.then([&](QWidget *w) {
            auto *dlg = qobject_cast<fconfig *>(w);
            if (!dlg)
                return;
            // The list counts from 0 and the driver's time base from 1, so the value 5 on the card
            // must appear as index 4.
            shownTimeBase = dlg->tbfreq->currentIndex();
            // The clock source counts from 0 on both sides: index 1 is written to the card as 1.
            // It is the only setting the user changes here.
            dlg->clksource->setCurrentIndex(1);
            dlg->okButton->click();
        });
        panel->config();
        QCOMPARE(answerer.unexpected(), 0);
    }
    QCOMPARE(shownTimeBase, 4);
    // Neither -1 is a value expected back, so a getter that wrote nothing would be noticed.
    ViInt16 clock = -1;
    ViInt16 timeBase = -1;
    QCOMPARE(qx4716_getCClkSource(vi, &clock), VI_SUCCESS);
    QCOMPARE(qx4716_getTimeBase(vi, &timeBase), VI_SUCCESS);
    QCOMPARE(clock, ViInt16(1));
    // OK writes all settings, so the time base must come back as the 5 it was read as, not as the
    // index 4.
    QCOMPARE(timeBase, ViInt16(5));
    // The panel must be gone before the count, since its own session would otherwise still be
    // open.
    panel.reset();
    QCOMPARE(qxsim::openObjectCount(), 0);
}

// Creates a full QApplication, which the panel's widgets need.
QTEST_MAIN(TestPanel)
#include "tst_panel.moc"
