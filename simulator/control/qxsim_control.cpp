// Control interface of the simulated platform: placeholder bodies until the core is in place.
#include "qxsim_control.h"

namespace qxsim {

bool loadSystem(const QByteArray &, QString *error)
{
    if (error)
        *error = QStringLiteral("not available yet");
    return false;
}
bool loadSystemFile(const QString &, QString *error)
{
    if (error)
        *error = QStringLiteral("not available yet");
    return false;
}
void loadDefaultSystem() {}
void reset() {}
int addFault(const Fault &) { return 0; }
int failCall(const QString &, ViStatus, int) { return 0; }
void removeFault(int) {}
void clearFaults() {}
void setTextOutputs(bool, bool) {}
ViSession lastDriverSession() { return 0; }
void scriptStatus(ViSession, const QList<StatusFrame> &) {}
void setStatus(ViSession, const StatusFrame &) {}
void queueIntervals(ViSession, int, const std::vector<double> &, int64_t) {}
void queuePulseCount(ViSession, int, uint32_t, ViStatus) {}
int fireCallback(ViSession, int) { return 0; }
void useVirtualClock(bool) {}
void advanceClock(double) {}
double clockSeconds() { return 0; }
QString JournalEntry::text() const { return function + QStringLiteral("()"); }
QList<JournalEntry> journal() { return {}; }
QStringList journalTexts(const QString &) { return {}; }
void clearJournal() {}
int openObjectCount() { return 0; }

} // namespace qxsim
