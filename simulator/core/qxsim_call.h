// One call through a face: collects its arguments for the journal, finds the fault it triggers,
// writes its out-values (as on success, or as poison) and records the result when it returns.
// With the journal off nothing is collected; the fault lookup has its own key.
#pragma once

#include <QVariant>

#include <cstring>
#include <optional>
#include <type_traits>

#include "qxsim_core.h"

namespace qxsim::core {

class Call
{
public:
    // `session` is the session, find list or carrier session the call works on (0: none).
    Call(const char *function, ViSession session);

    template <class T> Call &arg(T value)
    {
        if (!m_journal)
            return *this;
        if constexpr (std::is_pointer_v<T>)
            m_entry.args << QVariant::fromValue(
                const_cast<void *>(static_cast<const void *>(value)));
        else if constexpr (std::is_floating_point_v<T>)
            m_entry.args << QVariant(double(value));
        else if constexpr (std::is_unsigned_v<T>)
            m_entry.args << QVariant(uint(value));
        else
            m_entry.args << QVariant(int(value));
        return *this;
    }
    Call &text(const char *value);
    Call &channel(int channel)
    {
        m_key.channel = channel;
        return *this;
    }
    Call &attribute(ViAttr attribute)
    {
        m_key.attribute = attribute;
        return *this;
    }
    Call &descriptor(const QByteArray &canonical)
    {
        m_key.descriptor = canonical;
        return *this;
    }

    // Looks up the fault of this call (once its arguments are known). True when the body must
    // not run: the fault leaves the out-values untouched or poisons them.
    bool skipBody();
    bool poisoning() const { return m_fault && m_fault->out == OutValues::Poison; }

    // Out-values: written as given, or poisoned (0xA5 bytes) when the fault asks for it.
    template <class T> void write(T *out, std::type_identity_t<T> value)
    {
        if (!out)
            return;
        if (poisoning()) {
            poison(out, sizeof(T));
            return;
        }
        memcpy(out, &value, sizeof(T));
        if (!m_journal)
            return;
        if constexpr (std::is_floating_point_v<T>)
            m_entry.outs << QVariant(double(value));
        else if constexpr (std::is_unsigned_v<T>)
            m_entry.outs << QVariant(uint(value));
        else
            m_entry.outs << QVariant(int(value));
    }
    // Poisons an out-value of `size` bytes (only when the fault asks for it).
    void poisonOut(void *out, size_t size)
    {
        if (out && poisoning())
            poison(out, size);
    }
    // A text out-value with a contract size; see qxsim::setTextOutputs().
    void writeText(char *out, const QByteArray &text, size_t contractSize);
    void poisonText(char *out, size_t contractSize);
    void recordOut(const QVariant &value)
    {
        if (m_journal)
            m_entry.outs << value;
    }

    // Records the call and returns its status: the fault's status when one matched.
    ViStatus finish(ViStatus status);

private:
    void poison(void *out, size_t size);

    // Whether the journal was on when the call began: the entry is then collected and recorded.
    bool m_journal;
    JournalEntry m_entry;
    CallKey m_key;
    std::optional<Fault> m_fault;
};

} // namespace qxsim::core
