// The call journal: every VISA, carrier and driver call with its arguments, out-values, status
// and calling thread. With QX_SIM_JOURNAL set, each entry is also written to that file at once,
// so that the journal of a child process survives its exit.
#pragma once

#include <QFile>
#include <QList>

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

private:
    // The oldest entries are dropped beyond this, so that long free-running runs stay bounded.
    static constexpr qsizetype kMaxEntries = 1000000;

    mutable std::mutex m_mutex;
    QList<JournalEntry> m_entries;
    QFile m_file;
};

} // namespace qxsim::core
