// The connection flow on simulated systems: every answer of the first box and what follows for no,
// one and several cards, the address path with its checks, and the boxes that say why a card
// could not be opened.
#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

#include "fc_flowsteps.h"
#include "fc_simsystem.h"
#include "fc_testdescriptor.h"
#include "qx2150.h"
#include "qxsim_control.h"

namespace {

// Title for the default model; unavailable() spells out the one for 6216 itself.
const QString flowTitle = QStringLiteral("Korvane 4716 SFP: Select Function Card");

// A serial port and nothing else.
const QByteArray noCard = R"({ "resources": [ { "descriptor": "ASRL1::INSTR" } ] })";

// Answers a box that must ignore Escape and its close button, then clicks `button`.
ModalAnswerer::Step clickBoxWithoutEscape(const QString &button, SeenBox *seen, bool *stayedOpen)
{
    // Captures by value because the step runs later, inside selectCard(), when the button argument
    // may be gone. The two pointers are copied as pointers, so the caller's variables must live
    // until the flow has ended.
    return [=](QWidget *w) {
        QTest::keyClick(w, Qt::Key_Escape);
        w->close();
        *stayedOpen = w->isVisible();
        // The visibility has been read after both attempts and before this click, so a box that
        // gave way to either one is reported as closed.
        clickBox(button, seen)(w);
    };
}

} // namespace

// Each test queues its answers in a ModalAnswerer before calling selectCard(), because that call
// does not return until the last box is answered. Afterwards the outcome is read from m_dialog and
// the calls to the driver from what m_fc recorded. A pending() of 0 shows that the flow reached
// all queued boxes, and an unexpected() of 0 that it showed no further ones.
class tst_fcflow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void firstBox();
    void firstBoxGivingUp_data();
    void firstBoxGivingUp();
    void demoMode();
    void notFound_data();
    void notFound();
    void oneCardOpensWithoutSelection();
    void severalCardsOfferTheSelection();
    void cancellingTheSelectionGivesUp();
    void cancellingTheAddressReturnsToTheFirstBox();
    void addressCheck_data();
    void addressCheck();
    void addressOpensTheTypedCard();
    void unavailable_data();
    void unavailable();
    void unavailableTryAgainReturnsToTheFirstBox();
    void positiveInitStatusClosesTheSession();
    void unavailableQuotesDriverMarkupAsText();

private:
    // The order matters: m_dialog holds a plain pointer to *m_fc, so it is declared after it and
    // destroyed before it. cleanup() resets them in the same sequence.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestDescriptor> m_fc;
    std::unique_ptr<qx2150fp_fcSelect> m_dialog;
};

void tst_fcflow::init()
{
    qxsim::reset();
    m_dir = std::make_unique<QTemporaryDir>();
    // Keeps the address dialog away from the real user's stored descriptors and makes its first
    // row start with the default address.
    qputenv("ALLUSERSPROFILE", m_dir->path().toLocal8Bit());
    m_fc = std::make_unique<TestDescriptor>();
    m_dialog = std::make_unique<qx2150fp_fcSelect>(m_fc.get(), 0);
}

void tst_fcflow::cleanup()
{
    // After a successful flow the session belongs to the caller, here the test. When a test has
    // set a nonzero initStatus, the result of opening is scripted, so there is nothing to close at
    // this point.
    if (m_dialog && m_dialog->vi != 0 && !m_fc->initStatus)
        qx4716_close(m_dialog->vi);
    m_dialog.reset();
    m_fc.reset();
    qunsetenv("ALLUSERSPROFILE");
    m_dir.reset();
    // Comes last, when the session is closed and the dialog is gone, so that an object the flow
    // itself left open makes the test fail.
    QCOMPARE(qxsim::openObjectCount(), 0);
}

