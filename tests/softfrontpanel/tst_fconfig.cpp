// The configuration dialog on its own: list entries (their index is what the card receives),
// numeric ranges, the initial state, the enabling rules driven by user actions, and the results
// of OK, Cancel, Escape and closing.
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <memory>

#include "fconfig.h"

namespace {

// Returns the texts in index order, so comparing the list checks the number of entries and each
// position at once.
QStringList entries(const QComboBox *box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

// Chooses entry `index` of `box` as a user would: through the popup's keyboard selection, which
// emits activated().
void chooseEntry(QComboBox *box, int index)
{
    box->setFocus();
    // Setting the index from code emits no activated(), so no slot of the dialog runs yet.
    // Starting on a different entry makes the choice a real change: for index 0 the box starts at
    // 1 and Home takes it to 0.
    box->setCurrentIndex(index == 0 ? 1 : 0);
    // Home moves to the first entry, each Down one further; every key press activates.
    QTest::keyClick(box, Qt::Key_Home);
    // Index 3 is reached through 1 and 2, so the dialog's slots also run for the entries on the
    // way and the last one decides the final state.
    for (int i = 0; i < index; ++i)
        QTest::keyClick(box, Qt::Key_Down);
}

// Clicks a check or radio button on its indicator, where a user aims.
void clickButton(QAbstractButton *button)
{
    // Check and radio buttons react only on their indicator and label. The default click position
    // is the widget's centre, which can miss both when a layout stretches the button beyond its
    // text.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

// Types `text` into a spin box's editor as the user would and returns the value it ends with.
double typeInto(QAbstractSpinBox *box, const QString &text)
{
    // The accessor for a spin box's editor is protected, so the editor is looked up as a child
    // widget.
    QLineEdit *edit = box->findChild<QLineEdit *>();
    box->setFocus();
    // With everything selected, the first accepted key replaces the old text instead of adding to
    // it.
    edit->selectAll();
    // The keys arrive one at a time and the spin box validates after each, so a refused key leaves
    // the text as it was and the next one is tried on that text.
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Enter);
    if (auto *d = qobject_cast<QDoubleSpinBox *>(box))
        return d->value();
    // Whatever is not a QDoubleSpinBox must be a QSpinBox here, because the cast result is used
    // unchecked.
    return qobject_cast<QSpinBox *>(box)->value();
}

} // namespace

// Tests share nothing but dlg, which init() builds and cleanup() deletes around each test function
// and each data row, so no test sees controls changed by another.
class TestFconfig : public QObject
{
    Q_OBJECT

private slots:
    // The second argument is whether block read is available. blockReadUnavailable builds its own
    // dialog with false.
    void init() { dlg = std::make_unique<fconfig>(nullptr, true); }
    // Runs even when a failed check has left the test function early.
    void cleanup() { dlg.reset(); }

