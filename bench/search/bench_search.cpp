// Auto Find over n LAN resources whose open takes L ms each, against the ideal ceil(n / 128) x L,
// and the largest gap between two turns of the GUI thread's event loop while the search runs.
//
// Each search starts 300 ms after its dialog was made, as after the user's choice of "Auto Find".
//
// Usage: bench_search [latency-ms] [n ...]   (defaults: 50 ms; n = 1, 128, 1000)
#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

#include <cmath>
#include <cstdio>

#include "nulldescriptor.h"
#include "qx2150fp_fcSelect.h"
#include "qxsim_control.h"

namespace {

QByteArray lanSystem(int n, int latencyMs)
{
    QJsonArray resources;
    for (int i = 0; i < n; ++i) {
        const QString address =
            QStringLiteral("10.%1.%2.%3").arg(i >> 16 & 0xFF).arg(i >> 8 & 0xFF).arg(i & 0xFF);
        resources.append(QJsonObject{
            {"descriptor", QStringLiteral("TCPIP0::%1::inst0::INSTR").arg(address)},
            {"openLatencyMs", latencyMs},
            {"carrier", QJsonObject{{"code", 2790},
                                    {"positions", QJsonArray{QJsonObject{{"code", 0xA0D8}}}}}}});
    }
    return QJsonDocument(QJsonObject{{"resources", resources}}).toJson(QJsonDocument::Compact);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const int latencyMs = args.isEmpty() ? 50 : args.first().toInt();
    QList<int> sizes;
    for (qsizetype i = 1; i < args.size(); ++i)
        sizes.append(args.at(i).toInt());
    if (sizes.isEmpty())
        sizes = {1, 128, 1000};

    std::printf("%6s %8s %10s %10s %8s %14s %8s\n", "n", "L (ms)", "found (ms)", "ideal (ms)",
                "ratio", "max gap (ms)", "carriers");
    for (int n : sizes) {
        QString error;
        if (!qxsim::loadSystem(lanSystem(n, latencyMs), &error)) {
            std::fprintf(stderr, "system not loaded: %s\n", qPrintable(error));
            return 1;
        }
        // Owns no card on the carriers, so the tree is filled without the card limit's box.
        NullDescriptor fc(0x4716, false);
        qx2150fp_fcSelect dialog(&fc, 0);
        // The user reads the connection question before choosing "Auto Find": meanwhile the
        // dialog's query threads start.
        QThread::msleep(300);

        // A zero-interval timer fires once per turn of whatever event loop runs on this thread;
        // during the search that is the progress dialog's.
        QElapsedTimer sinceTurn;
        qint64 maxGapNs = 0;
        bool searching = false;
        QTimer turns;
        turns.setInterval(0);
        QObject::connect(&turns, &QTimer::timeout, [&] {
            if (searching)
                maxGapNs = qMax(maxGapNs, sinceTurn.nsecsElapsed());
            sinceTurn.restart();
        });
        turns.start();

        QElapsedTimer clock;
        clock.start();
        sinceTurn.start();
        searching = true;
        dialog.findCards();
        searching = false;
        const double foundMs = clock.nsecsElapsed() / 1e6;
        // The gap up to the search's return counts too.
        maxGapNs = qMax(maxGapNs, sinceTurn.nsecsElapsed());
        turns.stop();

        const double idealMs = std::ceil(n / 128.0) * latencyMs;
        int carriers = 0;
        for (int i = 0; i < dialog.treeWidget->topLevelItemCount(); ++i)
            carriers += dialog.treeWidget->topLevelItem(i)->childCount();
        std::printf("%6d %8d %10.1f %10.1f %8.2f %14.1f %8d\n", n, latencyMs, foundMs, idealMs,
                    foundMs / idealMs, maxGapNs / 1e6, carriers);
    }
    return 0;
}
