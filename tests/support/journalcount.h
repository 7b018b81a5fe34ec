// How often the simulated platform's journal holds a call, for tests that count platform calls.
#pragma once

#include <QString>

#include <algorithm>

#include "qxsim_control.h"

// Journalled calls of `function` since the journal was last cleared.
inline int journalCount(const QString &function)
{
    const QList<qxsim::JournalEntry> entries = qxsim::journal();
    return int(std::count_if(entries.begin(), entries.end(),
                             [&](const qxsim::JournalEntry &e) { return e.function == function; }));
}