    void listEntriesInValueOrder_data();
    void listEntriesInValueOrder();
    void initialState();
    void blockReadUnavailable();
    void layoutAndTexts();
    void thresholdRange_data();
    void thresholdRange();
    void widthRange();
    void samplesRange();
    void gateSourceEnablesWidth_data();
    void gateSourceEnablesWidth();
    void limitedEnablesOnlyThatChannel();
    void pulseCountDisablesGroups();
    void timeIntervalRechecksStartSynchronously();
    void slotsDoNotRunOnCodeChanges();
    void whatsThisTexts();
    void modalResult_data();
    void modalResult();

private:
    std::unique_ptr<fconfig> dlg;
};

// The control names are the keys of the lookup tables in the test function, and a text's place in
// its list is the index that goes with it, for example 1 for "1 MOhm".
void TestFconfig::listEntriesInValueOrder_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("clksource") << "clksource"
                               << QStringList{"On-Board Oscillator", "Front Panel Clock Input",
                                              "Motherboard"};
    QTest::newRow("fpouten") << "fpouten" << QStringList{"None", "FP Input Clock", "Counter Clock"};
    QTest::newRow("trigsource") << "trigsource"
                                << QStringList{"Manual", "Motherboard", "Front Panel - Active High",
                                               "Front Panel - Active Low"};
    QTest::newRow("gatesource") << "gatesource" << QStringList{"Manual - Start/Stop on Button",
                                                               "External - Active High",
                                                               "External - Active Low",
                                                               "Internal - Started Immediately",
                                                               "Internal - High External Start",
                                                               "Internal - Low External Start"};
    QTest::newRow("tbfreq") << "tbfreq"
                            << QStringList{"100MHz", "10MHz", "1MHz", "100kHz", "10kHz", "1kHz"};
    QTest::newRow("coupling") << "coupling" << QStringList{"DC", "AC"};
    QTest::newRow("termination") << "termination" << QStringList{"50 Ohm", "1 MOhm"};
    QTest::newRow("trigger") << "trigger"
                             << QStringList{"Common Trigger", "External - Active Low",
                                            "External - Active High"};
    QTest::newRow("triggermode") << "triggermode" << QStringList{"Gate Only", "Launch", "Window"};
    QTest::newRow("edges") << "edges"
                           << QStringList{"Rising", "Falling", "Both, falling first",
                                          "Both, rising first"};
    QTest::newRow("mode") << "mode" << QStringList{"Unlimited", "Limited"};
}

void TestFconfig::listEntriesInValueOrder()
{
    QFETCH(QString, control);
    QFETCH(QStringList, expected);
    // These controls exist once in the dialog, while those in the second table exist once per
    // channel and are checked on each.
    const QHash<QString, QComboBox *> general{{"clksource", dlg->clksource},
                                              {"fpouten", dlg->fpouten},
                                              {"trigsource", dlg->trigsource},
                                              {"gatesource", dlg->gatesource},
                                              {"tbfreq", dlg->tbfreq}};
    if (general.contains(control)) {
        QCOMPARE(entries(general[control]), expected);
        return;
    }
    for (int i = 0; i < fconfig::channelCount; ++i) {
        const QHash<QString, QComboBox *> perChannel{
            {"coupling", dlg->coupling[i]}, {"termination", dlg->termination[i]},
            {"trigger", dlg->trigger[i]},   {"triggermode", dlg->triggermode[i]},
            {"edges", dlg->edges[i]},       {"mode", dlg->mode[i]}};
        // A misspelt control name would otherwise look up a null pointer, which entries() would
        // dereference.
        QVERIFY(perChannel.contains(control));
        QCOMPARE(entries(perChannel[control]), expected);
    }
}

