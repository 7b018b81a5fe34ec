// The resource search against simulated systems: what the tree shows for carriers, positions and
// other resources, which LAN carriers are dropped as duplicates, where the queries run, the
// 256-card limit, and that every session the search opened is closed again.
#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QThreadPool>
#include <QTreeWidget>

#include "fc_simsystem.h"
#include "fc_testdescriptor.h"
#include "modalanswerer.h"
#include "qx2150fp_fcSelect.h"
#include "qxsim_control.h"

namespace {

// A carrier object with the given positions (each a JSON object or null).
QJsonObject carrier(int code, const QJsonArray &positions, bool table1 = true)
{
    // The place in the array gives the FC number: the first entry is FC 1. A null entry is an
    // empty position but still counts, so a card behind it keeps its higher number.
    return QJsonObject{{"code", code}, {"operationTable1", table1}, {"positions", positions}};
}

QJsonObject position(int code, int reg = -1)
{
    QJsonObject p{{"code", code}};
    // A negative value leaves the key out altogether. Zero is a real register value and is
    // written, which the "register 0" row depends on.
    if (reg >= 0)
        p.insert("register", reg);
    return p;
}

QStringList texts(const QTreeWidgetItem *item)
{
    // Column 0 holds the position ("FC 1"), column 1 the model text ("4716").
    return {item->text(0), item->text(1)};
}

// All position items of the tree, in tree order.
QList<QTreeWidgetItem *> positions(QTreeWidget *tree)
{
    // Walks the three levels interface, carrier and position. Interfaces without carriers add
    // nothing. The items still belong to the tree, so the list is valid only until the next search
    // or the end of the dialog.
    QList<QTreeWidgetItem *> result;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *interfaceItem = tree->topLevelItem(i);
        for (int c = 0; c < interfaceItem->childCount(); ++c) {
            QTreeWidgetItem *carrierItem = interfaceItem->child(c);
            for (int p = 0; p < carrierItem->childCount(); ++p)
                result.append(carrierItem->child(p));
        }
    }
    return result;
}

} // namespace

// Nearly every test follows the same order: load a simulated system, build the dialog, call
// findCards(), then read the tree and the dialog's result fields. The system has to be in place
// before the search, because the search reads it through the VISA calls.
class tst_fcdiscovery : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void defaultSystemTree();
    void duplicateLanCarrierFoundFirstWins();
    void nonCarrierResourcesHaveNoChildren();
    void positionCodes_data();
    void positionCodes();
    void carrierWithoutOperationTableHasNoSuffix();
    void failedSlotReadShowsSlotMinusOne();
    void failedInterfaceTypeReadNeverTakesTheLanBranch();
    void exactlyOneUsableCard();
    void lanQueriesRunOnWorkerThreads();
    void matchCountAboveTheListEndsAtTheFailedNext();
    void noResourceManagerOrNoResources_data();
    void noResourceManagerOrNoResources();
    void cardLimit_data();
    void cardLimit();
    void treeIsReplacedBySecondSearch();
    void unterminatedTextsStayInsideTheirBuffers();

private:
    // Handed by address to each dialog. The dialogs are locals of the test functions, so this
    // member outlives them.
    TestDescriptor m_fc;
};

void tst_fcdiscovery::init()
{
    // Runs before each test function and each data row. The simulated system and the injected
    // failures are set through free functions, not per dialog, so without this they could carry
    // over into the next test.
    qxsim::reset();
}

void tst_fcdiscovery::cleanup()
{
    // Runs after each test function and data row, when the local dialog is already destroyed. A
    // session left open on any path, including the failure paths, therefore fails the test that
    // caused it.
    QCOMPARE(qxsim::openObjectCount(), 0);
}