void tst_fcflow::firstBox()
{
    ModalAnswerer answerer;
    SeenBox seen;
    QIcon icon;
    // The icon has to be taken inside the step, since the box is there only while selectCard() is
    // running.
    answerer.then([&](QWidget *w) {
        icon = w->windowIcon();
        clickBox(QStringLiteral("Cancel"), &seen)(w);
    });
    QVERIFY(!m_dialog->selectCard());
    QCOMPARE(seen.title, flowTitle);
    QCOMPARE(seen.text, QStringLiteral("How to connect to 4716 Function Card?"));
    QCOMPARE(seen.buttons.size(), 4);
    // Checks presence and not order, passing the name as the message so that a failure tells which
    // button is missing.
    for (const char *b : {"Auto Find", "Run In Demo Mode", "Enter Address", "Cancel"})
        QVERIFY2(seen.buttons.contains(QLatin1String(b)), b);
    QCOMPARE(seen.defaultButton, QStringLiteral("Auto Find"));
    QVERIFY(seen.hasEscape);
    QVERIFY(!icon.isNull());
    QCOMPARE(answerer.unexpected(), 0);
}

void tst_fcflow::firstBoxGivingUp_data()
{
    QTest::addColumn<int>("how");
    QTest::newRow("Cancel") << 0;
    QTest::newRow("Escape acts as Cancel") << 1;
    QTest::newRow("title-bar close acts as Cancel") << 2;
}

void tst_fcflow::firstBoxGivingUp()
{
    QFETCH(int, how);
    ModalAnswerer answerer;
    answerer.then([&](QWidget *w) {
        // 0 clicks Cancel, 1 presses Escape and 2 closes the window; the three have to end alike,
        // with selectCard() returning false and no card opened.
        if (how == 0)
            clickBox(QStringLiteral("Cancel"))(w);
        else if (how == 1)
            QTest::keyClick(w, Qt::Key_Escape);
        else
            w->close();
    });
    QVERIFY(!m_dialog->selectCard());
    QCOMPARE(answerer.pending(), 0);
    QCOMPARE(answerer.unexpected(), 0);
    QVERIFY(m_fc->initResources.isEmpty());
}

void tst_fcflow::demoMode()
{
    // A card is present on purpose: the empty journal at the end then shows that demo mode ignored
    // it, not that there was nothing to find.
    QVERIFY(loadSimSystem(oneCardInSlot5));
    // Cleared after loading so that the journal holds just what selectCard() causes.
    qxsim::clearJournal();
    ModalAnswerer answerer;
    answerer.then(clickBox(QStringLiteral("Run In Demo Mode")));
    QVERIFY(m_dialog->selectCard());
    QCOMPARE(m_dialog->demoMode, 1);
    // Demo mode reports card 1 at VXI0::1::INSTR, although the simulated card is number 2 at
    // VXI0::5::INSTR, so these values do not come from the system.
    QCOMPARE(m_dialog->fcNumbers[0], qint16(1));
    QCOMPARE(m_dialog->resourceList, QStringLiteral("VXI0::1::INSTR"));
    QCOMPARE(m_dialog->fcCount, 1);
    QCOMPARE(m_dialog->vi, ViSession(0));
    QVERIFY(m_fc->initResources.isEmpty());
    QVERIFY(qxsim::journal().isEmpty()); // no platform call at all
}

// Demo mode is the one answer that makes selectCard() succeed. Try Again ends with false because
// the test then cancels the first box.
void tst_fcflow::notFound_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("demo");
    QTest::newRow("Try Again shows the first box again") << "Try Again" << false << 0;
    QTest::newRow("Run In Demo Mode") << "Run In Demo Mode" << true << 1;
    QTest::newRow("Cancel gives up") << "Cancel" << false << 0;
}

