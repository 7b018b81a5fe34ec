// The noise levels turned into the amplitudes of the generators, and a run's start state.
#include "qxsim_noise.h"

#include <cmath>

namespace qxsim::core {

void NoiseSource::start(const SignalNoise &levels, double period, double intervalsPerSecond)
{
    m_active = levels.any();
    m_stream = mix(m_runSeed);
    m_runSeed += 0x9E3779B97F4A7C15ULL;
    // The uniform numbers have the rms value 65536 / sqrt(3) (to 1e-9).
    const double perUnit = period * std::sqrt(3.0) / 65536.0;
    // sigma(m) = sqrt(3) sigma_x / m for edge noise of rms sigma_x.
    m_phase = levels.whitePM * perUnit / std::sqrt(3.0);
    // The flicker rows and a white row, each of rms r, give a flat sigma(m) of sqrt(2) r.
    m_flicker = levels.flickerFM * perUnit / std::sqrt(2.0);
    // sigma(m) = sigma / sqrt(m) for white noise of rms sigma on the interval; the flicker's white
    // row is such noise too, so one number serves both.
    m_white = std::hypot(levels.whiteFM * perUnit, m_flicker);
    // sigma(m)^2 = s^2 (2 m^2 + 1) / (6 m), about s^2 m / 3, for steps of rms s.
    m_step = levels.randomWalkFM * perUnit * std::sqrt(3.0);
    m_driftPerInterval = intervalsPerSecond > 0 ? levels.drift / intervalsPerSecond : 0;
    m_on = {m_phase != 0, m_white != 0, m_flicker != 0, m_step != 0, m_driftPerInterval != 0};

    // The run starts in a stationary state: every flicker row and the first edge already drawn.
    const uint64_t first = uint64_t(-1) - kRows;
    m_flickerSum = 0;
    for (int k = 0; k < kRows; ++k) {
        m_rows[size_t(k)] = part(draw(first + uint64_t(k)), 2);
        m_flickerSum += m_rows[size_t(k)];
    }
    m_lastPhase = m_phase * double(part(draw(first - 1), 0));
    m_walk = 0;
}

} // namespace qxsim::core
