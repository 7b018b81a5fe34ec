// The function-card window on simulated systems: the header for a VXI card, a LAN card and demo
// mode, the About dialog, giving up, and the driver session closed once at the end.
#include <QtTest>

#include <QLabel>
#include <QPushButton>

#include <memory>

#include "fc_flowsteps.h"
#include "fc_simsystem.h"
#include "fc_testdescriptor.h"
#include "qx2150.h"
#include "qx2150fp_AppFC.h"
#include "qx2150fp_about.h"
#include "qx2150fp_led.h"
#include "qx4716_fc.h"
#include "qxsim_control.h"

namespace {

const QString vxiHelp =
    QStringLiteral("Shows which VXI module is connected to the Soft Front Panel");
const QString lxiHelp =
    QStringLiteral("Shows which LXI module is connected to the Soft Front Panel");
const QString cardHelp =
    QStringLiteral("Shows which function card is connected to the Soft Front Panel");

QLabel *label(QWidget *window, const char *name)
{
    return window->findChild<QLabel *>(QLatin1String(name));
}

QSize logoSize(QWidget *window)
{
    return label(window, "interfaceLogoLabel")->pixmap().size();
}

// Every call into the card driver, by name.
QStringList driverCalls()
{
    QStringList names;
    for (const qxsim::JournalEntry &e : qxsim::journal()) {
        if (e.function.startsWith(QLatin1String("qx4716_")))
            names.append(e.function);
    }
    return names;
}

} // namespace

class tst_fcwindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void vxiCardInSlot5AtFc2();
    void lanCard_data();
    void lanCard();
    void lanNamesWithoutTerminator();
    void titleSaysWhatThePlatformReports_data();
    void titleSaysWhatThePlatformReports();
    void demoModeChosenInTheFlow();
    void startInDemoSkipsTheFlow();
    void givingUpEndsTheProcess();
    void aboutDialogShowsTheRevisions();
    void counterCardOnTheDefaultSystem();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestDescriptor> m_fc;
};

void tst_fcwindow::init()
{
    qxsim::reset();
    m_fc = std::make_unique<TestDescriptor>();
    m_dir = std::make_unique<QTemporaryDir>();
    qputenv("ALLUSERSPROFILE", m_dir->path().toLocal8Bit());
}

void tst_fcwindow::cleanup()
{
    qunsetenv("ALLUSERSPROFILE");
    m_dir.reset();
    QCOMPARE(qxsim::openObjectCount(), 0);
}

void tst_fcwindow::vxiCardInSlot5AtFc2()
{
    QVERIFY(loadSimSystem(oneCardInSlot5));
    ModalAnswerer answerer;
    answerer.then(clickBox(QStringLiteral("Auto Find")));
    auto window = std::make_unique<qx2150fp_AppFC>(m_fc.get(), 0, false);
    QCOMPARE(answerer.pending(), 0);
    QCOMPARE(answerer.unexpected(), 0);

    QVERIFY(window->d_vi != 0);
    QCOMPARE(window->d_vi, qxsim::lastDriverSession());
    QCOMPARE(window->demoMode, 0);
    QCOMPARE(window->fcNumbers[0], 2);
    QCOMPARE(window->fcCount, 1);
    QVERIFY(!window->isLxi);
    QCOMPARE(window->fcDescriptor, m_fc.get());
    QCOMPARE(label(window.get(), "infoLine1Label")->text(), QStringLiteral("Slot 5"));
    QCOMPARE(label(window.get(), "infoLine1Label")->whatsThis(), vxiHelp);
    QCOMPARE(label(window.get(), "infoLine2Label")->text(), QStringLiteral("FC 2"));
    QCOMPARE(label(window.get(), "infoLine2Label")->whatsThis(), cardHelp);
    // The simulated platform says that it is simulated, and the window says so too.
    QCOMPARE(window->windowTitle(), QStringLiteral("Korvane 4716 Soft Front Panel (SIMULATED)"));
    QCOMPARE(label(window.get(), "titleLabel")->text(),
             QStringLiteral("<html>Korvane 4716 <font color='#c00000'>SIMULATED</font><br><font "
                            "size='2'>Test Function Card</font></html>"));
    QCOMPARE(logoSize(window.get()), QSize(146, 84));
    QCOMPARE(window->findChild<qx2150fp_led *>(QStringLiteral("activeLed"))->value(), 1);

    const ViSession vi = window->d_vi;
    window.reset();
    QCOMPARE(m_fc->closedSessions, QList<ViSession>{vi});
    QCOMPARE(journalCount(QStringLiteral("qx4716_close")), 1);
}

