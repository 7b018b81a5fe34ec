// The noise of a simulated oscillator, added to every interval a channel delivers: white phase,
// white frequency, flicker frequency and random-walk frequency noise and a linear frequency drift.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

namespace qxsim::core {

// Each level is the channel's Allan deviation from that noise alone, relative to the period,
// extrapolated to m = 1 along the noise's slope: sigma(m) = level * period * m^mu with mu = -1,
// -1/2, 0 and +1/2. `drift` is the relative change of the frequency per second.
struct SignalNoise
{
    double whitePM = 0;
    double whiteFM = 0;
    double flickerFM = 0;
    double randomWalkFM = 0;
    double drift = 0;

    bool any() const
    {
        return whitePM != 0 || whiteFM != 0 || flickerFM != 0 || randomWalkFM != 0 || drift != 0;
    }
};

class NoiseSource
{
public:
    // The channel's own stream; each run takes the next part of it.
    void seed(uint64_t seed) { m_runSeed = seed; }
    // A run with these levels on intervals of `period` seconds, `intervalsPerSecond` of them.
    void start(const SignalNoise &levels, double period, double intervalsPerSecond);
    bool active() const { return m_active; }

    // Interval `sequence` of the run (counted from 0), `interval` seconds without this noise.
    double apply(double interval, int64_t sequence)
    {
        const uint64_t s = uint64_t(sequence);
        const uint64_t r = draw(s);
        double d = 0;
        // The types that are off cost a well-predicted branch each.
        if (m_on.phase) {
            // White phase noise on the edges: the interval takes the difference of two of them.
            const double phase = m_phase * double(part(r, 0));
            d = phase - m_lastPhase;
            m_lastPhase = phase;
        }
        // White frequency noise, with the white row of the flicker generator.
        if (m_on.white)
            d += m_white * double(part(r, 1));
        if (m_on.flicker) {
            // Voss-McCartney: row k is drawn anew every 2^(k+1) intervals.
            const int row = std::countr_zero(s | kTopRow);
            m_flickerSum += part(r, 2) - m_rows[size_t(row)];
            m_rows[size_t(row)] = part(r, 2);
            d += m_flicker * double(m_flickerSum);
        }
        if (m_on.walk) {
            m_walk += m_step * double(part(r, 3));
            d += m_walk;
        }
        // The drift to first order: the interval shrinks linearly as the frequency grows.
        if (m_on.drift)
            interval -= interval * m_driftPerInterval * double(sequence);
        // Never negative, and within what a tick count can hold.
        return std::min(std::max(interval + d, 0.0), 1e9);
    }

private:
    static constexpr int kRows = 32;
    static constexpr uint64_t kTopRow = uint64_t(1) << (kRows - 1);

    // splitmix64: the run's numbers by their index, so that no draw waits for the one before.
    static uint64_t mix(uint64_t z)
    {
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    uint64_t draw(uint64_t index) const { return mix(m_stream + index * 0x9E3779B97F4A7C15ULL); }
    // Four uniform numbers from one draw, the odd numbers of -65535 to 65535 so that their mean
    // is 0 (a random walk would drift otherwise): fine enough for noise, and one draw an interval
    // keeps the generation fast.
    static int64_t part(uint64_t r, int i) { return 2 * int16_t(uint16_t(r >> (16 * i))) + 1; }

    uint64_t m_runSeed = 0, m_stream = 0;
    bool m_active = false;
    struct
    {
        bool phase, white, flicker, walk, drift;
    } m_on{};
    // Seconds per unit of a uniform number, by noise type.
    double m_phase = 0, m_white = 0, m_flicker = 0, m_step = 0;
    double m_driftPerInterval = 0;
    double m_lastPhase = 0, m_walk = 0;
    int64_t m_flickerSum = 0; // exact: a sum of rows, however long the run
    std::array<int64_t, kRows> m_rows{};
};

} // namespace qxsim::core