void tst_fcdiscovery::defaultSystemTree()
{
    qxsim::loadDefaultSystem();
    qx2150fp_fcSelect dialog(&m_fc, 0);
    // No answer is queued, so the check of unexpected() below expects a search that opens no
    // message box.
    ModalAnswerer answerer;
    QCOMPARE(dialog.findCards(), 3);
    QCOMPARE(answerer.unexpected(), 0);

    QTreeWidget *tree = dialog.treeWidget;
    QStringList interfaces;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = tree->topLevelItem(i);
        interfaces.append(item->text(0));
        // Interface and carrier rows are enabled but not selectable, so the user can pick only a
        // card.
        QCOMPARE(item->flags(), Qt::ItemIsEnabled);
        QVERIFY(item->isExpanded());
    }
    // The interfaces come out sorted by name. The index 2 used next for VXI0 relies on that.
    QCOMPARE(interfaces, QStringList({"ASRL1", "TCPIP0", "VXI0"}));

    QTreeWidgetItem *vxi = tree->topLevelItem(2);
    QCOMPARE(vxi->childCount(), 1);
    QTreeWidgetItem *mainframe = vxi->child(0);
    QCOMPARE(mainframe->text(0), QStringLiteral("Slot 3 - 2170 MB")); // raw code 2753
    QCOMPARE(mainframe->flags(), Qt::ItemIsEnabled);
    QVERIFY(mainframe->isExpanded());
    QCOMPARE(mainframe->childCount(), 4);
    QCOMPARE(texts(mainframe->child(0)), QStringList({"FC 1", "4716"}));
    QCOMPARE(texts(mainframe->child(1)), QStringList({"FC 2", "6210"}));
    QCOMPARE(texts(mainframe->child(2)), QStringList({"FC 3", "4716"}));
    QCOMPARE(texts(mainframe->child(3)), QStringList({"FC 4", "6224-AB"}));
    QCOMPARE(mainframe->child(0)->flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    // A card of another model is listed but has no flags at all, so it is greyed out and cannot be
    // picked.
    QCOMPARE(mainframe->child(1)->flags(), Qt::NoItemFlags);
    // The status tip role serves as data storage here. Column 0 keeps the FC number of a usable
    // card, or 0 for any other card; column 1 keeps the descriptor of the resource it sits in.
    QCOMPARE(mainframe->child(0)->data(0, Qt::StatusTipRole).toInt(), 1);
    QCOMPARE(mainframe->child(1)->data(0, Qt::StatusTipRole).toInt(), 0);
    QCOMPARE(mainframe->child(2)->data(1, Qt::StatusTipRole).toString(),
             QStringLiteral("VXI0::3::INSTR"));

    // The last usable card listed is the VXI card at FC 3 (VXI sorts after TCPIP).
    QCOMPARE(dialog.resourceList, QStringLiteral("VXI0::3::INSTR"));
    QCOMPARE(dialog.fcNumbers[0], qint16(3));
}

void tst_fcdiscovery::duplicateLanCarrierFoundFirstWins()
{
    // Both resources refer to the same carrier with one card and one empty position. The first is
    // named by host and gets its address from the extra key; the second has the same address in
    // its descriptor.
    const QJsonObject lan = carrier(2790, {position(0x4716), QJsonValue()});
    QVERIFY(loadSimSystem(QJsonObject{
        {"carriers", QJsonObject{{"lan", lan}}},
        {"resources",
         QJsonArray{
             QJsonObject{{"descriptor", "TCPIP0::carrier-lan.example::inst0::INSTR"},
                         {"address", "192.0.2.10"},
                         {"carrier", "lan"}},
             QJsonObject{{"descriptor", "TCPIP0::192.0.2.10::inst0::INSTR"}, {"carrier", "lan"}},
         }}}));
    qx2150fp_fcSelect dialog(&m_fc, 0);
    QCOMPARE(dialog.findCards(), 1);
    QTreeWidget *tree = dialog.treeWidget;
    QCOMPARE(tree->topLevelItemCount(), 1);
    QTreeWidgetItem *interfaceItem = tree->topLevelItem(0);
    QCOMPARE(interfaceItem->text(0), QStringLiteral("TCPIP0"));
    QCOMPARE(interfaceItem->childCount(), 1);
    QTreeWidgetItem *carrierItem = interfaceItem->child(0);
    QCOMPARE(carrierItem->text(0), QStringLiteral("192.0.2.10 - 2790 LXI"));
    QCOMPARE(carrierItem->childCount(), 1); // the null position is empty
    QCOMPARE(carrierItem->child(0)->data(1, Qt::StatusTipRole).toString(),
             QStringLiteral("TCPIP0::carrier-lan.example::inst0::INSTR"));
    QCOMPARE(dialog.resourceList, QStringLiteral("TCPIP0::carrier-lan.example::inst0::INSTR"));
}

