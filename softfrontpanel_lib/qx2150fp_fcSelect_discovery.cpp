// The resource search behind "Auto Find": find every instrument resource, query the non-LAN ones
// on the GUI thread and the LAN ones in parallel behind a progress dialog that counts the finished
// records, drop LAN carriers reached twice, sort, and fill the selection tree.
#include "qx2150fp_fcSelect.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFutureWatcher>
#include <QMessageBox>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QSemaphore>
#include <QSet>
#include <QThread>
#include <QThreadPool>
#include <QTreeWidget>
#include <QtConcurrent>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

#include "qx2150fp_modelText.h"
#include "qx2150fp_resourceInfo.h"
#include "qx2150fp_resourceOrder.h"

namespace {

// Most LAN resources queried at the same time.
constexpr int maxParallelQueries = 128;

// How long idle query threads are kept ready for the next search. Starting 128 threads costs
// about 20 ms, a sixth of a typical LAN timeout; the user asks for the search within seconds of
// the question.
constexpr int readyThreadMilliseconds = 5 * 60 * 1000;

QString findBufferText(const char *buffer)
{
    return QString::fromLatin1(buffer, qsizetype(strnlen(buffer, VI_FIND_BUFLEN)));
}

// The descriptors of every instrument resource, in the order of the find call; false when VISA
// offers no resource manager or no resource.
bool findResources(ViSession *rm, QList<ResourceInfo> *resources)
{
    if (viOpenDefaultRM(rm) != VI_SUCCESS) {
        viClose(*rm);
        return false;
    }
    ViFindList findList = 0;
    ViUInt32 remaining = 0;
    // One byte more than VISA may fill keeps a full-length descriptor terminated.
    char buffer[VI_FIND_BUFLEN + 1] = {};
    if (viFindRsrc(*rm, "?*INSTR", &findList, &remaining, buffer) != VI_SUCCESS) {
        viClose(*rm);
        return false;
    }
    if (remaining == 0) {
        viClose(findList);
        viClose(*rm);
        return false;
    }
    ViStatus status = VI_SUCCESS;
    do {
        ResourceInfo info;
        info.descriptor = findBufferText(buffer);
        resources->append(info);
        --remaining;
        std::memset(buffer, 0, sizeof buffer);
        status = viFindNext(findList, buffer);
    } while (status == VI_SUCCESS && remaining != 0);
    viClose(findList);
    return true;
}

// The search's own threads. The toolkit paints with the global pool's threads (and waits for
// them), so LAN queries blocking every global thread would freeze the dialog until they end. The
// pool outlives the search so that its idle threads expire on their own instead of being joined
// on the GUI thread.
QThreadPool &searchPool()
{
    static QThreadPool pool;
    return pool;
}

// The tasks that start the query threads ahead of a search meet here, each waiting until all of
// them run (so that the pool starts a thread for each instead of reusing one that is done).
struct Rendezvous
{
    std::atomic<int> arrived{0};
    QSemaphore leave;
};
// The latest rendezvous; GUI thread only.
std::shared_ptr<Rendezvous> &threadsStarting()
{
    static std::shared_ptr<Rendezvous> rendezvous;
    return rendezvous;
}

// A search begins: the tasks that start threads end at once, and the search waits (a few
// milliseconds at most) until their threads are idle again, so that they hold none of the threads
// it needs. The query map starts its threads only while the pool has room, so a thread still busy
// then would be one query fewer in parallel for the whole search.
void endThreadStart()
{
    std::shared_ptr<Rendezvous> &rendezvous = threadsStarting();
    if (!rendezvous)
        return;
    rendezvous->leave.release(maxParallelQueries);
    QDeadlineTimer deadline(1000);
    while (searchPool().activeThreadCount() > 0 && !deadline.hasExpired())
        QThread::yieldCurrentThread();
    rendezvous.reset();
}

QList<ResourceInfo> withoutDuplicateCarriers(const QList<ResourceInfo> &resources)
{
    QList<ResourceInfo> unique;
    unique.reserve(resources.size());
    QSet<QString> seen;
    for (const ResourceInfo &info : resources) {
        if (!info.lanAddress.isEmpty()) {
            if (seen.contains(info.lanAddress))
                continue;
            seen.insert(info.lanAddress);
        }
        unique.append(info);
    }
    return unique;
}

// True when a usable card follows entry `entry` of record `index`.
bool usableCardFollows(const QList<ResourceInfo> &resources, qsizetype index, qsizetype entry)
{
    for (qsizetype i = index; i < resources.size(); ++i) {
        const ResourceInfo &info = resources.at(i);
        if (info.systemText.isEmpty())
            continue;
        for (qsizetype k = (i == index ? entry + 1 : 0); k < info.cardNumbers.size(); ++k) {
            if (info.cardNumbers.at(k) != 0)
                return true;
        }
    }
    return false;
}

// The selection tree's items, built apart from any tree (so off the GUI thread, and handed to the
// tree at once: inserted one by one, each would make the tree and its view update).
struct SearchTree
{
    QList<QTreeWidgetItem *> interfaceItems;
    QList<QTreeWidgetItem *> expandedItems;
    int usable = 0;
    // The last usable card listed.
    QString lastDescriptor;
    qint16 lastNumber = 0;
    // Filling stopped at the card limit: the carrier of the last card listed, and whether more
    // usable cards were left out.
    QTreeWidgetItem *limitCarrier = nullptr;
    bool cardsLeftOut = false;
};

SearchTree buildTree(const QList<ResourceInfo> &resources, int maxCards)
{
    SearchTree tree;
    QString currentInterface;
    QTreeWidgetItem *interfaceItem = nullptr;
    for (qsizetype i = 0; i < resources.size() && !tree.limitCarrier; ++i) {
        const ResourceInfo &info = resources.at(i);
        const QString interfaceText = info.descriptor.section(QLatin1Char(':'), 0, 0);
        if (!interfaceItem || interfaceText != currentInterface) {
            currentInterface = interfaceText;
            interfaceItem = new QTreeWidgetItem(QStringList{interfaceText});
            interfaceItem->setFlags(Qt::ItemIsEnabled);
            tree.interfaceItems.append(interfaceItem);
            tree.expandedItems.append(interfaceItem);
        }
        if (info.systemText.isEmpty())
            continue;

        auto *carrierItem = new QTreeWidgetItem(interfaceItem, info.systemText);
        carrierItem->setFlags(Qt::ItemIsEnabled);
        int carrierUsable = 0;
        for (qsizetype k = 0; k < info.cardRows.size(); ++k) {
            const qint32 number = info.cardNumbers.value(k);
            auto *position = new QTreeWidgetItem(carrierItem, info.cardRows.at(k));
            position->setData(0, Qt::StatusTipRole, number);
            position->setData(1, Qt::StatusTipRole, info.descriptor);
            if (number == 0) {
                position->setFlags(Qt::NoItemFlags);
                continue;
            }
            tree.lastDescriptor = info.descriptor;
            tree.lastNumber = qint16(number);
            ++tree.usable;
            ++carrierUsable;
            position->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            if (tree.usable == maxCards) {
                // The message says that more were found: only then is there something to tell.
                tree.cardsLeftOut = usableCardFollows(resources, i, k);
                tree.limitCarrier = carrierItem;
                break;
            }
        }
        // New items are collapsed.
        if (carrierUsable != 0 && !tree.limitCarrier)
            tree.expandedItems.append(carrierItem);
    }
    return tree;
}

// Queries every resource: non-LAN ones at once on this thread, LAN ones on worker threads, at most
// 128 at a time, while a modal progress dialog keeps the GUI alive and shows how many of the
// records are finished. Then, still off this thread and before the dialog closes, the records
// lose their duplicate LAN carriers, are sorted and become the tree's items.
SearchTree searchResources(QWidget *dialogParent, const QString &modelText, qx2150fp_genFC *fc,
                           ViSession rm, const QList<ResourceInfo> &found, int maxCards)
{
    const qsizetype n = found.size();
    std::vector<getResourceInfo_params_t> work(static_cast<size_t>(n));
    // Only the records still to be queried go to the map: finished ones in between would let it
    // hand out blocks of two records to a thread, which then queries two slow resources one after
    // the other.
    QList<getResourceInfo_params_t *> workPointers;
    workPointers.reserve(n);
    int alreadyDone = 0;
    for (qsizetype i = 0; i < n; ++i) {
        getResourceInfo_params_t &record = work[size_t(i)];
        record.fc = fc;
        record.defaultRM = rm;
        record.resource = found.at(i);
        record.resource.cardRows.clear();
        record.done = false;
        if (!record.resource.descriptor.toUpper().contains(QLatin1String("TCPIP"))) {
            getResourceInfo(&record);
            record.done = true;
            ++alreadyDone;
            continue;
        }
        workPointers.append(&record);
    }

    endThreadStart();
    QThreadPool &queryPool = searchPool();
    queryPool.setMaxThreadCount(
        int(qBound<qsizetype>(1, workPointers.size(), qsizetype(maxParallelQueries))));

    // Declared before the dialog, so that they outlive the updates posted to it.
    std::atomic<int> finished{alreadyDone};
    std::atomic<bool> updatePosted{false};
    SearchTree result;

    QProgressDialog progress(dialogParent);
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setWindowTitle(QStringLiteral("Korvane %1").arg(modelText));
    progress.setLabelText(QStringLiteral("Searching..."));
    progress.setCancelButton(nullptr);
    auto *bar = new QProgressBar(&progress);
    bar->setFormat(QStringLiteral("%v of %m"));
    progress.setBar(bar);
    // Only the end of the whole search closes the dialog, not the last record.
    progress.setAutoReset(false);
    progress.setRange(0, int(n));
    progress.setValue(alreadyDone);
    QFutureWatcher<void> watcher;
    QObject::connect(&watcher, &QFutureWatcher<void>::finished, &progress, &QProgressDialog::reset);

    // Each finished record counts at once. The map's own progress reports are throttled and come
    // per block of records, so with equal latencies (unreachable devices all timing out alike)
    // they stood still for a whole round of queries. At most one update waits in the GUI
    // thread's queue at a time.
    auto query = [&](getResourceInfo_params_t *record) {
        getResourceInfo(record);
        finished.fetch_add(1, std::memory_order_relaxed);
        if (updatePosted.exchange(true, std::memory_order_acq_rel))
            return;
        QMetaObject::invokeMethod(
            &progress,
            [&] {
                updatePosted.store(false, std::memory_order_release);
                // After the dialog's reset at the end no late update shows it again.
                if (progress.value() >= 0)
                    progress.setValue(finished.load(std::memory_order_relaxed));
            },
            Qt::QueuedConnection);
    };
    auto gather = [&] {
        QList<ResourceInfo> resources;
        resources.reserve(n);
        for (getResourceInfo_params_t &record : work)
            resources.append(std::move(record.resource));
        resources = withoutDuplicateCarriers(resources);
        std::sort(resources.begin(), resources.end(),
                  [](const ResourceInfo &a, const ResourceInfo &b) {
                      return resourceLessThan(a.descriptor, b.descriptor);
                  });
        result = buildTree(resources, maxCards);
    };

    // The watcher reports a future that is already over through a queued notification too, so the
    // dialog's own loop always sees "finished" and closes.
    QFuture<void> future =
        QtConcurrent::map(&queryPool, workPointers, query).then(&queryPool, gather);
    watcher.setFuture(future);
    progress.exec();
    future.waitForFinished();
    return result;
}

void showLimitMessage(qint32 modelCode, int limit)
{
    QMessageBox box(QMessageBox::Question, qx2150fp_selectCardTitle(modelCode),
                    QStringLiteral("Found more Function Cards than supported by this "
                                   "SoftFrontPanel. Only first %1 are available.\nPlease contact "
                                   "Quarnel's support if you need support for more cards.")
                        .arg(limit),
                    QMessageBox::NoButton, QApplication::activeWindow());
    QPushButton *continueButton =
        box.addButton(QStringLiteral("Continue"), QMessageBox::AcceptRole);
    box.setEscapeButton(continueButton);
    box.exec();
}

} // namespace

