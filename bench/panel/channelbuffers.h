// What the timing benchmarks of the panel's per-value work share: eight full channel buffers of
// the same random intervals, and the median of the rounds.
#pragma once

#include <algorithm>
#include <random>
#include <vector>

#include "qx4716.h"

namespace channelbuffers {

constexpr int channels = qx4716_CHANNELS;
constexpr uint32_t perChannel = qx4716_MAX_INTERVALS;

// Intervals of 1 us to 4 ms, the same in every run.
inline std::vector<std::vector<double>> randomIntervals()
{
    std::mt19937_64 random(4716);
    std::uniform_real_distribution<double> interval(1e-6, 4e-3);
    std::vector<std::vector<double>> buffers(channels, std::vector<double>(perChannel));
    for (auto &b : buffers)
        std::generate(b.begin(), b.end(), [&] { return interval(random); });
    return buffers;
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace channelbuffers