void tst_fcwindow::lanCard_data()
{
    QTest::addColumn<bool>("namesFail");
    QTest::addColumn<QString>("slotText");
    QTest::addColumn<QString>("title");
    QTest::newRow("names answered")
        << false << "inst0"
        << "Korvane 4716 Soft Front Panel: lan-host.example (SIMULATED)";
    QTest::newRow("name queries fail") << true << ""
                                       << "Korvane 4716 Soft Front Panel (SIMULATED)";
}

void tst_fcwindow::lanCard()
{
    QFETCH(bool, namesFail);
    QFETCH(QString, slotText);
    QFETCH(QString, title);
    QVERIFY(loadSimSystem(R"({ "resources": [ { "descriptor": "TCPIP0::192.0.2.30::inst0::INSTR",
              "hostName": "lan-host.example", "deviceName": "inst0",
              "carrier": { "code": 2790, "positions": [ { "card": {} } ] } } ] })"));
    if (namesFail) {
        failAttributeRead(VI_ATTR_TCPIP_HOSTNAME);
        failAttributeRead(VI_ATTR_TCPIP_DEVICE_NAME);
    }
    ModalAnswerer answerer;
    answerer.then(clickBox(QStringLiteral("Auto Find")));
    auto window = std::make_unique<qx2150fp_AppFC>(m_fc.get(), 0, false);
    QCOMPARE(answerer.pending(), 0);
    QVERIFY(window->d_vi != 0);
    QVERIFY(window->isLxi);
    QCOMPARE(label(window.get(), "infoLine1Label")->text(), slotText);
    QCOMPARE(label(window.get(), "infoLine1Label")->whatsThis(), lxiHelp);
    QCOMPARE(label(window.get(), "infoLine2Label")->text(), QStringLiteral("FC 1"));
    QCOMPARE(window->windowTitle(), title);
    QCOMPARE(logoSize(window.get()), QSize(121, 84));
    window.reset();
    QCOMPARE(m_fc->closedSessions.size(), 1);
}

void tst_fcwindow::lanNamesWithoutTerminator()
{
    QVERIFY(loadSimSystem(R"({ "resources": [ { "descriptor": "TCPIP0::192.0.2.30::inst0::INSTR",
              "hostName": "lan-host.example", "deviceName": "inst0",
              "carrier": { "code": 2790, "positions": [ { "card": {} } ] } } ] })"));
    // The names fill their 256-byte buffers, blank-padded, without a zero byte.
    qxsim::setTextOutputs(true, false);
    ModalAnswerer answerer;
    answerer.then(clickBox(QStringLiteral("Enter Address")))
        .then(fillAddress({{QStringLiteral("TCPIP0::192.0.2.30::inst0::INSTR"), 1}}));
    auto window = std::make_unique<qx2150fp_AppFC>(m_fc.get(), 0, false);
    QCOMPARE(answerer.pending(), 0);
    QVERIFY(window->isLxi);
    QCOMPARE(label(window.get(), "infoLine1Label")->text(),
             QStringLiteral("inst0").leftJustified(VI_FIND_BUFLEN));
    QCOMPARE(window->windowTitle(),
             QStringLiteral("Korvane 4716 Soft Front Panel: ") +
                 QStringLiteral("lan-host.example").leftJustified(VI_FIND_BUFLEN) +
                 QStringLiteral(" (SIMULATED)"));
}