void tst_fcflow::notFound()
{
    QFETCH(QString, answer);
    QFETCH(bool, result);
    QFETCH(int, demo);
    QVERIFY(loadSimSystem(noCard));
    qxsim::clearJournal();
    ModalAnswerer answerer;
    SeenBox seen;
    bool stayedOpen = false;
    answerer.then(clickBox(QStringLiteral("Auto Find")))
        .then(clickBoxWithoutEscape(answer, &seen, &stayedOpen));
    // Try Again brings the first box back, which needs one more answer; without it the flow would
    // wait for a reply that is not queued.
    if (answer == QLatin1String("Try Again"))
        answerer.then(clickBox(QStringLiteral("Cancel")));
    QCOMPARE(m_dialog->selectCard(), result);
    QCOMPARE(m_dialog->demoMode, demo);
    QCOMPARE(answerer.pending(), 0);
    QCOMPARE(answerer.unexpected(), 0);
    QCOMPARE(seen.title, flowTitle);
    QCOMPARE(seen.text, QStringLiteral("No 4716 Function Card found on your system."));
    QCOMPARE(seen.buttons, QStringList({"Try Again", "Run In Demo Mode", "Cancel"}));
    QCOMPARE(seen.defaultButton, QStringLiteral("Try Again"));
    // Unlike the first box, this one has no escape button, so Escape and the title bar cannot
    // stand for Cancel. The step tries both, and stayedOpen confirms it.
    QVERIFY(!seen.hasEscape);
    QVERIFY(stayedOpen);
    // "Try Again" returns to the question; it does not search by itself.
    QCOMPARE(journalCount(QStringLiteral("viFindRsrc")), 1);
    QVERIFY(m_fc->initResources.isEmpty());
}

void tst_fcflow::oneCardOpensWithoutSelection()
{
    QVERIFY(loadSimSystem(oneCardInSlot5));
    ModalAnswerer answerer;
    answerer.then(clickBox(QStringLiteral("Auto Find")));
    QVERIFY(m_dialog->selectCard());
    QCOMPARE(answerer.pending(), 0);
    QCOMPARE(answerer.unexpected(), 0); // no selection dialog
    // The address and card number come from the search, and the card is opened exactly once.
    QCOMPARE(m_fc->initResources, QList<QByteArray>{"VXI0::5::INSTR"});
    QCOMPARE(m_fc->initNumbers, QList<ViUInt16>{2});
    // The flow asks the driver for both an identity check and a reset when it opens the card.
    QCOMPARE(m_fc->lastIdQuery, ViBoolean(1));
    QCOMPARE(m_fc->lastReset, ViBoolean(1));
    QCOMPARE(m_dialog->fcCount, 1);
    QCOMPARE(m_dialog->demoMode, 0);
    QVERIFY(m_dialog->vi != 0);
    // The session handed to the caller is the one the simulated driver opened, not a copy of some
    // earlier handle.
    QCOMPARE(m_dialog->vi, qxsim::lastDriverSession());
}

void tst_fcflow::severalCardsOfferTheSelection()
{
    // The default system holds more than one matching card, which is what brings up the selection
    // dialog.
    qxsim::loadDefaultSystem();
    ModalAnswerer answerer;
    answerer.then(clickBox(QStringLiteral("Auto Find")))
        .then(pickCard(QStringLiteral("VXI0::3::INSTR"), 1));
    QVERIFY(m_dialog->selectCard());
    QCOMPARE(answerer.pending(), 0);
    QCOMPARE(answerer.unexpected(), 0);
    // Just the picked card is opened; the others that the search found are not.
    QCOMPARE(m_fc->initResources, QList<QByteArray>{"VXI0::3::INSTR"});
    QCOMPARE(m_fc->initNumbers, QList<ViUInt16>{1});
    QCOMPARE(m_dialog->fcCount, 1);
    QVERIFY(m_dialog->vi != 0);
}

// Cancelling here ends the whole flow, in contrast to the address dialog, where it leads back to
// the first box.
void tst_fcflow::cancellingTheSelectionGivesUp()
{
    qxsim::loadDefaultSystem();
    ModalAnswerer answerer;
    answerer.then(clickBox(QStringLiteral("Auto Find"))).then(pickCard(QString(), 0));
    QVERIFY(!m_dialog->selectCard());
    QCOMPARE(answerer.pending(), 0);
    QVERIFY(m_fc->initResources.isEmpty());
}

// The third step is what proves the return: the first box has to appear again to use it up. No
// simulated system is loaded, as this path searches for nothing.
void tst_fcflow::cancellingTheAddressReturnsToTheFirstBox()
{
    ModalAnswerer answerer;
    answerer.then(clickBox(QStringLiteral("Enter Address")))
        .then(fillAddress({}, false))
        .then(clickBox(QStringLiteral("Cancel")));
    QVERIFY(!m_dialog->selectCard());
    QCOMPARE(answerer.pending(), 0);
    QCOMPARE(answerer.unexpected(), 0);
    QVERIFY(m_fc->initResources.isEmpty());
}