void qx2150fp_fcSelect::prepareSearchThreads()
{
    endThreadStart();
    QThreadPool &pool = searchPool();
    pool.setExpiryTimeout(readyThreadMilliseconds);
    pool.setMaxThreadCount(maxParallelQueries);
    // The wait is bounded, for a task that never meets the others.
    auto rendezvous = std::make_shared<Rendezvous>();
    threadsStarting() = rendezvous;
    for (int i = 0; i < maxParallelQueries; ++i) {
        pool.start([rendezvous] {
            if (rendezvous->arrived.fetch_add(1) + 1 == maxParallelQueries)
                rendezvous->leave.release(maxParallelQueries - 1);
            else
                rendezvous->leave.tryAcquire(1, 1000);
        });
    }
}

int qx2150fp_fcSelect::findCards()
{
    treeWidget->clear();
    QList<ResourceInfo> resources;

    ViSession rm = 0;
    if (!findResources(&rm, &resources))
        return 0;

    const QString modelText = qx2150fp_modelText(fcDescriptor->modelCode);
    const SearchTree tree = searchResources(this, modelText, fcDescriptor, rm, resources, maxCards);
    treeWidget->addTopLevelItems(tree.interfaceItems);
    for (QTreeWidgetItem *item : tree.expandedItems)
        item->setExpanded(true);
    if (tree.usable != 0) {
        resourceList = tree.lastDescriptor;
        fcNumbers[0] = tree.lastNumber;
    }
    if (tree.cardsLeftOut)
        showLimitMessage(fcDescriptor->modelCode, maxCards);
    if (tree.limitCarrier)
        tree.limitCarrier->setExpanded(true);

    treeWidget->resizeColumnToContents(0);
    treeWidget->resizeColumnToContents(1);
    viClose(rm);
    return tree.usable;
}
