// Simulated time, real or virtual.
#include "qxsim_clock.h"

#include <thread>

namespace qxsim::core {

Clock::Clock() : m_epoch(std::chrono::steady_clock::now()) {}

double Clock::realNow() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_epoch).count() +
           m_realOffset;
}

double Clock::now() const
{
    std::lock_guard lock(m_mutex);
    return m_virtual ? m_virtualNow : realNow();
}

bool Clock::isVirtual() const
{
    std::lock_guard lock(m_mutex);
    return m_virtual;
}

void Clock::setVirtual(bool on)
{
    std::lock_guard lock(m_mutex);
    if (on == m_virtual)
        return;
    if (on) {
        m_virtualNow = realNow();
    } else {
        // realNow() adds the offset, so it must be zero while the elapsed time is read. With
        // virtual time at 50 s and 8 s elapsed, the new offset is 42 and the clock goes on from
        // 50.
        m_realOffset = 0;
        m_realOffset = m_virtualNow - realNow();
    }
    m_virtual = on;
    m_moved.notify_all();
}

double Clock::advance(double seconds)
{
    std::lock_guard lock(m_mutex);
    if (m_virtual && seconds > 0) {
        m_virtualNow += seconds;
        m_moved.notify_all();
    }
    return m_virtual ? m_virtualNow : realNow();
}

void Clock::waitUntil(double seconds)
{
    std::unique_lock lock(m_mutex);
    ++m_waiters;
    // setVirtual() notifies too, so a switch to real time ends this loop before the target is
    // reached, and the rest is slept below.
    while (m_virtual && m_virtualNow < seconds)
        m_moved.wait(lock);
    --m_waiters;
    if (m_virtual)
        return;
    const double left = seconds - realNow();
    // The offset is read under the lock, but the sleep runs without it, or now() and advance()
    // would block meanwhile.
    lock.unlock();
    if (left > 0)
        std::this_thread::sleep_for(std::chrono::duration<double>(left));
}

int Clock::waiters() const
{
    std::lock_guard lock(m_mutex);
    return m_waiters;
}

} // namespace qxsim::core