// Each shownAgain entry is one row of the reopened dialog, written as descriptor|card. It shows
// that the input is stored before it is checked, so the user does not have to type it again after
// the warning.
void tst_fcflow::addressCheck_data()
{
    QTest::addColumn<int>("model");
    QTest::addColumn<QStringList>("descriptors");
    QTest::addColumn<QList<int>>("numbers");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<QStringList>("shownAgain");
    const QString one =
        QStringLiteral("Please enter the resource descriptor and select the Function Card number.");
    const QString several = QStringLiteral(
        "Please enter the resource descriptors and select the Function Card numbers.");
    QTest::newRow("one row, no card number")
        << 0x4716 << QStringList{"VXI0::5::INSTR"} << QList<int>{0} << one
        << QStringList{"VXI0::5::INSTR|Select"};
    // An empty descriptor is not kept in the history, so the first row offers the default address
    // again, while the chosen FC 2 is kept.
    QTest::newRow("one row, empty descriptor") << 0x4716 << QStringList{""} << QList<int>{2} << one
                                               << QStringList{"TCPIP::192.0.2.10::INSTR|FC 2"};
    // Two rows are entered but eight are listed, because the dialog shows the disabled rows as
    // well. One incomplete row is enough for the warning, though the first is complete.
    QTest::newRow("two rows, second without number")
        << 0x6216 << QStringList{"VXI0::5::INSTR", "VXI0::6::INSTR"} << QList<int>{2, 0} << several
        << QStringList{"VXI0::5::INSTR|FC 2",
                       "VXI0::6::INSTR|Select",
                       "|Select",
                       "|Select",
                       "|Select",
                       "|Select",
                       "|Select",
                       "|Select"};
    // Only the first row falls back to the default address; card numbers 1 to 3 stay with their
    // rows.
    QTest::newRow("three rows, first without descriptor")
        << 0x6224 << QStringList{"", "VXI0::6::INSTR", "VXI0::7::INSTR"} << QList<int>{1, 2, 3}
        << several
        << QStringList{"TCPIP::192.0.2.10::INSTR|FC 1",
                       "VXI0::6::INSTR|FC 2",
                       "VXI0::7::INSTR|FC 3",
                       "|Select",
                       "|Select",
                       "|Select",
                       "|Select",
                       "|Select"};
}

void tst_fcflow::addressCheck()
{
    QFETCH(int, model);
    QFETCH(QStringList, descriptors);
    QFETCH(QList<int>, numbers);
    QFETCH(QString, warning);
    QFETCH(QStringList, shownAgain);
    m_fc->modelCode = model;
    // init() has built a dialog for the default model, so a new one is made after the model code
    // has changed.
    m_dialog = std::make_unique<qx2150fp_fcSelect>(m_fc.get(), 0);
    QList<QPair<QString, int>> rows;
    for (int i = 0; i < descriptors.size(); ++i)
        rows.append({descriptors[i], numbers[i]});

    ModalAnswerer answerer;
    SeenBox seen;
    QStringList shown;
    // The boxes in order: the question, the address rows, the warning, the address rows again, and
    // after cancelling those the question once more.
    answerer.then(clickBox(QStringLiteral("Enter Address")))
        .then(fillAddress(rows))
        .then(clickBox(QStringLiteral("OK"), &seen))
        .then(fillAddress({}, false, &shown)) // shown again with what was stored
        .then(clickBox(QStringLiteral("Cancel")));
    QVERIFY(!m_dialog->selectCard());
    QCOMPARE(answerer.pending(), 0);
    QCOMPARE(answerer.unexpected(), 0);
    QCOMPARE(seen.text, warning);
    // Compares the end of the title, which leaves the part before it open.
    QVERIFY(seen.title.endsWith(QLatin1String(" SFP Warning message")));
    QCOMPARE(shown, shownAgain);
    QVERIFY(m_fc->initResources.isEmpty());
}