void tst_fcdiscovery::nonCarrierResourcesHaveNoChildren()
{
    // Three ways to end up without a carrier: a serial port, a GPIB device, and a VXI resource
    // whose open fails. Each still gets its interface row, so a failing device does not vanish
    // from the tree or stop the search.
    QVERIFY(loadSimSystem(
        QJsonObject{{"resources", QJsonArray{
                                      QJsonObject{{"descriptor", "ASRL1::INSTR"}},
                                      QJsonObject{{"descriptor", "GPIB0::7::INSTR"}},
                                      QJsonObject{{"descriptor", "VXI0::9::INSTR"},
                                                  {"openStatus", int(VI_ERROR_RSRC_NFOUND)}},
                                  }}}));
    qx2150fp_fcSelect dialog(&m_fc, 0);
    QCOMPARE(dialog.findCards(), 0);
    QTreeWidget *tree = dialog.treeWidget;
    QCOMPARE(tree->topLevelItemCount(), 3);
    QStringList interfaces;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        interfaces.append(tree->topLevelItem(i)->text(0));
        QCOMPARE(tree->topLevelItem(i)->childCount(), 0);
    }
    QCOMPARE(interfaces, QStringList({"ASRL1", "GPIB0", "VXI0"}));
    QVERIFY(dialog.resourceList.isEmpty());
}

void tst_fcdiscovery::positionCodes_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("reg");
    QTest::addColumn<QString>("shown");
    // Expected FC number and usability in one: the only card sits at FC 1, so 1 means usable and 0
    // means listed but disabled.
    QTest::addColumn<int>("number");
    QTest::newRow("this panel's card, selectable") << 0x4716 << -1 << "4716" << 1;
    QTest::newRow("0xA0D8 is a 6210, disabled") << 0xA0D8 << -1 << "6210" << 0;
    QTest::newRow("0x7070 is a 6410") << 0x7070 << -1 << "6410" << 0;
    QTest::newRow("0x9010 is a 6310") << 0x9010 << -1 << "6310" << 0;
    QTest::newRow("0xA258 is a 6211") << 0xA258 << -1 << "6211" << 0;
    QTest::newRow("0x9398 is a 6711") << 0x9398 << -1 << "6711" << 0;
    // A code without a known model is shown as its own hex digits, at least four characters wide.
    // That is why 0x12 in the next row gets two leading blanks.
    QTest::newRow("unknown code in lower-case hex") << 0xBEEF << -1 << "beef" << 0;
    QTest::newRow("short code blank-padded") << 0x12 << -1 << "  12" << 0;
    // The register holds two ASCII characters, high byte first: 0x4142 is 0x41 'A' and 0x42 'B',
    // which gives "-AB".
    QTest::newRow("6224 with AB") << 0x6224 << 0x4142 << "6224-AB" << 0;
    QTest::newRow("6216 with CD") << 0x6216 << 0x4344 << "6216-CD" << 0;
    // A zero byte ends the suffix. With 0x0042 the first byte is already zero, so the 'B' behind
    // it is not shown and only the dash remains; 0x4100 in the next row still yields the 'A'.
    QTest::newRow("register high byte 0") << 0x6224 << 0x0042 << "6224-" << 0;
    QTest::newRow("register low byte 0") << 0x6224 << 0x4100 << "6224-A" << 0;
    QTest::newRow("register 0") << 0x6224 << 0 << "6224-" << 0;
    // The register is set to the same "AB" value as for the 6224, but the text stays without dash
    // and suffix.
    QTest::newRow("other models read no register") << 0x6210 << 0x4142 << "6210" << 0;
}