// The enabled states have to agree with the initial choices: width is off because the gate source
// is manual, and samples is off because each channel's mode is Unlimited.
void TestFconfig::initialState()
{
    QVERIFY(dlg->ticnt->isChecked());
    QVERIFY(!dlg->pcnt->isChecked());
    for (QComboBox *box :
         {dlg->clksource, dlg->fpouten, dlg->trigsource, dlg->gatesource, dlg->tbfreq})
        QCOMPARE(box->currentIndex(), 0);
    QVERIFY(!dlg->mbouten->isChecked());
    QVERIFY(dlg->lpen->isChecked());
    QVERIFY(dlg->lpbox->isEnabled());
    QCOMPARE(dlg->width->value(), 1.0);
    // The text also fixes the four decimals and the unit, which the value alone would not show.
    QCOMPARE(dlg->width->text(), QString("1.0000 s"));
    QVERIFY(!dlg->width->isEnabled());
    for (int i = 0; i < fconfig::channelCount; ++i) {
        // Only the first channel starts enabled.
        QCOMPARE(dlg->chenable[i]->isChecked(), i == 0);
        // Index 1 is AC here and 1 MOhm for the termination below, so these two lists do not start
        // on their first entry.
        QCOMPARE(dlg->coupling[i]->currentIndex(), 1);
        QCOMPARE(dlg->termination[i]->currentIndex(), 1);
        QCOMPARE(dlg->trigger[i]->currentIndex(), 0);
        QCOMPARE(dlg->triggermode[i]->currentIndex(), 0);
        QCOMPARE(dlg->edges[i]->currentIndex(), 0);
        QCOMPARE(dlg->mode[i]->currentIndex(), 0);
        QVERIFY(dlg->startMode[i]->isChecked());
        QCOMPARE(dlg->threshold[i]->value(), 0.0);
        QCOMPARE(dlg->threshold[i]->text(), QString("0.00"));
        QCOMPARE(dlg->samples[i]->value(), 1);
        QVERIFY(!dlg->samples[i]->isEnabled());
        // A widget also counts as disabled when a parent is, so this covers the enclosing groups
        // and pages too. It holds for the unchecked channels as well: clearing a channel's enable
        // box does not grey out its settings.
        for (QWidget *w : std::initializer_list<QWidget *>{
                 dlg->chenable[i], dlg->febox[i], dlg->trigconfbox[i], dlg->countbox[i],
                 dlg->threshold[i], dlg->coupling[i], dlg->termination[i], dlg->trigger[i],
                 dlg->triggermode[i], dlg->edges[i], dlg->mode[i], dlg->startMode[i]})
            QVERIFY2(w->isEnabled(), qPrintable(w->metaObject()->className()));
    }
    for (QWidget *w : std::initializer_list<QWidget *>{
             dlg->modebox, dlg->clkbox, dlg->trigbox, dlg->gatebox, dlg->tbbox, dlg->gatesource,
             dlg->tbfreq, dlg->okButton, dlg->cancelButton})
        QVERIFY(w->isEnabled());
}

void TestFconfig::blockReadUnavailable()
{
    // Without block read, the box starts disabled and its check mark cleared.
    fconfig noLp(nullptr, false);
    QVERIFY(!noLp.lpen->isChecked());
    QVERIFY(!noLp.lpbox->isEnabled());
    noLp.show();
    // The time interval mode is already selected, but the click still runs its rule. That rule
    // enables lpbox whatever the constructor was told, and leaves lpen alone.
    clickButton(noLp.ticnt);
    QVERIFY(noLp.lpbox->isEnabled());
    QVERIFY(!noLp.lpen->isChecked());
}

