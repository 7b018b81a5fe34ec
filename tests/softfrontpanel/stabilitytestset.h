// The 1000-point test set of the frequency-stability literature and the figures published for
// it, taking the values as data with unit spacing.
#pragma once

#include <cstdint>
#include <vector>

namespace stabilitytestset {

// A Lehmer generator's values divided by its modulus, from n0 = 1234567890.
inline std::vector<double> values()
{
    std::vector<double> values;
    uint64_t n = 1234567890;
    for (int i = 0; i < 1000; ++i) {
        values.push_back(double(n) / 2147483647.0);
        n = 16807 * n % 2147483647;
    }
    return values;
}

// The sample standard deviation and the overlapping Allan deviation at m = 1, 10, 100.
constexpr double deviation = 0.2884664;
constexpr double allan[3] = {0.2922319, 0.09159953, 0.03241343};

} // namespace stabilitytestset
