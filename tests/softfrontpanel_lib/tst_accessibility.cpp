// What assistive technology sees of the framework's own widgets: toggle buttons that act like a
// click, and lamps that say what they show.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "qx2150fp_accessibleButton.h"
#include "qx2150fp_led.h"
#include "qx2150fp_toggleButton.h"

// Drives the widgets through Qt's accessibility layer and checks both what is reported and what
// happens. For a toggle button, an accessible action has to run the same path as a mouse click, so
// that slots on clicked() fire, while a plain push button keeps its stock interface. For a lamp,
// the accessible name follows the label and the description follows the value. Each test builds
// its own widgets, so no state passes between them.
class tst_accessibility : public QObject
{
    Q_OBJECT

private slots:
    void checkableButtonActionsClick_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("toggle") << QAccessibleActionInterface::toggleAction();
        QTest::newRow("press") << QAccessibleActionInterface::pressAction();
    }
    void checkableButtonActionsClick()
    {
        QFETCH(QString, action);
        qx2150fp_toggleButton button(QStringLiteral("&Start Counting"));
        QSignalSpy clicked(&button, &QAbstractButton::clicked);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&button);
        QVERIFY(iface && iface->actionInterface());
        // The ampersand marks the keyboard shortcut and must not reach a screen reader.
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Start Counting"));
        QVERIFY(iface->state().checkable);
        QVERIFY(!iface->state().checked);

        iface->actionInterface()->doAction(action);
        QCOMPARE(clicked.count(), 1); // the panel's start slot hangs on clicked()
        QVERIFY(button.isChecked());
        QVERIFY(iface->state().checked);

        QVERIFY(iface->actionInterface()->actionNames().contains(
            QAccessibleActionInterface::setFocusAction()));

        button.setEnabled(false);
        // A disabled button must ignore the action, so the count stays at the 1 left by the first
        // call.
        iface->actionInterface()->doAction(action);
        QCOMPARE(clicked.count(), 1);
    }

    void plainButtonsKeepTheToolkitsInterface()
    {
        // This button only has to exist: its class has then been used before the plain button is
        // queried.
        qx2150fp_toggleButton toggle(QStringLiteral("Start"));
        QPushButton button(QStringLiteral("About"));
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&button);
        QVERIFY(iface);
        QVERIFY(!dynamic_cast<qx2150fp_accessibleButton *>(iface));
    }

    void lampSaysItsLabelAndState()
    {
        qx2150fp_led led(QStringLiteral("Overwrite Error"), "#FF0000");
        QCOMPARE(led.accessibleName(), QStringLiteral("Overwrite Error"));
        QCOMPARE(led.accessibleDescription(), QStringLiteral("off"));
        led.setValue(1);
        QCOMPARE(led.accessibleDescription(), QStringLiteral("on"));
        // Goes from 1 back to 0 without setValue(), so the description must follow this path too.
        led.toggleValue();
        QCOMPARE(led.accessibleDescription(), QStringLiteral("off"));
        led.setLabel(QStringLiteral("Limit Reached"));
        QCOMPARE(led.accessibleName(), QStringLiteral("Limit Reached"));
    }
};

QTEST_MAIN(tst_accessibility)
#include "tst_accessibility.moc"
