// Fault matching: later faults first; a fault lets `skip` matching calls pass, then fails `count`.
#include "qxsim_faults.h"

#include "qxsim_system.h"

namespace qxsim::core {

int FaultTable::add(const Fault &fault)
{
    std::lock_guard lock(m_mutex);
    const QByteArray d = canonicalDescriptor(fault.descriptor.toLatin1());
    m_entries.push_back({m_nextId, fault, d});
    // Stays set when a single fault is removed and is reset only by clear, so needsDescriptor may
    // still say yes with no such fault left.
    m_anyDescriptor = m_anyDescriptor || !d.isEmpty();
    return m_nextId++;
}

void FaultTable::remove(int id)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_entries, [id](const Entry &e) { return e.id == id; });
}

void FaultTable::clear()
{
    std::lock_guard lock(m_mutex);
    m_entries.clear();
    m_anyDescriptor = false;
}

bool FaultTable::empty() const
{
    std::lock_guard lock(m_mutex);
    return m_entries.empty();
}

bool FaultTable::needsDescriptor() const
{
    std::lock_guard lock(m_mutex);
    return m_anyDescriptor;
}

// A channel below 0, an empty descriptor and a zero session or attribute match any call. With skip
// = 2 and count = 1, the first two matching calls pass and the third fails.
std::optional<Fault> FaultTable::match(const CallKey &key)
{
    std::lock_guard lock(m_mutex);
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        Fault &f = it->fault;
        // A used-up fault stays in the table, so empty() still returns false.
        if (f.function != QLatin1String(key.function) || f.count == 0)
            continue;
        if ((f.channel >= 0 && f.channel != key.channel) ||
            (!it->descriptor.isEmpty() && it->descriptor != key.descriptor) ||
            (f.session != 0 && f.session != key.session) ||
            (f.attribute != 0 && f.attribute != key.attribute))
            continue;
        // A fault that lets the call pass does not end the search; an older one may still fail it.
        if (f.skip > 0) {
            --f.skip;
            continue;
        }
        // A negative count is never reduced, so that fault goes on failing calls.
        if (f.count > 0)
            --f.count;
        return f;
    }
    return std::nullopt;
}

} // namespace qxsim::core