void TestFconfig::layoutAndTexts()
{
    QCOMPARE(dlg->windowTitle(), QString("Korvane 4716 FE configuration"));
    QCOMPARE(dlg->tabs->count(), 2);
    QCOMPARE(dlg->tabs->tabText(0), QString("General Configuration"));
    QCOMPARE(dlg->tabs->tabText(1), QString("Channel Configuration"));
    // Other tests reach the channel controls with setCurrentIndex(1), so they depend on this page
    // order.
    QCOMPARE(dlg->tabs->widget(0), dlg->generalpage);
    QCOMPARE(dlg->tabs->widget(1), dlg->channelpage);
    QCOMPARE(dlg->chtabs->count(), fconfig::channelCount);
    for (int i = 0; i < fconfig::channelCount; ++i) {
        // Channel arrays and tabs count from 0 and the visible names from 1, so index 2 is "Ch 3".
        QCOMPARE(dlg->chtabs->tabText(i), QString("Ch %1").arg(i + 1));
        QCOMPARE(dlg->chtabs->widget(i), dlg->chpage[i]);
        QCOMPARE(dlg->chenable[i]->text(), QString("Channel %1 Enable").arg(i + 1));
        // isAncestorOf accepts any depth of nesting, so extra containers in between do not matter,
        // only which page or group a control ends up in.
        QVERIFY(dlg->chpage[i]->isAncestorOf(dlg->samples[i]));
        QVERIFY(dlg->febox[i]->isAncestorOf(dlg->threshold[i]));
        QVERIFY(dlg->trigconfbox[i]->isAncestorOf(dlg->triggermode[i]));
        QVERIFY(dlg->countbox[i]->isAncestorOf(dlg->edges[i]));
        QVERIFY(dlg->countbox[i]->isAncestorOf(dlg->samples[i]));
        // Each channel control is named by its caption.
        QHash<QWidget *, QString> captions;
        // A label belongs to the control set as its buddy, wherever the two are placed. A control
        // without such a label yields an empty string below and fails the comparison.
        for (QLabel *label : dlg->chpage[i]->findChildren<QLabel *>())
            if (label->buddy())
                captions.insert(label->buddy(), label->text());
        QCOMPARE(captions.value(dlg->threshold[i]), QString("Threshold (V)"));
        QCOMPARE(captions.value(dlg->coupling[i]), QString("Coupling"));
        QCOMPARE(captions.value(dlg->termination[i]), QString("Termination"));
        QCOMPARE(captions.value(dlg->trigger[i]), QString("Trigger Source"));
        QCOMPARE(captions.value(dlg->triggermode[i]), QString("Trigger Mode"));
        QCOMPARE(captions.value(dlg->edges[i]), QString("Active Edges"));
        QCOMPARE(captions.value(dlg->mode[i]), QString("Mode"));
    }
    QCOMPARE(dlg->modebox->title(), QString("Mode"));
    QCOMPARE(dlg->clkbox->title(), QString("Counter Clock"));
    QCOMPARE(dlg->trigbox->title(), QString("Common Trigger"));
    QCOMPARE(dlg->gatebox->title(), QString("Gate"));
    QCOMPARE(dlg->tbbox->title(), QString("Time Base"));
    QCOMPARE(dlg->lpbox->title(), QString("Block Read Mode"));
    QVERIFY(dlg->gatebox->isAncestorOf(dlg->width));
    QVERIFY(dlg->lpbox->isAncestorOf(dlg->lpen));
    QVERIFY(dlg->clkbox->isAncestorOf(dlg->mbouten));
    QCOMPARE(dlg->width->suffix(), QString(" s"));
    // StrongFocus takes focus by Tab and click but not by the mouse wheel.
    QCOMPARE(dlg->width->focusPolicy(), Qt::StrongFocus);

    // OK and Cancel sit at the right, OK first.
    dlg->show();
    // The layouts give the buttons their final positions when the dialog is shown, so comparing
    // x() earlier would mean nothing.
    QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
    QVERIFY(dlg->okButton->x() < dlg->cancelButton->x());
    QVERIFY(dlg->okButton->x() > dlg->rect().width() / 2);
}

void TestFconfig::thresholdRange_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("expected");
    QTest::newRow("lower bound accepted") << "-5.00" << -5.0;
    QTest::newRow("upper bound accepted") << "4.99" << 4.99;
    // The 5 alone is already above 4.99 and does not get in, so the value ends at 0.
    QTest::newRow("5.00 not accepted") << "5.00" << 0.0;
    // Everything up to "-5.0" is within the range. The final 1 would make -5.01 and is dropped,
    // which leaves -5.0.
    QTest::newRow("digit beyond the lower bound refused") << "-5.01" << -5.0;
    QTest::newRow("above the range not accepted") << "7" << 0.0;
}

void TestFconfig::thresholdRange()
{
    QFETCH(QString, typed);
    QFETCH(double, expected);
    dlg->show();
    // The threshold is on the second tab, and a widget on a hidden page cannot take the focus that
    // typeInto() gives it.
    dlg->tabs->setCurrentIndex(1);
    QCOMPARE(typeInto(dlg->threshold[0], typed), expected);
    QCOMPARE(dlg->threshold[0]->minimum(), -5.0);
    QCOMPARE(dlg->threshold[0]->maximum(), 4.99);
    QCOMPARE(dlg->threshold[0]->singleStep(), 1.0);
}