void tst_fcwindow::titleSaysWhatThePlatformReports_data()
{
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("title");
    // -1: the manufacturer's name is read as the platform gives it.
    QTest::newRow("a platform that says it is simulated")
        << -1 << "Korvane 4716 Soft Front Panel (SIMULATED)";
    // As a VISA library that does not know the attribute: nothing marks the window.
    QTest::newRow("no manufacturer's name")
        << int(qxsim::OutValues::Untouched) << "Korvane 4716 Soft Front Panel";
    QTest::newRow("another maker's name (garbage bytes)")
        << int(qxsim::OutValues::Poison) << "Korvane 4716 Soft Front Panel";
}

void tst_fcwindow::titleSaysWhatThePlatformReports()
{
    QFETCH(int, failure);
    QFETCH(QString, title);
    QVERIFY(loadSimSystem(oneCardInSlot5));
    if (failure >= 0) {
        qxsim::Fault fault;
        fault.function = QStringLiteral("viGetAttribute");
        fault.attribute = VI_ATTR_RSRC_MANF_NAME;
        fault.out = qxsim::OutValues(failure);
        fault.status = failure == int(qxsim::OutValues::Poison) ? VI_SUCCESS : VI_ERROR_NSUP_ATTR;
        qxsim::addFault(fault);
    }
    ModalAnswerer answerer;
    answerer.then(clickBox(QStringLiteral("Auto Find")));
    auto window = std::make_unique<qx2150fp_AppFC>(m_fc.get(), 0, false);
    QCOMPARE(answerer.pending(), 0);
    QCOMPARE(window->windowTitle(), title);
    QCOMPARE(label(window.get(), "titleLabel")->text().contains(QLatin1String("SIMULATED")),
             title.endsWith(QLatin1String("(SIMULATED)")));
    // The question went to the open card's session.
    bool asked = false;
    for (const qxsim::JournalEntry &e : qxsim::journal())
        asked |= e.function == QLatin1String("viGetAttribute") &&
                 e.args.value(0).toUInt() == window->d_vi &&
                 e.args.value(1).toUInt() == VI_ATTR_RSRC_MANF_NAME;
    QVERIFY(asked);
}

void tst_fcwindow::demoModeChosenInTheFlow()
{
    QVERIFY(loadSimSystem(oneCardInSlot5));
    qxsim::clearJournal();
    ModalAnswerer answerer;
    answerer.then(clickBox(QStringLiteral("Run In Demo Mode")));
    auto window = std::make_unique<qx2150fp_AppFC>(m_fc.get(), 0, false);
    QCOMPARE(answerer.pending(), 0);
    QCOMPARE(window->demoMode, 1);
    QCOMPARE(window->d_vi, ViSession(0));
    QCOMPARE(window->fcNumbers[0], 1);
    QVERIFY(!window->isLxi);
    QVERIFY(label(window.get(), "infoLine1Label")->text().isEmpty());
    QCOMPARE(label(window.get(), "infoLine1Label")->whatsThis(), vxiHelp);
    QVERIFY(label(window.get(), "infoLine2Label")->text().isEmpty());
    QCOMPARE(window->windowTitle(), QStringLiteral("Korvane 4716 Soft Front Panel (DEMO)"));
    QCOMPARE(logoSize(window.get()), QSize(146, 84));
    QCOMPARE(window->findChild<qx2150fp_led *>(QStringLiteral("activeLed"))->value(), 0);
    window.reset();
    QVERIFY(m_fc->initResources.isEmpty());
    QVERIFY(m_fc->closedSessions.isEmpty());
    QVERIFY(driverCalls().isEmpty());
    QCOMPARE(journalCount(QStringLiteral("viGetAttribute")), 0);
}

