// The resource search behind "Auto Find": find every instrument resource, query the non-LAN ones
// on the GUI thread and the LAN ones in parallel behind a progress dialog, drop LAN carriers
// reached twice, sort, and fill the selection tree.
#include "qx2150fp_fcSelect.h"

#include <QApplication>
#include <QFutureWatcher>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSet>
#include <QThreadPool>
#include <QTreeWidget>
#include <QtConcurrent>

#include <algorithm>
#include <cstring>
#include <vector>

#include "qx2150fp_modelText.h"
#include "qx2150fp_resourceInfo.h"
#include "qx2150fp_resourceOrder.h"

namespace {

// Most LAN resources queried at the same time.
constexpr int maxParallelQueries = 128;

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

// Queries every resource: non-LAN ones at once on this thread, LAN ones on worker threads, at most
// 128 at a time, while a modal progress dialog keeps the GUI alive.
void queryResources(QWidget *dialogParent, const QString &modelText, qx2150fp_genFC *fc,
                    ViSession rm, QList<ResourceInfo> &resources)
{
    const qsizetype n = resources.size();
    std::vector<getResourceInfo_params_t> work(static_cast<size_t>(n));
    QList<getResourceInfo_params_t *> workPointers;
    workPointers.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        getResourceInfo_params_t &record = work[size_t(i)];
        record.fc = fc;
        record.defaultRM = rm;
        record.resource = resources.at(i);
        record.resource.cardRows.clear();
        record.done = false;
        if (!record.resource.descriptor.toUpper().contains(QLatin1String("TCPIP"))) {
            getResourceInfo(&record);
            record.done = true;
        }
        workPointers.append(&record);
    }

    QThreadPool &queryPool = searchPool();
    queryPool.setMaxThreadCount(int(qMin<qsizetype>(n, maxParallelQueries)));

    QProgressDialog progress(dialogParent);
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setWindowTitle(QStringLiteral("Korvane %1").arg(modelText));
    progress.setLabelText(QStringLiteral("Searching..."));
    progress.setCancelButton(nullptr);
    progress.setRange(0, int(n));
    QFutureWatcher<void> watcher;
    QObject::connect(&watcher, &QFutureWatcher<void>::finished, &progress, &QProgressDialog::reset);
    QObject::connect(&watcher, &QFutureWatcher<void>::progressRangeChanged, &progress,
                     &QProgressDialog::setRange);
    QObject::connect(&watcher, &QFutureWatcher<void>::progressValueChanged, &progress,
                     &QProgressDialog::setValue);

    // The watcher reports a map that is already over through a queued notification too, so the
    // dialog's own loop always sees "finished" and closes.
    QFuture<void> future =
        QtConcurrent::map(&queryPool, workPointers,
                          [](getResourceInfo_params_t *record) { getResourceInfo(record); });
    watcher.setFuture(future);
    progress.exec();
    future.waitForFinished();

    for (qsizetype i = 0; i < n; ++i)
        resources[i] = work[size_t(i)].resource;
}

QList<ResourceInfo> withoutDuplicateCarriers(const QList<ResourceInfo> &resources)
{
    QList<ResourceInfo> unique;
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

int qx2150fp_fcSelect::findCards()
{
    treeWidget->clear();
    QList<ResourceInfo> resources;

    ViSession rm = 0;
    if (!findResources(&rm, &resources))
        return 0;

    const QString modelText = qx2150fp_modelText(fcDescriptor->modelCode);
    queryResources(this, modelText, fcDescriptor, rm, resources);
    resources = withoutDuplicateCarriers(resources);
    std::sort(resources.begin(), resources.end(), [](const ResourceInfo &a, const ResourceInfo &b) {
        return resourceLessThan(a.descriptor, b.descriptor);
    });

    int usable = 0;
    bool full = false;
    QString currentInterface;
    QTreeWidgetItem *interfaceItem = nullptr;
    for (qsizetype i = 0; i < resources.size() && !full; ++i) {
        const ResourceInfo &info = resources.at(i);
        const QString interfaceText = info.descriptor.section(QLatin1Char(':'), 0, 0);
        if (!interfaceItem || interfaceText != currentInterface) {
            currentInterface = interfaceText;
            interfaceItem = new QTreeWidgetItem(treeWidget, {interfaceText});
            interfaceItem->setFlags(Qt::ItemIsEnabled);
            interfaceItem->setExpanded(true);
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
            resourceList = info.descriptor;
            fcNumbers[0] = qint16(number);
            ++usable;
            ++carrierUsable;
            position->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            if (usable == maxCards) {
                // The message says that more were found: only then is there something to tell.
                if (usableCardFollows(resources, i, k))
                    showLimitMessage(fcDescriptor->modelCode, maxCards);
                full = true;
                break;
            }
        }
        carrierItem->setExpanded(carrierUsable != 0);
    }

    treeWidget->resizeColumnToContents(0);
    treeWidget->resizeColumnToContents(1);
    viClose(rm);
    return usable;
}