// The typed address gives the same driver call as Auto Find does for this card in
// oneCardOpensWithoutSelection(), with no search result involved.
void tst_fcflow::addressOpensTheTypedCard()
{
    QVERIFY(loadSimSystem(oneCardInSlot5));
    ModalAnswerer answerer;
    answerer.then(clickBox(QStringLiteral("Enter Address")))
        .then(fillAddress({{QStringLiteral("VXI0::5::INSTR"), 2}}));
    QVERIFY(m_dialog->selectCard());
    QCOMPARE(answerer.pending(), 0);
    QCOMPARE(answerer.unexpected(), 0);
    QCOMPARE(m_fc->initResources, QList<QByteArray>{"VXI0::5::INSTR"});
    QCOMPARE(m_fc->initNumbers, QList<ViUInt16>{2});
    QCOMPARE(m_dialog->resourceList, QStringLiteral("VXI0::5::INSTR"));
    QCOMPARE(m_dialog->fcCount, 1);
    QVERIFY(m_dialog->vi != 0);
}

// An empty driverText means that the driver has no message for the status; the box then has to
// show the carrier library's text.
void tst_fcflow::unavailable_data()
{
    QTest::addColumn<int>("model");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("driverText");
    QTest::addColumn<QString>("start");
    QTest::newRow("one card, driver's text") << 0x4716 << 1 << "Card not answering"
                                             << "Selected 4716 Function Card is unavailable.";
    QTest::newRow("one card, carrier library's text")
        << 0x4716 << 1 << ""
        << "Selected 4716 Function Card is unavailable.";
    QTest::newRow("several cards") << 0x6216 << 2 << "Card not answering"
                                   << "At least one selected 6216 Function Card is unavailable.";
}

void tst_fcflow::unavailable()
{
    QFETCH(int, model);
    QFETCH(int, rows);
    QFETCH(QString, driverText);
    QFETCH(QString, start);
    const ViStatus failure = VI_ERROR_RSRC_NFOUND;
    m_fc->modelCode = model;
    m_fc->initStatus = failure;
    m_fc->errorText = driverText;
    // Rebuilt so that the dialog is constructed with the model code of this data row.
    m_dialog = std::make_unique<qx2150fp_fcSelect>(m_fc.get(), 0);

    QString errorText = driverText;
    // Repeats the expected fallback: the same status goes to the carrier library when the driver
    // gives no text.
    if (errorText.isEmpty()) {
        char message[QX2150_ERRMSG_BUFLEN] = {};
        qx2150_errorMessage(failure, message);
        errorText = QString::fromLatin1(message);
    }
    QList<QPair<QString, int>> entered;
    // Row 0 becomes VXI0::5::INSTR with card 1, row 1 becomes VXI0::6::INSTR with card 2.
    for (int i = 0; i < rows; ++i)
        entered.append({QStringLiteral("VXI0::%1::INSTR").arg(i + 5), i + 1});

    ModalAnswerer answerer;
    SeenBox seen;
    bool stayedOpen = false;
    answerer.then(clickBox(QStringLiteral("Enter Address")))
        .then(fillAddress(entered))
        .then(clickBoxWithoutEscape(QStringLiteral("Cancel"), &seen, &stayedOpen));
    QVERIFY(!m_dialog->selectCard());
    QCOMPARE(answerer.pending(), 0);
    QCOMPARE(answerer.unexpected(), 0);
    // Several cards are opened by one call with the descriptors joined by commas, not by one call
    // per card.
    QCOMPARE(m_fc->initResources,
             QList<QByteArray>{rows == 1 ? "VXI0::5::INSTR" : "VXI0::5::INSTR,VXI0::6::INSTR"});
    // The driver is asked for its text once, with the very status that opening returned.
    QCOMPARE(m_fc->errorQueries, QList<ViStatus>{failure});
    QCOMPARE(seen.title, model == 0x4716
                             ? flowTitle
                             : QStringLiteral("Korvane 6216 SFP: Select Function Card"));
    QCOMPARE(seen.text, start + QStringLiteral("\nError: ") + errorText);
    QCOMPARE(seen.buttons, QStringList({"Try Again", "Cancel"}));
    QCOMPARE(seen.defaultButton, QStringLiteral("Try Again"));
    QVERIFY(!seen.hasEscape);
    QVERIFY(stayedOpen);
    // The count keeps the number of rows entered even though opening failed, so a caller must look
    // at the result of selectCard() or at vi, not at fcCount.
    QCOMPARE(m_dialog->fcCount, rows);
    QCOMPARE(m_dialog->vi, ViSession(0));
}

