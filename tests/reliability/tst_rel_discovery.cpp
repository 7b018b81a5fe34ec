// Bad systems for the search: ten thousand resources, carriers that report no positions or a
// thousand, and more usable cards than the panel can list. The search must finish, list what it
// may, say when it had to stop, and leave no session open.
#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QTest>
#include <QTreeWidget>

#include "qx2150fp_fcSelect.h"
#include "qx4716_fc.h"
#include "qxsim_control.h"
#include "support/boxsteps.h"

namespace {

// A carrier with `cards` counter cards, then `others` positions of another model.
QJsonObject carrier(int cards, int others = 0)
{
    QJsonArray positions;
    for (int i = 0; i < cards; ++i)
        positions.append(QJsonObject{{"code", "0x4716"}});
    for (int i = 0; i < others; ++i)
        positions.append(QJsonObject{{"code", "0xA0D8"}});
    return QJsonObject{{"code", 2170}, {"positions", positions}};
}

QJsonObject resource(const QString &descriptor, const QJsonObject &carrier = {})
{
    QJsonObject r{{"descriptor", descriptor}};
    if (!carrier.isEmpty())
        r.insert("carrier", carrier);
    return r;
}

const QString limitText = QStringLiteral(
    "Found more Function Cards than supported by this SoftFrontPanel. Only first 256 are "
    "available.\nPlease contact Quarnel's support if you need support for more cards.");

} // namespace

class tst_rel_discovery : public QObject
{
    Q_OBJECT

private slots:
    void init() { qxsim::reset(); }
    void tenThousandResources();
    void positionCounts_data();
    void positionCounts();
    void negativePositionCount();

private:
    // Runs the search; the limit message, if any, is answered with Continue and its text kept.
    int search(qx2150fp_fcSelect &dialog, QStringList *limitTexts)
    {
        ModalAnswerer answerer;
        for (int i = 0; i < 3; ++i) {
            answerer.then([limitTexts](QWidget *w) {
                auto *box = qobject_cast<QMessageBox *>(w);
                if (!box)
                    return;
                limitTexts->append(box->text());
                clickBoxButton(box, QStringLiteral("Continue"));
            });
        }
        return dialog.findCards();
    }

    qx4716_fc m_fc;
};

void tst_rel_discovery::tenThousandResources()
{
    QJsonArray resources;
    for (int i = 0; i < 4000; ++i)
        resources.append(resource(QStringLiteral("VXI0::%1::INSTR").arg(i + 10)));
    for (int i = 0; i < 4000; ++i)
        resources.append(resource(QStringLiteral("GPIB%1::%2::INSTR").arg(i / 30).arg(i % 30)));
    for (int i = 0; i < 1996; ++i)
        resources.append(
            resource(QStringLiteral("TCPIP0::10.%1.%2.1::inst0::INSTR").arg(i / 250).arg(i % 250)));
    resources.append(resource(QStringLiteral("VXI0::3::INSTR"), carrier(1, 1)));
    resources.append(resource(QStringLiteral("VXI1::4::INSTR"), carrier(0)));
    resources.append(resource(QStringLiteral("TCPIP0::192.0.2.10::inst0::INSTR"), carrier(2)));
    resources.append(resource(QStringLiteral("ASRL1::INSTR")));
    QCOMPARE(resources.size(), 10000);
    QString error;
    QVERIFY2(
        qxsim::loadSystem(QJsonDocument(QJsonObject{{"resources", resources}}).toJson(), &error),
        qPrintable(error));

    qx2150fp_fcSelect dialog(&m_fc, 0);
    QStringList limit;
    QCOMPARE(search(dialog, &limit), 3);
    QVERIFY(limit.isEmpty());
    // Every interface is listed once, in order: ASRL1, 134 GPIB boards, TCPIP0, VXI0, VXI1.
    QTreeWidget *tree = dialog.treeWidget;
    QCOMPARE(tree->topLevelItemCount(), 1 + 134 + 1 + 2);
    QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("ASRL1"));
    // The carrier without positions is shown, collapsed and empty.
    QTreeWidgetItem *vxi1 = tree->topLevelItem(tree->topLevelItemCount() - 1);
    QCOMPARE(vxi1->text(0), QStringLiteral("VXI1"));
    QCOMPARE(vxi1->childCount(), 1);
    QCOMPARE(vxi1->child(0)->childCount(), 0);
    QVERIFY(!vxi1->child(0)->isExpanded());
    QCOMPARE(qxsim::openObjectCount(), 0);
}

