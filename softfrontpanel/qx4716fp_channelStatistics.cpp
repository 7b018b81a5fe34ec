// The running statistics of one channel: the whole-run figures in one pass, the Allan figures from
// a history of running sums, every partial sum folded in with compensation.
#include "qx4716fp_channelStatistics.h"

#include <algorithm>
#include <cmath>

void qx4716fp_channelStatistics::CompensatedSum::add(double x)
{
    const double t = sum + x;
    if (std::fabs(sum) >= std::fabs(x))
        compensation += (sum - t) + x;
    else
        compensation += (x - t) + sum;
    sum = t;
}

qx4716fp_channelStatistics::qx4716fp_channelStatistics(Kind kind) : m_history(2 * historySize, 0.0)
{
    reset(kind);
}

void qx4716fp_channelStatistics::reset(Kind kind)
{
    m_kind = kind;
    m_count = 0;
    m_reference = 0.0;
    m_sum = {};
    m_sumSquares = {};
    m_minimum = 0.0;
    m_maximum = 0.0;
    m_seriesCount = 0;
    m_seriesReference = 0.0;
    m_phase = 0.0;
    m_allanSums = {};
    m_restarted = false;
    m_restartTime = QDateTime();
}

qx4716fp_channelStatistics::Kind qx4716fp_channelStatistics::kind() const
{
    return m_kind;
}

void qx4716fp_channelStatistics::addValues(const double *values, size_t n)
{
    while (n > 0) {
        // A chunk never crosses the end of the history, so that its sums lie in one run.
        const uint64_t toEnd = historySize - ((m_seriesCount + 1) & historyMask);
        const size_t length = size_t(std::min<uint64_t>({n, chunkSize, toEnd}));
        addChunk(values, length);
        values += length;
        n -= length;
    }
}

void qx4716fp_channelStatistics::addChunk(const double *values, size_t n)
{
    if (m_count == 0) {
        m_reference = values[0];
        m_minimum = values[0];
        m_maximum = values[0];
    }
    const bool allan = m_kind == Kind::Intervals;
    if (allan && m_seriesCount == 0) {
        m_seriesReference = values[0];
        m_phase = 0.0;
        m_history[0] = m_history[historySize] = 0.0;
    }

    // Pass one: the run's sums and extremes, and the series' running sums into the history.
    const double reference = m_reference;
    const double seriesReference = m_seriesReference;
    double sum = 0.0, sumSquares = 0.0;
    double minimum = m_minimum, maximum = m_maximum;
    double phase = m_phase;
    double *const lower = m_history.data() + ((m_seriesCount + 1) & historyMask);
    double *const upper = lower + historySize;
    for (size_t i = 0; i < n; ++i) {
        const double v = values[i];
        const double y = v - reference;
        sum += y;
        sumSquares += y * y;
        minimum = std::min(minimum, v);
        maximum = std::max(maximum, v);
        if (allan) {
            phase += v - seriesReference;
            lower[i] = phase;
            upper[i] = phase;
        }
    }
    m_count += n;
    m_sum.add(sum);
    m_sumSquares.add(sumSquares);
    m_minimum = minimum;
    m_maximum = maximum;
    if (!allan)
        return;
    m_phase = phase;

    // Pass two, one factor at a time: the terms whose latest sum came with this chunk. The
    // upper copy puts X_k, X_{k-m} and X_{k-2m} at fixed distances in one array.
    const uint64_t first = m_seriesCount + 1; // index k of the chunk's first running sum
    m_seriesCount += n;
    for (int f = 0; f < allanFactorCount; ++f) {
        const uint64_t m = uint64_t(allanFactors[f]);
        const uint64_t start = std::max(first, 2 * m);
        if (start > m_seriesCount)
            continue;
        const size_t terms = size_t(m_seriesCount + 1 - start);
        m_allanSums[f].add(squaredSecondDifferences(upper + (start - first), m, terms));
    }
}

double qx4716fp_channelStatistics::squaredSecondDifferences(const double *x, size_t m, size_t terms)
{
    const double *xm = x - m;
    const double *x2m = x - 2 * m;
    // Four partial sums so that the additions need not wait for each other.
    double a0 = 0.0, a1 = 0.0, a2 = 0.0, a3 = 0.0;
    size_t j = 0;
    for (; j + 4 <= terms; j += 4) {
        const double t0 = x[j] - 2 * xm[j] + x2m[j];
        const double t1 = x[j + 1] - 2 * xm[j + 1] + x2m[j + 1];
        const double t2 = x[j + 2] - 2 * xm[j + 2] + x2m[j + 2];
        const double t3 = x[j + 3] - 2 * xm[j + 3] + x2m[j + 3];
        a0 += t0 * t0;
        a1 += t1 * t1;
        a2 += t2 * t2;
        a3 += t3 * t3;
    }
    for (; j < terms; ++j) {
        const double t = x[j] - 2 * xm[j] + x2m[j];
        a0 += t * t;
    }
    return (a0 + a1) + (a2 + a3);
}

void qx4716fp_channelStatistics::markDataLost(const QDateTime &when)
{
    m_seriesCount = 0;
    m_phase = 0.0;
    m_allanSums = {};
    m_restarted = true;
    m_restartTime = when;
}

uint64_t qx4716fp_channelStatistics::count() const
{
    return m_count;
}

double qx4716fp_channelStatistics::mean() const
{
    return m_count ? m_reference + m_sum.value() / double(m_count) : 0.0;
}

double qx4716fp_channelStatistics::standardDeviation() const
{
    if (m_count < 2)
        return 0.0;
    const double n = double(m_count);
    const double s = m_sum.value();
    // Both sums are taken about the first value, so the difference keeps its digits as long as
    // the mean stays near that value, which it does for a signal worth a standard deviation.
    const double squares = m_sumSquares.value() - s * (s / n);
    return squares > 0 ? std::sqrt(squares / (n - 1)) : 0.0;
}

double qx4716fp_channelStatistics::minimum() const
{
    return m_minimum;
}

double qx4716fp_channelStatistics::maximum() const
{
    return m_maximum;
}

double qx4716fp_channelStatistics::peakToPeak() const
{
    return m_maximum - m_minimum;
}

bool qx4716fp_channelStatistics::hasAllanDeviation(int k) const
{
    return m_kind == Kind::Intervals && k >= 0 && k < allanFactorCount &&
           m_seriesCount >= 2 * uint64_t(allanFactors[size_t(k)]);
}

double qx4716fp_channelStatistics::allanDeviation(int k) const
{
    if (!hasAllanDeviation(k))
        return 0.0;
    const double m = allanFactors[size_t(k)];
    const double terms = double(m_seriesCount) - 2 * m + 1;
    return std::sqrt(m_allanSums[size_t(k)].value() / (2 * m * m * terms));
}

double qx4716fp_channelStatistics::relativeAllanDeviation(int k) const
{
    const double average = mean();
    return average != 0 ? allanDeviation(k) / average : 0.0;
}

double qx4716fp_channelStatistics::allanTau(int k) const
{
    if (k < 0 || k >= allanFactorCount)
        return 0.0;
    return allanFactors[size_t(k)] * mean();
}

uint64_t qx4716fp_channelStatistics::allanSeriesCount() const
{
    return m_seriesCount;
}

bool qx4716fp_channelStatistics::allanRestarted() const
{
    return m_restarted;
}

QDateTime qx4716fp_channelStatistics::allanRestartTime() const
{
    return m_restartTime;
}
