// How fast the simulated driver generates interval data: eight channels at 1 MHz on the virtual
// clock, each qx4716_readTIdata call filling all eight buffers with 65536 intervals.
// Usage: bench_simulator_generate [reads]   (default 2000)
#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "qx4716.h"
#include "qxsim_control.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Measured with the call journal on, as its figures always were.
    qxsim::setJournalEnabled(true);
    const int reads = argc > 1 ? std::atoi(argv[1]) : 2000;
    QByteArray channels;
    for (int i = 0; i < 8; ++i)
        channels += QByteArray(i ? ", " : "") + R"({ "frequency": 1e6, "jitter": 0.001 })";
    const QByteArray system = R"({ "resources": [ { "descriptor": "VXI0::3::INSTR", "carrier":
        { "positions": [ { "card": { "channels": [ )" +
                              channels + R"( ] } } ] } } ] })";
    QString error;
    if (!qxsim::loadSystem(system, &error)) {
        fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    qxsim::useVirtualClock(true);
    ViSession vi = 0;
    qx4716_initCard("VXI0::3::INSTR", 1, VI_TRUE, VI_TRUE, &vi);
    qx4716_setFIFOthreshold(vi, qx4716_MAX_INTERVALS);
    qx4716_startDAQ(vi, qx4716_CONTINUE_AFTER_ERROR);

    std::vector<std::vector<double>> data(8, std::vector<double>(qx4716_MAX_INTERVALS));
    ViUInt32 counts[8];
    double checksum = 0;
    qint64 intervals = 0, readNs = 0;
    QElapsedTimer total;
    total.start();
    for (int r = 0; r < reads; ++r) {
        qxsim::advanceClock(qx4716_MAX_INTERVALS / 1e6);
        QElapsedTimer t;
        t.start();
        qx4716_readTIdata(vi, data[0].data(), data[1].data(), data[2].data(), data[3].data(),
                          data[4].data(), data[5].data(), data[6].data(), data[7].data(), counts);
        readNs += t.nsecsElapsed();
        for (int i = 0; i < 8; ++i) {
            intervals += counts[i];
            checksum += data[size_t(i)][counts[i] / 2];
        }
    }
    const double totalS = double(total.nsecsElapsed()) * 1e-9;
    printf("intervals generated: %lld in %d reads (checksum %.3g)\n", intervals, reads, checksum);
    printf("inside qx4716_readTIdata: %.0f million intervals/s\n",
           double(intervals) / (double(readNs) * 1e-9) / 1e6);
    printf("with clock advance and journal: %.0f million intervals/s\n",
           double(intervals) / totalS / 1e6);
    qx4716_close(vi);
    return 0;
}
