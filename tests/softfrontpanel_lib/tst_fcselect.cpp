// The selection dialog on a tree laid out as the search lays it out: which items accept the
// dialog by double click or OK, and what the dialog then holds.
#include <QtTest>

#include <QPushButton>
#include <QTreeWidget>

#include "fc_testdescriptor.h"
#include "modalanswerer.h"
#include "qx2150fp_fcSelect.h"

namespace {

// Interface "VXI0", carrier "Slot 3 - 2170 MB" with a disabled 6210 at FC 1 and `usable`
// positions of this panel after it, each on its own descriptor "VXI0::<n>::INSTR".
struct Tree
{
    QTreeWidgetItem *interfaceItem = nullptr;
    QTreeWidgetItem *carrierItem = nullptr;
    QTreeWidgetItem *disabledItem = nullptr;
    QList<QTreeWidgetItem *> usableItems;
};

Tree fillTree(QTreeWidget *tree, int usable)
{
    Tree t;
    t.interfaceItem = new QTreeWidgetItem(tree, {QStringLiteral("VXI0")});
    t.interfaceItem->setFlags(Qt::ItemIsEnabled);
    t.carrierItem = new QTreeWidgetItem(t.interfaceItem, {QStringLiteral("Slot 3 - 2170 MB")});
    t.carrierItem->setFlags(Qt::ItemIsEnabled);
    t.disabledItem =
        new QTreeWidgetItem(t.carrierItem, {QStringLiteral("FC 1"), QStringLiteral("6210")});
    t.disabledItem->setData(0, Qt::StatusTipRole, 0);
    t.disabledItem->setData(1, Qt::StatusTipRole, QStringLiteral("VXI0::1::INSTR"));
    t.disabledItem->setFlags(Qt::NoItemFlags);
    for (int i = 0; i < usable; ++i) {
        auto *item = new QTreeWidgetItem(
            t.carrierItem, {QStringLiteral("FC %1").arg(i + 2), QStringLiteral("4716")});
        item->setData(0, Qt::StatusTipRole, i + 2);
        item->setData(1, Qt::StatusTipRole, QStringLiteral("VXI0::%1::INSTR").arg(i + 2));
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        t.usableItems.append(item);
    }
    t.interfaceItem->setExpanded(true);
    t.carrierItem->setExpanded(true);
    return t;
}

} // namespace

class tst_fcselect : public QObject
{
    Q_OBJECT

private slots:
    void construction();
    void doubleClickOnItemsThatCannotBeChosen_data();
    void doubleClickOnItemsThatCannotBeChosen();
    void doubleClickAcceptsThePosition();
    void doubleClickWithoutSelectableCurrentItemWritesTheHint();
    void okWithNothingSelectedStaysOpen();
    void okWithSeveralPositions();
    void okWithMoreThan256PositionsTakesTheFirst256();
    void cancelEscapeAndCloseReturn0_data();
    void cancelEscapeAndCloseReturn0();
};

void tst_fcselect::construction()
{
    TestDescriptor fc(0xa0d8);
    qx2150fp_fcSelect single(&fc, 0);
    QCOMPARE(single.windowTitle(), QStringLiteral("Korvane a0d8 SFP: Select Function Card"));
    QVERIFY(!single.windowIcon().isNull());
    QCOMPARE(single.treeWidget->columnCount(), 2);
    QCOMPARE(single.treeWidget->headerItem()->text(0), QStringLiteral("System"));
    QCOMPARE(single.treeWidget->headerItem()->text(1), QStringLiteral("FC Model"));
    QCOMPARE(single.treeWidget->selectionMode(), QAbstractItemView::SingleSelection);
    const int line = single.fontMetrics().lineSpacing();
    QCOMPARE(single.treeWidget->minimumWidth(), 24 * line);
    QCOMPARE(single.treeWidget->minimumHeight(), 24 * line);
    QCOMPARE(single.okButton->text(), QStringLiteral("OK"));
    QCOMPARE(single.cancelButton->text(), QStringLiteral("Cancel"));
    QCOMPARE(single.vi, ViSession(0));
    QCOMPARE(single.demoMode, 0);
    QCOMPARE(single.fcCount, 0);
    QVERIFY(single.resourceList.isEmpty());
    QVERIFY(std::all_of(std::begin(single.fcNumbers), std::end(single.fcNumbers),
                        [](qint16 n) { return n == 0; }));
    QCOMPARE(single.fcDescriptor, &fc);

    qx2150fp_fcSelect multi(&fc, 1);
    QCOMPARE(multi.treeWidget->selectionMode(), QAbstractItemView::ExtendedSelection);
}

void tst_fcselect::doubleClickOnItemsThatCannotBeChosen_data()
{
    QTest::addColumn<int>("which");
    QTest::newRow("interface") << 0;
    QTest::newRow("carrier") << 1;
    QTest::newRow("disabled position") << 2;
}

void tst_fcselect::doubleClickOnItemsThatCannotBeChosen()
{
    QFETCH(int, which);
    TestDescriptor fc;
    qx2150fp_fcSelect dialog(&fc, 0);
    const Tree t = fillTree(dialog.treeWidget, 2);
    // Even with a selectable current item, a double click elsewhere chooses nothing.
    dialog.treeWidget->setCurrentItem(t.usableItems.first());
    QTreeWidgetItem *items[] = {t.interfaceItem, t.carrierItem, t.disabledItem};
    dialog.dblClick(items[which]);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(dialog.fcCount, 0);
    QVERIFY(dialog.resourceList.isEmpty());
}

