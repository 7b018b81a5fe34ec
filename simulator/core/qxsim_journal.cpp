// The call journal and the text form of its entries.
#include "qxsim_journal.h"

namespace qxsim {

QString JournalEntry::text() const
{
    // Driver calls are shown without their session; VISA and carrier calls with all arguments.
    const bool skipSession = function.startsWith(QLatin1String("qx4716_")) &&
                             function != QLatin1String("qx4716_initCard");
    QStringList parts;
    for (qsizetype i = skipSession ? 1 : 0; i < args.size(); ++i) {
        const QVariant &a = args[i];
        switch (a.typeId()) {
        case QMetaType::QString:
        case QMetaType::QByteArray:
            parts << QLatin1Char('"') + a.toString() + QLatin1Char('"');
            break;
        case QMetaType::Double:
            // Uses the default six significant digits, so 0.00123456789 is shown as 0.00123457.
            parts << QString::number(a.toDouble());
            break;
        case QMetaType::VoidStar:
            // Only whether the pointer is null is shown, since addresses would make the text
            // differ from run to run.
            parts << (a.value<void *>() ? QStringLiteral("&") : QStringLiteral("null"));
            break;
        default:
            parts << a.toString();
        }
    }
    return function + QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

} // namespace qxsim

namespace qxsim::core {

Journal::Journal()
{
    // Unset, empty or "0" leaves the journal off, "1" keeps it in memory only, and any other value
    // is also the path of a file to write.
    const QString path = qEnvironmentVariable("QX_SIM_JOURNAL");
    if (path.isEmpty() || path == QLatin1String("0"))
        return;
    m_enabled.store(true);
    if (path != QLatin1String("1")) {
        m_file.setFileName(path);
        // Unbuffered: every line reaches the file before the call returns.
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
            fprintf(stderr, "qxsim: cannot write the journal to %s\n", qPrintable(path));
    }
}

void Journal::add(JournalEntry &&entry)
{
    if (!enabled())
        return;
    std::lock_guard lock(m_mutex);
    // The line has to be built before the entry is moved into the list below.
    if (m_file.isOpen()) {
        const QByteArray line = (entry.text() + QStringLiteral(" -> ") +
                                 QString::number(entry.status) + QLatin1Char('\n'))
                                    .toUtf8();
        m_file.write(line);
    }
    // A full list drops its oldest tenth in one go, so that the remaining entries are not shifted
    // at each call. The file keeps every line.
    if (m_entries.size() >= kMaxEntries)
        m_entries.remove(0, kMaxEntries / 10);
    m_entries.append(std::move(entry));
}

QList<JournalEntry> Journal::entries() const
{
    // The caller gets a list of its own, which later calls to add do not change.
    std::lock_guard lock(m_mutex);
    return m_entries;
}

void Journal::clear()
{
    // Empties the list in memory; lines already in the file remain.
    std::lock_guard lock(m_mutex);
    m_entries.clear();
}

} // namespace qxsim::core