void TestFconfig::widthRange()
{
    QCOMPARE(dlg->width->minimum(), 0.0);
    QCOMPARE(dlg->width->maximum(), 1717.98);
    QCOMPARE(dlg->width->decimals(), 4);
    QCOMPARE(dlg->width->singleStep(), 1.0);
    // Values set from code are clamped to the nearer bound, unlike typed ones, where the offending
    // key is refused.
    dlg->width->setValue(5000.0);
    QCOMPARE(dlg->width->value(), 1717.98);
    dlg->width->setValue(-1.0);
    QCOMPARE(dlg->width->text(), QString("0.0000 s"));
    dlg->show();
    // The gate source is still manual, so width is disabled and would take no keys. Enabling it
    // directly keeps this test independent of the gate rule.
    dlg->width->setEnabled(true);
    // Each beginning of this text, from 1 to 1717.9, is within the range, so no key is refused on
    // the way to the maximum.
    QCOMPARE(typeInto(dlg->width, "1717.98"), 1717.98);
    QCOMPARE(typeInto(dlg->width, "1717.99"), 1717.9); // the last digit is refused
    QCOMPARE(typeInto(dlg->width, "1718"), 171.0);     // the 8 would pass the maximum
}

void TestFconfig::samplesRange()
{
    QCOMPARE(dlg->samples[2]->minimum(), 1);
    QCOMPARE(dlg->samples[2]->maximum(), 256);
    // The box is disabled in Unlimited mode, but setValue() works all the same and clamps: 0
    // becomes 1 and 257 becomes 256.
    dlg->samples[2]->setValue(0);
    QCOMPARE(dlg->samples[2]->value(), 1);
    dlg->samples[2]->setValue(257);
    QCOMPARE(dlg->samples[2]->value(), 256);
}

// The indexes follow the gatesource list: 0 is manual, 1 and 2 are external, and 3 to 5 are the
// internal gates, which are the ones that use the width.
void TestFconfig::gateSourceEnablesWidth_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("manual") << 0 << false;
    QTest::newRow("external high") << 1 << false;
    QTest::newRow("external low") << 2 << false;
    QTest::newRow("internal immediate") << 3 << true;
    QTest::newRow("internal high start") << 4 << true;
    QTest::newRow("internal low start") << 5 << true;
}

void TestFconfig::gateSourceEnablesWidth()
{
    QFETCH(int, index);
    QFETCH(bool, enabled);
    dlg->show();
    // A value other than the initial 1.0 shows whether switching the box on or off resets it.
    dlg->width->setValue(2.5);
    chooseEntry(dlg->gatesource, index);
    QCOMPARE(dlg->gatesource->currentIndex(), index);
    QCOMPARE(dlg->width->isEnabled(), enabled);
    QCOMPARE(dlg->width->value(), 2.5);
    // Internal, then external again: enabled, then disabled, the value untouched.
    chooseEntry(dlg->gatesource, 3);
    QVERIFY(dlg->width->isEnabled());
    chooseEntry(dlg->gatesource, 2);
    QVERIFY(!dlg->width->isEnabled());
    QCOMPARE(dlg->width->value(), 2.5);
}

void TestFconfig::limitedEnablesOnlyThatChannel()
{
    dlg->show();
    dlg->tabs->setCurrentIndex(1);
    // Index 2 is channel 3. Its page has to be in front before its list can take focus and keys.
    dlg->chtabs->setCurrentIndex(2);
    // Set while the box is still disabled, to show below that enabling it keeps the number.
    dlg->samples[2]->setValue(200);
    chooseEntry(dlg->mode[2], 1);
    for (int i = 0; i < fconfig::channelCount; ++i)
        QCOMPARE(dlg->samples[i]->isEnabled(), i == 2);
    QCOMPARE(dlg->samples[2]->value(), 200);

    // Every channel is re-evaluated whichever list changed: a mode set from code on channel 6
    // is picked up by the next user choice on channel 3.
    dlg->mode[5]->setCurrentIndex(1);
    // The change from code ran no slot, so channel 6 is Limited while its samples box is still
    // off.
    QVERIFY(!dlg->samples[5]->isEnabled());
    // Back to Unlimited on channel 3, so the one activation must switch its box off and the box of
    // channel 6 on.
    chooseEntry(dlg->mode[2], 0);
    for (int i = 0; i < fconfig::channelCount; ++i)
        QCOMPARE(dlg->samples[i]->isEnabled(), i == 5);
}