void tst_fcselect::doubleClickAcceptsThePosition()
{
    TestDescriptor fc;
    qx2150fp_fcSelect dialog(&fc, 0);
    const Tree t = fillTree(dialog.treeWidget, 3);
    QTreeWidgetItem *target = t.usableItems.at(1); // FC 3 on VXI0::3::INSTR

    ModalAnswerer answerer;
    answerer.then([&](QWidget *) {
        QTreeWidget *tree = dialog.treeWidget;
        tree->scrollToItem(target);
        const QPoint centre = tree->visualItemRect(target).center();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, centre);
        if (dialog.isVisible())
            dialog.done(42); // the double click did not accept: make the failure visible
    });
    QCOMPARE(dialog.exec(), 1);
    QCOMPARE(dialog.fcCount, 1);
    QCOMPARE(dialog.resourceList, QStringLiteral("VXI0::3::INSTR"));
    QCOMPARE(dialog.fcNumbers[0], qint16(3));
    QCOMPARE(answerer.unexpected(), 0);
}

void tst_fcselect::doubleClickWithoutSelectableCurrentItemWritesTheHint()
{
    TestDescriptor fc;
    qx2150fp_fcSelect dialog(&fc, 0);
    const Tree t = fillTree(dialog.treeWidget, 1);
    dialog.treeWidget->setCurrentItem(t.carrierItem);
    QTest::ignoreMessage(QtDebugMsg, "Select one available function card and then click \"OK\" "
                                     "\nor click \"Cancel\" to quit");
    dialog.dblClick(t.usableItems.first());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(dialog.fcCount, 0);
}

void tst_fcselect::okWithNothingSelectedStaysOpen()
{
    TestDescriptor fc;
    qx2150fp_fcSelect dialog(&fc, 1);
    fillTree(dialog.treeWidget, 2);
    dialog.resourceList = QStringLiteral("left over");
    dialog.show();
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    dialog.okButton->click();
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.fcCount, 0);
    QVERIFY(dialog.resourceList.isEmpty());
    QVERIFY(dialog.selectedItems.isEmpty());
}

void tst_fcselect::okWithSeveralPositions()
{
    TestDescriptor fc;
    qx2150fp_fcSelect dialog(&fc, 1);
    const Tree t = fillTree(dialog.treeWidget, 4);
    // Selected with the modifier keys, as the user does in extended selection.
    ModalAnswerer answerer;
    answerer.then([&](QWidget *) {
        QTreeWidget *tree = dialog.treeWidget;
        const auto click = [tree](QTreeWidgetItem *item, Qt::KeyboardModifiers modifiers) {
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, modifiers,
                              tree->visualItemRect(item).center());
        };
        click(t.usableItems.at(0), {});
        click(t.usableItems.at(2), Qt::ControlModifier);
        click(t.usableItems.at(3), Qt::ControlModifier);
        dialog.okButton->click();
        if (dialog.isVisible())
            dialog.done(42);
    });
    QCOMPARE(dialog.exec(), 1);
    QCOMPARE(dialog.fcCount, 3);
    QCOMPARE(dialog.selectedItems.size(), 3);
    // The tree returns the selection in the order it was made.
    QCOMPARE(dialog.resourceList, QStringLiteral("VXI0::2::INSTR,VXI0::4::INSTR,VXI0::5::INSTR"));
    QCOMPARE(dialog.fcNumbers[0], qint16(2));
    QCOMPARE(dialog.fcNumbers[1], qint16(4));
    QCOMPARE(dialog.fcNumbers[2], qint16(5));
}

void tst_fcselect::okWithMoreThan256PositionsTakesTheFirst256()
{
    TestDescriptor fc;
    qx2150fp_fcSelect dialog(&fc, 1);
    const Tree t = fillTree(dialog.treeWidget, 300);
    for (QTreeWidgetItem *item : t.usableItems)
        item->setSelected(true);
    dialog.okPressed();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.fcCount, 256);
    const QStringList chosen = dialog.resourceList.split(QLatin1Char(','));
    QCOMPARE(chosen.size(), 256);
    QCOMPARE(dialog.fcNumbers[255],
             qint16(dialog.selectedItems.at(255)->data(0, Qt::StatusTipRole).toInt()));
    QCOMPARE(chosen.at(255), dialog.selectedItems.at(255)->data(1, Qt::StatusTipRole).toString());
}

void tst_fcselect::cancelEscapeAndCloseReturn0_data()
{
    QTest::addColumn<int>("how");
    QTest::newRow("Cancel button") << 0;
    QTest::newRow("Escape") << 1;
    QTest::newRow("title-bar close") << 2;
}

void tst_fcselect::cancelEscapeAndCloseReturn0()
{
    QFETCH(int, how);
    TestDescriptor fc;
    qx2150fp_fcSelect dialog(&fc, 0);
    const Tree t = fillTree(dialog.treeWidget, 1);
    dialog.treeWidget->setCurrentItem(t.usableItems.first());
    ModalAnswerer answerer;
    answerer.then([&](QWidget *) {
        if (how == 0)
            dialog.cancelButton->click();
        else if (how == 1)
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            dialog.close();
    });
    QCOMPARE(dialog.exec(), 0);
    QCOMPARE(dialog.fcCount, 0);
}

QTEST_MAIN(tst_fcselect)
#include "tst_fcselect.moc"