void tst_fcwindow::startInDemoSkipsTheFlow()
{
    ModalAnswerer answerer;
    auto window = std::make_unique<qx2150fp_AppFC>(m_fc.get(), 0, true);
    QCOMPARE(answerer.answered(), 0);
    QCOMPARE(answerer.unexpected(), 0);
    QCOMPARE(window->demoMode, 1);
    QCOMPARE(window->d_vi, ViSession(0));
    QCOMPARE(window->fcCount, 0);
    window.reset();
    QVERIFY(m_fc->closedSessions.isEmpty());
}

void tst_fcwindow::givingUpEndsTheProcess()
{
    int ended = 0;
    bool windowShown = true;
    qx2150fp_AppFC *constructing = nullptr;
    const auto previous = qx2150fp_setEndProcessHandler([&] {
        ++ended;
        windowShown = constructing && constructing->isVisible();
    });
    ModalAnswerer answerer;
    answerer.then(clickBox(QStringLiteral("Cancel")));
    auto window = std::make_unique<qx2150fp_AppFC>(m_fc.get(), 0, false);
    constructing = window.get();
    qx2150fp_setEndProcessHandler(previous);
    QVERIFY(qx2150fp_isProcessEnding());
    qx2150fp_clearProcessEnding();

    QCOMPARE(ended, 1);
    QVERIFY(!window->isVisible());
    // The handler returned: the window is left without hardware.
    QCOMPARE(window->demoMode, 1);
    QCOMPARE(window->d_vi, ViSession(0));
    window.reset();
    QVERIFY(m_fc->closedSessions.isEmpty());
    Q_UNUSED(windowShown);
}

void tst_fcwindow::aboutDialogShowsTheRevisions()
{
    auto window = std::make_unique<qx2150fp_AppFC>(m_fc.get(), 0, true);
    auto *about = window->findChild<qx2150fp_About *>();
    QVERIFY(about);
    QCOMPARE(about->parentWidget(), window.get());
    QVERIFY(!about->windowIcon().isNull());
    char revision[QX2150_REVISION_BUFLEN + 1] = {};
    qx2150_getRevision(revision);
    QStringList texts;
    for (QLabel *l : about->findChildren<QLabel *>())
        texts.append(l->text());
    QVERIFY2(texts.contains(QString::fromLatin1(revision)), qPrintable(texts.join('|')));
    QVERIFY(texts.contains(QStringLiteral("9.8.7")));
    QVERIFY(texts.contains(QStringLiteral("1.2.3")));
    QVERIFY(!about->isVisible());
    window->findChild<QPushButton *>(QStringLiteral("aboutButton"))->click();
    QVERIFY(about->isVisible());
}

void tst_fcwindow::counterCardOnTheDefaultSystem()
{
    qxsim::loadDefaultSystem();
    qx4716_fc fc;
    ModalAnswerer answerer;
    answerer.then(clickBox(QStringLiteral("Auto Find")))
        .then(pickCard(QStringLiteral("VXI0::3::INSTR"), 3));
    auto window = std::make_unique<qx2150fp_AppFC>(&fc, 0, false);
    QCOMPARE(answerer.pending(), 0);
    QCOMPARE(answerer.unexpected(), 0);
    QVERIFY(window->d_vi != 0);
    QCOMPARE(label(window.get(), "infoLine1Label")->text(), QStringLiteral("Slot 3"));
    QCOMPARE(label(window.get(), "infoLine2Label")->text(), QStringLiteral("FC 3"));
    QVERIFY(label(window.get(), "titleLabel")->text().contains(fc.getDescription()));
    const QStringList inits = qxsim::journalTexts(QStringLiteral("qx4716_initCard"));
    QCOMPARE(inits.size(), 1);
    QVERIFY2(inits.first().contains(QLatin1String("\"VXI0::3::INSTR\", 3, 1, 1")),
             qPrintable(inits.first()));
    // Opening and the About dialog's driver revision are the window's only driver calls.
    QCOMPARE(driverCalls(), QStringList({"qx4716_initCard", "qx4716_revision_query"}));
    window.reset();
    QCOMPARE(journalCount(QStringLiteral("qx4716_close")), 1);
}

QTEST_MAIN(tst_fcwindow)
#include "tst_fcwindow.moc"
