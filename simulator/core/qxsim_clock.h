// Simulated time in seconds: free-running with the real clock, or virtual and moved by hand.
// Switching keeps the time continuous.
#pragma once

#include <chrono>
#include <condition_variable>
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
    // Blocks the calling thread until the time is `seconds`: on the virtual clock until advance()
    // (by another thread) gets there, on the real clock by sleeping. Switching to real time
    // while waiting goes on by the real clock.
    void waitUntil(double seconds);
    // Threads inside waitUntil() on the virtual clock.
    int waiters() const;

private:
    double realNow() const;

    mutable std::mutex m_mutex;
    std::condition_variable m_moved; // the virtual time moved or the clock was switched
    std::chrono::steady_clock::time_point m_epoch;
    bool m_virtual = false;
    double m_virtualNow = 0;
    double m_realOffset = 0; // added to the real clock so that switching back is continuous
    int m_waiters = 0;
};

} // namespace qxsim::core
