// Journal entries, fault lookup and out-value writing for the faces.
#include "qxsim_call.h"

#include <QThread>

namespace qxsim::core {

Call::Call(const char *function, ViSession session) : m_journal(Core::instance().journal.enabled())
{
    // The key is filled even with the journal off, because skipBody() matches faults against it.
    m_key.function = function;
    m_key.session = session;
    if (!m_journal)
        return;
    m_entry.function = QLatin1String(function);
    m_entry.thread = quint64(quintptr(QThread::currentThreadId()));
}

Call &Call::text(const char *value)
{
    if (!m_journal)
        return *this;
    // A null text is recorded as a null pointer, which keeps it apart from an empty string.
    m_entry.args << (value ? QVariant(QString::fromLatin1(value))
                           : QVariant::fromValue(static_cast<void *>(nullptr)));
    return *this;
}

bool Call::skipBody()
{
    Core &core = Core::instance();
    if (core.faults.empty())
        return false;
    // The session is resolved to its descriptor only when some fault asks for one and the face has
    // not already given it.
    if (m_key.descriptor.isEmpty() && m_key.session != 0 && core.faults.needsDescriptor())
        m_key.descriptor = core.descriptorOf(m_key.session);
    // The match is kept even when this returns false: with OutValues::Written the body runs
    // normally and finish() still replaces the status.
    m_fault = core.faults.match(m_key);
    return m_fault && m_fault->out != OutValues::Written;
}

void Call::poison(void *out, size_t size)
{
    memset(out, 0xA5, size);
    if (m_journal)
        m_entry.outs << QVariant(QStringLiteral("poison"));
}

void Call::writeText(char *out, const QByteArray &text, size_t contractSize)
{
    if (!out)
        return;
    if (poisoning()) {
        poisonText(out, contractSize);
        return;
    }
    const Core::TextMode mode = Core::instance().textMode();
    // One byte is held back, so out[n] always lies inside the buffer: a text of 300 bytes with a
    // contract size of 256 gives n = 255.
    const size_t n = std::min(size_t(text.size()), contractSize - 1);
    memcpy(out, text.constData(), n);
    if (!mode.fullSize) {
        out[n] = 0;
    } else if (mode.terminate) {
        memset(out + n, 0, contractSize - n);
    } else {
        // No terminator anywhere: a caller that relies on one reads past the buffer.
        memset(out + n, ' ', contractSize - n);
    }
    if (m_journal)
        m_entry.outs << QVariant(QString::fromLatin1(text.left(qsizetype(n))));
}

void Call::poisonText(char *out, size_t contractSize)
{
    if (!out || !poisoning())
        return;
    // At full size the whole contract size is poisoned; otherwise a short terminated garbage text.
    if (Core::instance().textMode().fullSize) {
        poison(out, contractSize);
    } else {
        // Eight garbage bytes and the terminator need a buffer of at least nine bytes.
        poison(out, 8);
        out[8] = 0;
    }
}

ViStatus Call::finish(ViStatus status)
{
    if (m_fault)
        status = m_fault->status;
    if (m_journal) {
        m_entry.status = status;
        // The entry is moved away here, so a Call can be finished only once.
        Core::instance().journal.add(std::move(m_entry));
    }
    return status;
}

} // namespace qxsim::core