void TestFconfig::pulseCountDisablesGroups()
{
    dlg->show();
    // Cleared first because the boxes start checked: a rule that checked them again in pulse
    // counting would otherwise go unnoticed.
    dlg->startMode[4]->setChecked(false);
    clickButton(dlg->pcnt);
    QVERIFY(dlg->pcnt->isChecked());
    QVERIFY(!dlg->tbbox->isEnabled());
    QVERIFY(!dlg->trigbox->isEnabled());
    QVERIFY(!dlg->lpbox->isEnabled());
    // The gate and the clock stay usable in pulse counting, and so do each channel's enable box
    // and front end group. Time base, common trigger, block read, channel trigger and counting do
    // not.
    QVERIFY(dlg->modebox->isEnabled());
    QVERIFY(dlg->clkbox->isEnabled());
    QVERIFY(dlg->gatebox->isEnabled());
    for (int i = 0; i < fconfig::channelCount; ++i) {
        QVERIFY(!dlg->trigconfbox[i]->isEnabled());
        QVERIFY(!dlg->countbox[i]->isEnabled());
        QVERIFY(dlg->chenable[i]->isEnabled());
        QVERIFY(dlg->febox[i]->isEnabled());
    }
    // Pulse counting leaves "Start Synchronously" as it was.
    QVERIFY(!dlg->startMode[4]->isChecked());
    QVERIFY(dlg->startMode[3]->isChecked());

    // Returning to time interval must enable again each group that pulse counting switched off.
    clickButton(dlg->ticnt);
    QVERIFY(dlg->tbbox->isEnabled());
    QVERIFY(dlg->trigbox->isEnabled());
    QVERIFY(dlg->lpbox->isEnabled());
    for (int i = 0; i < fconfig::channelCount; ++i) {
        QVERIFY(dlg->trigconfbox[i]->isEnabled());
        QVERIFY(dlg->countbox[i]->isEnabled());
    }
}

void TestFconfig::timeIntervalRechecksStartSynchronously()
{
    dlg->show();
    dlg->tabs->setCurrentIndex(1);
    // Index 4 is channel 5. Both tab levels have to be switched before its check box is visible
    // for the click.
    dlg->chtabs->setCurrentIndex(4);
    clickButton(dlg->startMode[4]);
    QVERIFY(!dlg->startMode[4]->isChecked());
    // The mode buttons are on the general page, which has to be in front again for the next click.
    dlg->tabs->setCurrentIndex(0);
    // Clicking the already selected mode runs the rule as well.
    clickButton(dlg->ticnt);
    // The rule applies to all channels and overrides the user's choice on channel 5.
    for (int i = 0; i < fconfig::channelCount; ++i)
        QVERIFY(dlg->startMode[i]->isChecked());
}

// setCurrentIndex() emits currentIndexChanged() but not activated(), and setChecked() emits
// toggled() but not clicked(). The rules therefore have to hang on the user signals, and code that
// sets these controls cannot expect the enabled states to follow.
void TestFconfig::slotsDoNotRunOnCodeChanges()
{
    dlg->gatesource->setCurrentIndex(3);
    QVERIFY(!dlg->width->isEnabled());
    dlg->mode[0]->setCurrentIndex(1);
    QVERIFY(!dlg->samples[0]->isEnabled());
    dlg->pcnt->setChecked(true);
    // Pulse counting is now checked, yet the groups it would disable after a click are still
    // enabled.
    QVERIFY(dlg->tbbox->isEnabled());
    QVERIFY(dlg->countbox[0]->isEnabled());
}