void tst_fcdiscovery::positionCodes()
{
    QFETCH(int, code);
    QFETCH(int, reg);
    QFETCH(QString, shown);
    QFETCH(int, number);
    QVERIFY(loadSimSystem(
        QJsonObject{{"resources",
                     QJsonArray{QJsonObject{{"descriptor", "VXI0::3::INSTR"},
                                            {"carrier", carrier(2170, {position(code, reg)})}}}}}));
    qx2150fp_fcSelect dialog(&m_fc, 0);
    // The return value counts usable cards only, so a row with a foreign card expects 0 although
    // its position is listed in the tree.
    QCOMPARE(dialog.findCards(), number != 0 ? 1 : 0);
    const QList<QTreeWidgetItem *> items = positions(dialog.treeWidget);
    QCOMPARE(items.size(), 1);
    QCOMPARE(texts(items.first()), QStringList({"FC 1", shown}));
    QCOMPARE(items.first()->data(0, Qt::StatusTipRole).toInt(), number);
    QCOMPARE(items.first()->flags(), number != 0 ? Qt::ItemIsSelectable | Qt::ItemIsEnabled
                                                 : Qt::ItemFlags(Qt::NoItemFlags));
    // A carrier without a usable card stays collapsed.
    QCOMPARE(items.first()->parent()->isExpanded(), number != 0);
}

void tst_fcdiscovery::carrierWithoutOperationTableHasNoSuffix()
{
    // The same card and register as in the "6224 with AB" row. Only the operation table is
    // switched off, and the result drops from "6224-AB" to "6224".
    QVERIFY(loadSimSystem(QJsonObject{
        {"resources",
         QJsonArray{QJsonObject{{"descriptor", "VXI0::3::INSTR"},
                                {"carrier", carrier(2170, {position(0x6224, 0x4142)}, false)}}}}}));
    qx2150fp_fcSelect dialog(&m_fc, 0);
    dialog.findCards();
    const QList<QTreeWidgetItem *> items = positions(dialog.treeWidget);
    QCOMPARE(items.size(), 1);
    QCOMPARE(items.first()->text(1), QStringLiteral("6224"));
}

void tst_fcdiscovery::failedSlotReadShowsSlotMinusOne()
{
    // The slot value -1 stands for a failed read. The search must carry on regardless: the card is
    // still counted and the carrier label shows -1 as its slot.
    QVERIFY(loadSimSystem(QJsonObject{
        {"resources", QJsonArray{QJsonObject{{"descriptor", "VXI0::3::INSTR"},
                                             {"slot", -1},
                                             {"carrier", carrier(2753, {position(0x4716)})}}}}}));
    qx2150fp_fcSelect dialog(&m_fc, 0);
    QCOMPARE(dialog.findCards(), 1);
    QCOMPARE(dialog.treeWidget->topLevelItem(0)->child(0)->text(0),
             QStringLiteral("Slot -1 - 2170 MB"));
}

void tst_fcdiscovery::failedInterfaceTypeReadNeverTakesTheLanBranch()
{
    QVERIFY(loadSimSystem(QJsonObject{
        {"resources", QJsonArray{QJsonObject{{"descriptor", "TCPIP0::192.0.2.40::inst0::INSTR"},
                                             {"carrier", carrier(2790, {position(0x4716)})}}}}}));
    // With a readable interface type this carrier would be labelled by address and "LXI", as in
    // the duplicate test. With the read failing it is treated like a mainframe, but its card must
    // still be found.
    failAttributeRead(VI_ATTR_INTF_TYPE);
    qx2150fp_fcSelect dialog(&m_fc, 0);
    QCOMPARE(dialog.findCards(), 1);
    // Without a LAN type the slot is read, which fails on a LAN session.
    QCOMPARE(dialog.treeWidget->topLevelItem(0)->child(0)->text(0),
             QStringLiteral("Slot -1 - 2790 MB"));
}

