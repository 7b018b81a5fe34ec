// The counter panel's keys: F5 starts and stops counting, F6 sends the software pulse, Ctrl+,
// opens the configuration; a disabled button ignores its key; the start button has the focus
// when the panel opens. No caption changes for them.
#include <QtTest>

#include <QPushButton>

#include "countingfixture.h"
#include "fconfig.h"

using namespace countingfixture;

class tst_panelkeys : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startHasTheFocus();
    void keysPressTheButtons();

private:
    // Shows the panel as start-up does and waits until it is the active window.
    bool showPanel();

    CountingPanel m_counting;
};

void tst_panelkeys::init()
{
    qxsim::reset();
}

void tst_panelkeys::cleanup()
{
    m_counting.close();
}

bool tst_panelkeys::showPanel()
{
    m_counting.panel->show();
    m_counting.panel->activateWindow();
    return QTest::qWaitForWindowActive(m_counting.panel.get());
}

void tst_panelkeys::startHasTheFocus()
{
    m_counting.openDemo();
    QVERIFY(showPanel());
    QCOMPARE(QApplication::focusWidget(), m_counting.panel->m_startButton);
}

void tst_panelkeys::keysPressTheButtons()
{
    m_counting.openCard();
    qx4716fp_App &panel = *m_counting.panel;
    QVERIFY(showPanel());
    const QStringList captions = {panel.m_configButton->text(), panel.m_startButton->text(),
                                  panel.m_trigButton->text()};

    QTest::keyClick(&panel, Qt::Key_F5);
    QTRY_VERIFY(panel.m_startButton->isChecked());
    QCOMPARE(journalCount("qx4716_startDAQ"), 1);

    QTest::keyClick(&panel, Qt::Key_F6);
    QTRY_COMPARE(journalCount("qx4716_softTrigger"), 1);

    // While counting the configuration button is disabled, and with it its key: the key would
    // press the button at once, before its click.
    QVERIFY(!panel.m_configButton->isEnabled());
    QTest::keyClick(&panel, Qt::Key_Comma, Qt::ControlModifier);
    QVERIFY(!panel.m_configButton->isDown());

    QTest::keyClick(&panel, Qt::Key_F5);
    QTRY_VERIFY(!panel.m_startButton->isChecked());
    QCOMPARE(journalCount("qx4716_stopDAQ"), 1);

    bool configShown = false;
    ModalAnswerer answerer;
    answerer.then([&configShown](QWidget *w) {
        if (auto *dialog = qobject_cast<fconfig *>(w)) {
            configShown = true;
            dialog->reject();
        }
    });
    QTest::keyClick(&panel, Qt::Key_Comma, Qt::ControlModifier);
    QVERIFY(panel.m_configButton->isDown());
    QTRY_VERIFY(configShown);
    QCOMPARE(answerer.unexpected(), 0);

    QCOMPARE(QStringList({panel.m_configButton->text(), panel.m_startButton->text(),
                          panel.m_trigButton->text()}),
             captions);
}

QTEST_MAIN(tst_panelkeys)
#include "tst_panelkeys.moc"