void tst_rel_discovery::positionCounts_data()
{
    QTest::addColumn<QList<int>>("cardsPerCarrier"); // one VXI carrier in slot 3, 4, ... each
    QTest::addColumn<int>("others");                 // further positions of another model
    QTest::addColumn<int>("listed");                 // usable cards the search returns
    QTest::addColumn<bool>("limitShown");

    QTest::newRow("no positions") << QList<int>{0} << 0 << 0 << false;
    QTest::newRow("1000 positions of another model") << QList<int>{0} << 1000 << 0 << false;
    QTest::newRow("256 cards: all listed") << QList<int>{256} << 0 << 256 << false;
    QTest::newRow("257 cards: the limit") << QList<int>{257} << 0 << 256 << true;
    QTest::newRow("1000 cards on one carrier") << QList<int>{1000} << 0 << 256 << true;
    QTest::newRow("300 cards on three carriers") << QList<int>{100, 100, 100} << 0 << 256 << true;
}

void tst_rel_discovery::positionCounts()
{
    QFETCH(QList<int>, cardsPerCarrier);
    QFETCH(int, others);
    QFETCH(int, listed);
    QFETCH(bool, limitShown);

    QJsonArray resources;
    for (int c = 0; c < cardsPerCarrier.size(); ++c)
        resources.append(resource(QStringLiteral("VXI0::%1::INSTR").arg(c + 3),
                                  carrier(cardsPerCarrier[c], others)));
    QVERIFY(qxsim::loadSystem(QJsonDocument(QJsonObject{{"resources", resources}}).toJson()));

    qx2150fp_fcSelect dialog(&m_fc, 0);
    QStringList limit;
    QCOMPARE(search(dialog, &limit), listed);
    QCOMPARE(limit, limitShown ? QStringList{limitText} : QStringList{});

    // The selectable positions are exactly the cards listed; the last one is the dialog's result.
    int selectable = 0;
    QTreeWidgetItem *last = nullptr;
    QTreeWidget *tree = dialog.treeWidget;
    for (int t = 0; t < tree->topLevelItemCount(); ++t) {
        for (int c = 0; c < tree->topLevelItem(t)->childCount(); ++c) {
            QTreeWidgetItem *carrierItem = tree->topLevelItem(t)->child(c);
            for (int p = 0; p < carrierItem->childCount(); ++p) {
                if (carrierItem->child(p)->flags() & Qt::ItemIsSelectable) {
                    ++selectable;
                    last = carrierItem->child(p);
                }
            }
        }
    }
    QCOMPARE(selectable, listed);
    if (last) {
        QCOMPARE(dialog.resourceList, last->data(1, Qt::StatusTipRole).toString());
        QCOMPARE(int(dialog.fcNumbers[0]), last->data(0, Qt::StatusTipRole).toInt());
    }
    QCOMPARE(qxsim::openObjectCount(), 0);
}

void tst_rel_discovery::negativePositionCount()
{
    // A damaged carrier reports N = -5 although it holds two counter cards: nothing is listed
    // from it and nothing is read beyond its block; a sound carrier beside it still counts.
    QJsonObject damaged = carrier(2);
    damaged.insert("reportedPositions", -5);
    const QJsonArray resources{resource(QStringLiteral("VXI0::3::INSTR"), damaged),
                               resource(QStringLiteral("VXI0::4::INSTR"), carrier(1))};
    QVERIFY(qxsim::loadSystem(QJsonDocument(QJsonObject{{"resources", resources}}).toJson()));

    qx2150fp_fcSelect dialog(&m_fc, 0);
    QStringList limit;
    QCOMPARE(search(dialog, &limit), 1);
    QTreeWidgetItem *vxi0 = dialog.treeWidget->topLevelItem(0);
    QCOMPARE(vxi0->childCount(), 2);
    QCOMPARE(vxi0->child(0)->childCount(), 0);
    QCOMPARE(vxi0->child(1)->childCount(), 1);
    QCOMPARE(qxsim::openObjectCount(), 0);
}

QTEST_MAIN(tst_rel_discovery)
#include "tst_rel_discovery.moc"