void tst_fcdiscovery::exactlyOneUsableCard()
{
    QVERIFY(loadSimSystem(QJsonObject{
        {"resources",
         QJsonArray{QJsonObject{
             {"descriptor", "VXI0::5::INSTR"},
             {"carrier", carrier(2170, {position(0xA0D8), QJsonValue(), position(0x4716)})}}}}}));
    qx2150fp_fcSelect dialog(&m_fc, 0);
    QCOMPARE(dialog.findCards(), 1);
    QCOMPARE(dialog.resourceList, QStringLiteral("VXI0::5::INSTR"));
    // The number is the position within the carrier, not a count of cards found. The 6210 at FC 1
    // and the empty FC 2 are passed over, so the single usable card reports 3.
    QCOMPARE(dialog.fcNumbers[0], qint16(3));
}

void tst_fcdiscovery::lanQueriesRunOnWorkerThreads()
{
    // The VXI and serial resources are the counterpart to the LAN ones: their opens must stay on
    // the thread that runs the search.
    QJsonArray resources{QJsonObject{{"descriptor", "VXI0::3::INSTR"},
                                     {"carrier", carrier(2170, {position(0x4716)})}},
                         QJsonObject{{"descriptor", "ASRL1::INSTR"}}};
    // The latency keeps each open busy long enough for the others to start meanwhile. Without it
    // one worker might finish them all in turn, and the check for more than one thread could fail.
    for (int i = 1; i <= 6; ++i)
        resources.append(
            QJsonObject{{"descriptor", QStringLiteral("TCPIP0::192.0.2.%1::inst0::INSTR").arg(i)},
                        {"openLatencyMs", 20},
                        {"carrier", carrier(2790, {position(0x4716)})}});
    QVERIFY(loadSimSystem(QJsonObject{{"resources", resources}}));
    // Cleared after loading, so that the journal read below holds only the calls of the search.
    qxsim::clearJournal();

    // Read before the dialog exists, so a change made by its constructor would show up as well as
    // one made by findCards().
    const int globalThreads = QThreadPool::globalInstance()->maxThreadCount();
    qx2150fp_fcSelect dialog(&m_fc, 0);
    // Six LAN carriers and the VXI carrier with one card each. The serial port adds none.
    QCOMPARE(dialog.findCards(), 7);
    // The search brings its own threads: the toolkit keeps the global pool for its painting.
    QCOMPARE(QThreadPool::globalInstance()->maxThreadCount(), globalThreads);

    quint64 guiThread = 0;
    QSet<quint64> lanThreads;
    int lanOpens = 0;
    for (const qxsim::JournalEntry &e : qxsim::journal()) {
        // The resource manager is opened before any resource can be, so guiThread is already set
        // when the first viOpen entry is compared with it.
        if (e.function == QLatin1String("viOpenDefaultRM"))
            guiThread = e.thread;
        if (e.function != QLatin1String("viOpen"))
            continue;
        // The second argument of viOpen is the resource name, which tells LAN opens from the
        // others.
        const QString descriptor = e.args.value(1).toString();
        if (descriptor.startsWith(QLatin1String("TCPIP"))) {
            lanThreads.insert(e.thread);
            ++lanOpens;
        } else {
            QCOMPARE(e.thread, guiThread);
        }
    }
    QCOMPARE(lanOpens, 6);
    QVERIFY(!lanThreads.contains(guiThread));
    // Six 20 ms opens on up to six threads run side by side.
    QVERIFY(lanThreads.size() > 1);
}

void tst_fcdiscovery::matchCountAboveTheListEndsAtTheFailedNext()
{
    // The find call reports five matches more than the two resources that exist, so a loop that
    // trusts the count alone would go on past the end of the list.
    QVERIFY(loadSimSystem(QJsonObject{
        {"findCountExcess", 5},
        {"resources", QJsonArray{QJsonObject{{"descriptor", "ASRL1::INSTR"}},
                                 QJsonObject{{"descriptor", "VXI0::5::INSTR"},
                                             {"carrier", carrier(2170, {position(0x4716)})}}}}}));
    qxsim::clearJournal();
    qx2150fp_fcSelect dialog(&m_fc, 0);
    QCOMPARE(dialog.findCards(), 1);
    QCOMPARE(dialog.treeWidget->topLevelItemCount(), 2);
    // viFindRsrc returns the first match itself. The first viFindNext brings the VXI resource, and
    // the search must stop at the next one instead of trying the remaining count.
    QCOMPARE(journalCount(QStringLiteral("viFindNext")), 2); // the second one fails
    // One open for each real descriptor. A third would mean that a failed viFindNext was still
    // treated as a result.
    QCOMPARE(journalCount(QStringLiteral("viOpen")), 2);
}

