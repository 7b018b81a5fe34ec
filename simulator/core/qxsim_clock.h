// Simulated time in seconds: free-running with the real clock, or virtual and moved by hand.
// Switching keeps the time continuous.
#pragma once

#include <chrono>
#include <mutex>

namespace qxsim::core {

class Clock
{
public:
    Clock();
    double now() const;
    bool isVirtual() const;
    void setVirtual(bool on);
    // Returns the new time; only meaningful with the virtual clock on.
    double advance(double seconds);

private:
    double realNow() const;

    mutable std::mutex m_mutex;
    std::chrono::steady_clock::time_point m_epoch;
    bool m_virtual = false;
    double m_virtualNow = 0;
    double m_realOffset = 0; // added to the real clock so that switching back is continuous
};

} // namespace qxsim::core