// The texts are compared literally, with their line breaks and trailing blanks, so a change of
// wording in the dialog has to be made here too.
void TestFconfig::whatsThisTexts()
{
    QCOMPARE(dlg->tbbox->whatsThis(), QString("This box contains the Time Base parameter."));
    QCOMPARE(dlg->okButton->whatsThis(), QString("Applies the changes and exits configuration"));
    QCOMPARE(dlg->cancelButton->whatsThis(),
             QString("Dismiss the changes and exits configuration"));
    for (int i = 0; i < fconfig::channelCount; ++i) {
        QCOMPARE(dlg->chenable[i]->whatsThis(), QString("Selects channel %1").arg(i + 1));
        QCOMPARE(dlg->febox[i]->whatsThis(),
                 QString("This box contains the Front End parameters.\n "));
        QCOMPARE(dlg->threshold[i]->whatsThis(),
                 QString("Specifies the threshold value of the input comparator. \nPossible values "
                         "are from -5.0V to 4.99V"));
        QVERIFY(dlg->termination[i]->whatsThis().startsWith(
            "Specifies the type of termination of the input signal\nPossible values are:\n"));
        QVERIFY(dlg->coupling[i]->whatsThis().endsWith("   checked - AC coupling (Default)"));
        QVERIFY(dlg->trigger[i]->whatsThis().endsWith("with active level low\n"));
        QVERIFY(dlg->triggermode[i]->whatsThis().contains("counting(Default)\nLaunch"));
        QVERIFY(dlg->edges[i]->whatsThis().startsWith("Edge mode\n"));
        QVERIFY(dlg->mode[i]->whatsThis().contains("checked - not limited(Default\nnot checked"));
        QCOMPARE(dlg->samples[i]->whatsThis(),
                 QString("Specifies the number of samples to be collected by the counter, \nif the "
                         "counter is in Limited Mode.\n"));
    }
    // The dialog sets no tool tips.
    for (QWidget *w : dlg->findChildren<QWidget *>())
        QVERIFY(w->toolTip().isEmpty());
}

void TestFconfig::modalResult_data()
{
    // The text in this column selects the action in the timer callback of the test function, where
    // anything other than ok, cancel or escape closes the window.
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("result");
    QTest::newRow("OK accepts") << "ok" << int(QDialog::Accepted);
    QTest::newRow("Cancel rejects") << "cancel" << int(QDialog::Rejected);
    QTest::newRow("Escape rejects") << "escape" << int(QDialog::Rejected);
    QTest::newRow("closing the window rejects") << "close" << int(QDialog::Rejected);
}

void TestFconfig::modalResult()
{
    QFETCH(QString, how);
    QFETCH(int, result);
    // Keeps later ticks from acting a second time, and shows at the end that the dialog was ended
    // by the action under test.
    bool answered = false;
    QTimer answer;
    // exec() blocks in its own event loop, so the answer has to come from a timer running inside
    // it. The timer repeats because a tick may come before the dialog is the active modal widget,
    // and such a tick does nothing.
    answer.setInterval(5);
    // Capturing the locals by reference works because exec() returns before this function ends,
    // and the timer is itself a local.
    connect(&answer, &QTimer::timeout, this, [&] {
        if (answered || QApplication::activeModalWidget() != dlg.get())
            return;
        // Set before the action, so that a tick arriving while the click or key is being handled
        // finds it already done.
        answered = true;
        if (how == "ok")
            QTest::mouseClick(dlg->okButton, Qt::LeftButton);
        else if (how == "cancel")
            QTest::mouseClick(dlg->cancelButton, Qt::LeftButton);
        else if (how == "escape")
            QTest::keyClick(dlg.get(), Qt::Key_Escape);
        else
            dlg->close();
    });
    answer.start();
    QCOMPARE(dlg->exec(), result);
    QVERIFY(answered);
}

// Widgets need a QApplication, which this main creates, unlike the guiless one.
QTEST_MAIN(TestFconfig)
#include "tst_fconfig.moc"