void tst_fcdiscovery::noResourceManagerOrNoResources_data()
{
    QTest::addColumn<QString>("function");
    // When set, an empty system is loaded and no call is made to fail; otherwise the call named in
    // the first column returns an error.
    QTest::addColumn<bool>("emptySystem");
    QTest::newRow("no resource manager") << "viOpenDefaultRM" << false;
    QTest::newRow("find fails") << "viFindRsrc" << false;
    QTest::newRow("no resource at all") << "" << true;
}

void tst_fcdiscovery::noResourceManagerOrNoResources()
{
    QFETCH(QString, function);
    QFETCH(bool, emptySystem);
    if (emptySystem)
        QVERIFY(loadSimSystem(QJsonObject{{"resources", QJsonArray{}}}));
    else
        qxsim::failCall(function, VI_ERROR_SYSTEM_ERROR);
    qx2150fp_fcSelect dialog(&m_fc, 0);
    // Stands in for the result of an earlier search. The tree must be empty afterwards, so
    // clearing has to happen even when the search gives up at its first call.
    new QTreeWidgetItem(dialog.treeWidget, {QStringLiteral("stale")});
    QCOMPARE(dialog.findCards(), 0);
    QCOMPARE(dialog.treeWidget->topLevelItemCount(), 0);
}

void tst_fcdiscovery::cardLimit_data()
{
    QTest::addColumn<int>("usable");
    QTest::addColumn<int>("otherAfter");
    QTest::addColumn<bool>("message");
    QTest::newRow("255 cards: all listed") << 255 << 0 << false;
    // The limit itself is allowed. The message needs a 257th usable card, and the next row shows
    // that unusable positions beyond the limit do not count as one.
    QTest::newRow("exactly 256: all listed, no message") << 256 << 0 << false;
    QTest::newRow("256 followed by unusable positions: no message") << 256 << 3 << false;
    QTest::newRow("257: first 256 listed, message") << 257 << 0 << true;
    QTest::newRow("300: first 256 listed, message") << 300 << 0 << true;
}

