// How fast the simulated driver generates interval data: eight channels at 1 MHz on the virtual
// clock, each qx4716_readTIdata call filling all eight buffers with 65536 intervals; first with
// today's signal (uniform jitter only), then with each noise type of the signal added, then all.
// Usage: bench_simulator_generate [reads [rounds]]   (default 400 reads per signal and round, 5
// rounds)
#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "qx4716.h"
#include "qxsim_control.h"

namespace {

struct Rates
{
    double inside = 0, overall = 0; // million intervals per second
};

// `noise`: the channels' noise object, empty for none.
Rates measure(int reads, const QByteArray &noise)
{
    QByteArray channel = R"({ "frequency": 1e6, "jitter": 0.001)";
    if (!noise.isEmpty())
        channel += R"(, "noise": )" + noise;
    channel += " }";
    QByteArray channels;
    for (int i = 0; i < 8; ++i)
        channels += QByteArray(i ? ", " : "") + channel;
    const QByteArray system = R"({ "resources": [ { "descriptor": "VXI0::3::INSTR", "carrier":
        { "positions": [ { "card": { "channels": [ )" +
                              channels + R"( ] } } ] } } ] })";
    QString error;
    if (!qxsim::loadSystem(system, &error)) {
        fprintf(stderr, "%s\n", qPrintable(error));
        std::exit(1);
    }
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
    qx4716_close(vi);
    if (checksum == 0)
        printf("no intervals\n");
    return {double(intervals) / (double(readNs) * 1e-9) / 1e6, double(intervals) / totalS / 1e6};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int reads = argc > 1 ? std::atoi(argv[1]) : 400;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    qxsim::useVirtualClock(true);
    struct Signal
    {
        const char *name;
        QByteArray noise;
    };
    const Signal cases[] = {
        {"jitter only (today)", {}},
        {"+ white PM", R"({ "whitePM": 1e-3 })"},
        {"+ white FM", R"({ "whiteFM": 1e-3 })"},
        {"+ flicker FM", R"({ "flickerFM": 1e-3 })"},
        {"+ random-walk FM", R"({ "randomWalkFM": 1e-6 })"},
        {"+ drift", R"({ "drift": 1e-6 })"},
        {"+ all five", R"({ "whitePM": 1e-3, "whiteFM": 1e-3, "flickerFM": 1e-3,
                            "randomWalkFM": 1e-6, "drift": 1e-6 })"},
    };
    // The signals take turns, so that other work on the machine slows them alike; each keeps its
    // best round.
    std::vector<Rates> rates(std::size(cases));
    for (int round = 0; round < rounds; ++round) {
        for (size_t i = 0; i < rates.size(); ++i) {
            const Rates r = measure(reads, cases[i].noise);
            rates[i].inside = std::max(rates[i].inside, r.inside);
            rates[i].overall = std::max(rates[i].overall, r.overall);
        }
    }
    printf("%d reads of 8 x %d intervals per signal and round, best of %d rounds\n", reads,
           qx4716_MAX_INTERVALS, rounds);
    printf("%-22s %14s %8s %14s\n", "signal", "inside M/s", "ratio", "overall M/s");
    for (size_t i = 0; i < rates.size(); ++i)
        printf("%-22s %14.0f %8.2f %14.0f\n", cases[i].name, rates[i].inside,
               rates[i].inside / rates[0].inside, rates[i].overall);
    return 0;
}