void tst_fcflow::unavailableTryAgainReturnsToTheFirstBox()
{
    m_fc->initStatus = VI_ERROR_TMO;
    m_fc->errorText = QStringLiteral("Timeout");
    ModalAnswerer answerer;
    // After Try Again the first box returns, not the address dialog, so demo mode can be chosen as
    // a way out of the failure.
    answerer.then(clickBox(QStringLiteral("Enter Address")))
        .then(fillAddress({{QStringLiteral("VXI0::5::INSTR"), 2}}))
        .then(clickBox(QStringLiteral("Try Again")))
        .then(clickBox(QStringLiteral("Run In Demo Mode")));
    QVERIFY(m_dialog->selectCard());
    QCOMPARE(answerer.pending(), 0);
    QCOMPARE(m_dialog->demoMode, 1);
    QCOMPARE(m_dialog->vi, ViSession(0));
    // The failed attempt is the single one; choosing demo mode afterwards does not try to open the
    // card again.
    QCOMPARE(m_fc->initResources.size(), 1);
}

void tst_fcflow::positiveInitStatusClosesTheSession()
{
    m_fc->initStatus = 0x3FFF0085; // a completion code: VISA has opened the session
    m_fc->errorText = QStringLiteral("Warning text");
    ModalAnswerer answerer;
    SeenBox seen;
    // Starts at a nonzero value so that the 0 checked below must have been read by the step.
    ViSession sessionWhileShown = 1;
    QList<ViSession> closedWhileShown;
    answerer.then(clickBox(QStringLiteral("Enter Address")))
        .then(fillAddress({{QStringLiteral("VXI0::5::INSTR"), 2}}))
        .then([&](QWidget *w) {
            // Both values are taken while the box is on screen, which shows that the session is
            // closed and vi cleared before the user answers, not afterwards.
            sessionWhileShown = m_dialog->vi;
            closedWhileShown = m_fc->closedSessions;
            clickBox(QStringLiteral("Cancel"), &seen)(w);
        });
    QVERIFY(!m_dialog->selectCard());
    QCOMPARE(seen.text,
             QStringLiteral("Selected 4716 Function Card is unavailable.\nError: Warning text"));
    QCOMPARE(closedWhileShown, QList<ViSession>{m_fc->scriptedSession});
    QCOMPARE(sessionWhileShown, ViSession(0));
    // The session is not closed a second time once the box has gone.
    QCOMPARE(m_fc->closedSessions.size(), 1);
}

// The driver's error text goes into the box as the characters it is.
void tst_fcflow::unavailableQuotesDriverMarkupAsText()
{
    m_fc->initStatus = VI_ERROR_TMO;
    // Qt's automatic text format would treat this as rich text, showing bold type and trying to
    // load the image.
    m_fc->errorText = QStringLiteral("<b>Timeout</b> <img src=\"/dev/zero\">");
    // No Qt text format has the value -1, so the comparison fails if the step never saw a
    // QMessageBox.
    int format = -1;
    QString shown;
    ModalAnswerer answerer;
    answerer.then(clickBox(QStringLiteral("Enter Address")))
        .then(fillAddress({{QStringLiteral("VXI0::5::INSTR"), 2}}))
        .then([&](QWidget *w) {
            if (auto *box = qobject_cast<QMessageBox *>(w)) {
                format = int(box->textFormat());
                shown = box->text();
            }
            clickBox(QStringLiteral("Cancel"))(w);
        });
    QVERIFY(!m_dialog->selectCard());
    // text() returns the string as it was set under each format, so the comparison after this one
    // could not reveal rendered markup by itself.
    QCOMPARE(format, int(Qt::PlainText));
    QCOMPARE(shown, QStringLiteral("Selected 4716 Function Card is unavailable.\nError: ") +
                        m_fc->errorText);
}

QTEST_MAIN(tst_fcflow)
#include "tst_fcflow.moc"
