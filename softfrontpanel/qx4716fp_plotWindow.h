// The pictures of one channel, live while counting: the trend of its mean interval (or mean
// frequency, or pulse count) per refresh tick, the histogram of every interval of the run and its
// Allan deviation against the averaging time. The panel feeds it through a few calls; it keeps no
// reference to the panel.
#pragma once

#include <QVector>
#include <QWidget>

#include <cstddef>

#include "qx2150fp_histogram.h"
#include "qx2150fp_plotSeries.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QTabWidget;
class qx2150fp_plotWidget;
class qx4716fp_channelStatistics;

class qx4716fp_plotWindow : public QWidget
{
    Q_OBJECT

public:
    enum View
    {
        Trend,
        Histogram,
        Allan
    };
    // What the channel counts: intervals (time-interval mode) or pulses (pulse-count mode).
    enum class Mode
    {
        Intervals,
        Pulses
    };

    // One point of the Allan deviation: averaging time and deviation in seconds.
    struct AllanPoint
    {
        double tau;
        double sigma;
    };

    // Ten minutes of 50 ms ticks at full resolution.
    static constexpr size_t recentTicks = 12000;

    // channel counts from 0 for the card's channel 1.
    explicit qx4716fp_plotWindow(int channel, QWidget *parent = nullptr);

    int channel() const { return m_channel; }

    // At Start: forgets the run. With both edges active an interval is half a period, so the
    // frequency is half the inverse of the mean interval.
    void reset(Mode mode, bool halfPeriods);
    // Every interval of a batch (seconds), in order.
    void addIntervals(const double *values, size_t n);
    // Pulse-count mode: the pulse counter's latest reading.
    void addPulseCount(double count);
    // Ends a refresh tick at `secondsSinceStart`: the trend gains the tick's mean interval (or the
    // latest pulse reading), and the view shown is repainted. A tick without data adds no point.
    void addTick(double secondsSinceStart);
    // The run's figures from its statistics: the mean and standard deviation of the intervals
    // (marked on the histogram) and the Allan deviation at the factors that have enough intervals.
    void setRunFigures(double mean, double standardDeviation);
    void setAllanDeviation(QVector<AllanPoint> points, double meanInterval);
    // Both from the channel's statistics; factors with too few intervals so far are left out.
    void setStatistics(const qx4716fp_channelStatistics &statistics);

    // For tests and the panel: the parts of the window.
    qx2150fp_plotWidget *plot(View view) const { return m_plots[view]; }
    QTabWidget *tabs() const { return m_tabs; }
    QComboBox *quantityChoice() const { return m_quantity; }
    QComboBox *spanChoice() const { return m_span; }
    QCheckBox *logCountsBox() const { return m_logCounts; }
    QLabel *readoutLabel() const { return m_readout; }
    const qx2150fp_plotSeries &intervalTrend() const { return m_intervalTrend; }
    const qx2150fp_plotSeries &frequencyTrend() const { return m_frequencyTrend; }
    const qx2150fp_histogram &histogram() const { return m_histogram; }

private:
    QWidget *buildTrendPage();
    QWidget *buildHistogramPage();
    QWidget *buildAllanPage();
    // Axes, series and marks of the trend for the quantity and span chosen.
    void showTrend();
    void showHistogram();
    void updateSummaries();
    qx2150fp_plotWidget *currentPlot() const;

    int m_channel;
    Mode m_mode = Mode::Intervals;
    bool m_halfPeriods = false;

    qx2150fp_plotSeries m_intervalTrend{recentTicks};
    qx2150fp_plotSeries m_frequencyTrend{recentTicks};
    qx2150fp_histogram m_histogram{1000};
    QVector<AllanPoint> m_allan;
    double m_allanMean = 0;
    double m_runMean = 0, m_runSigma = 0;
    bool m_haveRunFigures = false;

    // The tick being gathered.
    double m_tickSum = 0;
    size_t m_tickCount = 0;
    double m_lastValue = 0;
    bool m_havePulse = false;

    QTabWidget *m_tabs = nullptr;
    qx2150fp_plotWidget *m_plots[3] = {};
    QComboBox *m_quantity = nullptr;
    QComboBox *m_span = nullptr;
    QCheckBox *m_logCounts = nullptr;
    QLabel *m_readout = nullptr;
};
