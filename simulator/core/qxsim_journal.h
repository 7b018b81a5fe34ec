// The call journal: every VISA, carrier and driver call with its arguments, out-values, status
// and calling thread. Off unless asked for, as it grows with every call of a run: QX_SIM_JOURNAL
// "1" keeps it in memory, any other non-empty value except "0" is a file that also receives each
// entry at once (so that the journal of a child process survives its exit); tests and benchmarks
// may switch it with qxsim::setJournalEnabled().
#pragma once

#include <QFile>
#include <QList>

#include <atomic>
#include <mutex>

#include "qxsim_types.h"

namespace qxsim::core {

class Journal
{
public:
    Journal();
    void add(JournalEntry &&entry);
    QList<JournalEntry> entries() const;
    void clear();
    void setEnabled(bool on) { m_enabled.store(on); }
    bool enabled() const { return m_enabled.load(std::memory_order_relaxed); }

private:
    // The oldest entries are dropped beyond this, so that long free-running runs stay bounded.
    static constexpr qsizetype kMaxEntries = 1000000;

    mutable std::mutex m_mutex;
    QList<JournalEntry> m_entries;
    QFile m_file;
    std::atomic<bool> m_enabled{false};
};

} // namespace qxsim::core
