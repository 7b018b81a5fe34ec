// Running statistics of one channel over a whole run: count, mean, standard deviation,
// peak-to-peak and the overlapping Allan deviation at five averaging factors. A value type apart
// from the window, fed batch by batch from the same buffer the interval scan reads.
#pragma once

#include <QDateTime>

#include <array>
#include <cstddef>
#include <cstdint>

class qx4716fp_channelStatistics
{
public:
    // The averaging factors m of the Allan deviation, in the order the figures are kept.
    static constexpr int allanFactorCount = 5;
    static constexpr std::array<int, allanFactorCount> allanFactors = {1, 10, 100, 1000, 10000};

    // What the values are: intervals in seconds (time-interval mode) or successive pulse-counter
    // readings (pulse-count mode, no Allan figures).
    enum class Kind
    {
        Intervals,
        PulseReadings
    };

    explicit qx4716fp_channelStatistics(Kind kind = Kind::Intervals);

    // Forgets everything, as at Start; the kind may change with the measurement mode.
    void reset(Kind kind);
    Kind kind() const;

    // Adds values[0 .. n-1] in order. Constant work per value and factor; allocates nothing.
    void addValues(const double *values, size_t n);
    // Data were lost before the next value (an overwrite): the Allan series restarts with the
    // next value, while count, mean, standard deviation and peak-to-peak go on.
    void markDataLost(const QDateTime &when);

    uint64_t count() const;
    double mean() const;              // 0 before the first value
    double standardDeviation() const; // sample (n-1); 0 below two values
    double minimum() const;           // 0 before the first value
    double maximum() const;
    double peakToPeak() const; // maximum - minimum

    // Allan deviation at allanFactors[k] over the current series: valid once the series holds at
    // least 2m values (and never in pulse-count mode).
    bool hasAllanDeviation(int k) const;
    double allanDeviation(int k) const;         // in the values' unit (seconds)
    double relativeAllanDeviation(int k) const; // divided by the mean interval
    double allanTau(int k) const;               // m times the mean interval, seconds

    // Values in the current Allan series, and when and why it last restarted.
    uint64_t allanSeriesCount() const;
    bool allanRestarted() const;
    QDateTime allanRestartTime() const;

private:
    // Fixed-size state: ring buffers of 2m values per factor, running window sums and the
    // compensated sums of squares, all relative to a reference value of the series.
};