void tst_fcdiscovery::cardLimit()
{
    QFETCH(int, usable);
    QFETCH(int, otherAfter);
    QFETCH(bool, message);
    // Two carriers: 200 cards on the first, the rest on the second, unusable positions last.
    QJsonArray first, second;
    // Splitting at 200 puts the limit inside the second carrier: card 256 is its position 256 -
    // 200 = 56. This shows that the limit counts across carriers and that numbering restarts in
    // each.
    for (int i = 0; i < usable; ++i)
        (i < 200 ? first : second).append(position(0x4716));
    for (int i = 0; i < otherAfter; ++i)
        second.append(position(0xA0D8));
    QJsonArray resources{
        QJsonObject{{"descriptor", "VXI0::1::INSTR"}, {"carrier", carrier(2170, first)}}};
    if (!second.isEmpty())
        resources.append(
            QJsonObject{{"descriptor", "VXI1::1::INSTR"}, {"carrier", carrier(2170, second)}});
    QVERIFY(loadSimSystem(QJsonObject{{"resources", resources}}));

    qx2150fp_fcSelect dialog(&m_fc, 0);
    ModalAnswerer answerer;
    QString title, text;
    // Queued before the search starts, because findCards() does not return while the box is open.
    // Title and text are copied out so that they can be compared after the box has closed.
    if (message)
        answerer.then([&](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            QVERIFY(box);
            title = box->windowTitle();
            text = box->text();
            QCOMPARE(box->buttons().size(), 1);
            QCOMPARE(box->buttons().first()->text(), QStringLiteral("Continue"));
            QTest::keyClick(box, Qt::Key_Escape); // Escape closes it too
        });
    // Cards beyond the limit are not counted either: 257 and 300 both return 256.
    QCOMPARE(dialog.findCards(), qMin(usable, 256));
    QCOMPARE(answerer.unexpected(), 0);
    // Nothing left pending shows that the box did appear. A search that skipped the message would
    // leave the queued answer unused.
    QCOMPARE(answerer.pending(), 0);
    if (message) {
        QCOMPARE(title, QStringLiteral("Korvane 4716 SFP: Select Function Card"));
        QCOMPARE(text, QStringLiteral("Found more Function Cards than supported by this "
                                      "SoftFrontPanel. Only first 256 are available.\nPlease "
                                      "contact Quarnel's support if you need support for more "
                                      "cards."));
    }
    const QList<QTreeWidgetItem *> items = positions(dialog.treeWidget);
    int selectable = 0;
    for (QTreeWidgetItem *item : items)
        selectable += (item->flags() & Qt::ItemIsSelectable) ? 1 : 0;
    QCOMPARE(selectable, qMin(usable, 256));
    // The three unusable positions of the "256 followed by" row must be missing from the tree too,
    // or the last item would carry 0 and not 56.
    if (usable >= 256) {
        // Filling stopped at the 256th card: it is the last item and names the last card.
        QCOMPARE(items.last()->data(0, Qt::StatusTipRole).toInt(), 256 - 200);
        QCOMPARE(dialog.resourceList, QStringLiteral("VXI1::1::INSTR"));
        QCOMPARE(dialog.fcNumbers[0], qint16(56));
        QVERIFY(items.last()->parent()->isExpanded());
    }
}

void tst_fcdiscovery::treeIsReplacedBySecondSearch()
{
    qxsim::loadDefaultSystem();
    qx2150fp_fcSelect dialog(&m_fc, 0);
    ModalAnswerer answerer;
    QCOMPARE(dialog.findCards(), 3);
    const int topLevel = dialog.treeWidget->topLevelItemCount();
    // The same dialog searches twice. The count must stay at 3 and the interface rows must not
    // double, so tree and counters have to start afresh each time.
    QCOMPARE(dialog.findCards(), 3);
    QCOMPARE(dialog.treeWidget->topLevelItemCount(), topLevel);
}

void tst_fcdiscovery::unterminatedTextsStayInsideTheirBuffers()
{
    // Descriptors and addresses fill their whole buffers with no zero byte (blank-padded): the
    // search reads no byte beyond them (the sanitizer build checks) and still lists everything.
    QVERIFY(loadSimSystem(QJsonObject{
        {"resources", QJsonArray{QJsonObject{{"descriptor", "TCPIP0::192.0.2.10::inst0::INSTR"},
                                             {"carrier", carrier(2790, {position(0x4716)})}},
                                 QJsonObject{{"descriptor", "ASRL1::INSTR"}}}}}));
    qxsim::setTextOutputs(true, false);
    qx2150fp_fcSelect dialog(&m_fc, 0);
    dialog.findCards();
    QTreeWidget *tree = dialog.treeWidget;
    QCOMPARE(tree->topLevelItemCount(), 2);
    // The names must come out without the blanks that fill the rest of the buffer.
    QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("ASRL1"));
    QCOMPARE(tree->topLevelItem(1)->text(0), QStringLiteral("TCPIP0"));
    // Only the LAN interface has a child, so in effect this checks one label: the address has to
    // be read correctly from a buffer without an end mark.
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        for (int c = 0; c < tree->topLevelItem(i)->childCount(); ++c)
            QVERIFY(
                tree->topLevelItem(i)->child(c)->text(0).startsWith(QLatin1String("192.0.2.10")));
    }
}

// The dialogs and tree items are widgets, so this main function has to create a QApplication,
// which it does when Qt Widgets is linked.
QTEST_MAIN(tst_fcdiscovery)
#include "tst_fcdiscovery.moc"
