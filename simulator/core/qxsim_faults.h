// The injected faults: which call fails, with which status, and what happens to its out-values.
#pragma once

#include <QByteArray>

#include <mutex>
#include <optional>
#include <vector>

#include "qxsim_types.h"

namespace qxsim::core {

// What a call offers for matching against the faults.
struct CallKey
{
    const char *function = "";
    int channel = -1;
    QByteArray descriptor; // canonical form, empty when the call names no resource
    ViSession session = 0;
    ViAttr attribute = 0;
};

class FaultTable
{
public:
    int add(const Fault &fault);
    void remove(int id);
    void clear();
    bool empty() const;
    bool needsDescriptor() const;
    // The fault that this call triggers, if any; counts the call against every fault it passes.
    std::optional<Fault> match(const CallKey &key);

private:
    struct Entry
    {
        int id;
        Fault fault;
        QByteArray descriptor; // canonical
    };
    mutable std::mutex m_mutex;
    std::vector<Entry> m_entries; // latest last
    int m_nextId = 1;
    bool m_anyDescriptor = false;
};

} // namespace qxsim::core
