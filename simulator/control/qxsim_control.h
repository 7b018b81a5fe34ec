// Control interface of the simulated platform, for tests and benchmarks only; the panel never
// includes it. Everything here acts on the one simulated system that the VISA, carrier and driver
// faces of this process share. All functions are thread-safe.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <vector>

#include "visa.h"

namespace qxsim {

// ---- System ---------------------------------------------------------------------------------

// Replaces the whole simulated system by the description in `json` (format: docs/simulator.md).
// Open sessions are forgotten, queued data, faults and scripts cleared; the journal is kept.
// Returns false and leaves the system unchanged when the text is not a valid description.
bool loadSystem(const QByteArray &json, QString *error = nullptr);
bool loadSystemFile(const QString &path, QString *error = nullptr);
// The built-in default system (also used when QX_SIM_SYSTEM names no file).
void loadDefaultSystem();
// Back to a fresh start: default system (or QX_SIM_SYSTEM's), no faults, no scripts, no queued
// data, an empty journal, free-running real time, callbacks allowed.
void reset();

// ---- Faults ---------------------------------------------------------------------------------

enum class OutValues
{
    Untouched, // out-values are not written
    Written,   // out-values are written as on success
    Poison,    // out-values are filled with the poison pattern (0xA5 bytes)
};

struct Fault
{
    QString function;      // exported name, e.g. "qx4716_setTICNTconf" or "viOpen"
    ViStatus status = 0;   // returned instead of the normal result
    int skip = 0;          // let this many matching calls pass first (0: the next call)
    int count = -1;        // matching calls that fail after that; -1: every one
    int channel = -1;      // only calls for this channel (1 to 8); -1: any
    QString descriptor;    // only calls naming this resource descriptor; empty: any
    ViSession session = 0; // only calls on this session; 0: any
    ViAttr attribute = 0;  // viGetAttribute / acquisition attribute: only this one; 0: any
    OutValues out = OutValues::Untouched;
};
// Adds a fault; later faults are checked first. Returns an id for removeFault().
int addFault(const Fault &fault);
// Shorthand: `function` returns `status` on every call (count -1) or on the next `count` calls.
int failCall(const QString &function, ViStatus status, int count = -1);
void removeFault(int id);
void clearFaults();

// Text outputs (driver revision 256, error text 1024, VISA strings 256, carrier revision 32) are
// written at their full contract size; with `terminate` false the last byte is not a zero.
void setTextOutputs(bool fullSize, bool terminate);

// viFindRsrc reports `extra` more matches than viFindNext then delivers (0: none).
void setFindCountExcess(int extra);
// qx4716_error_message and qx2150_errorMessage give `text` for `status` (e.g. for a status that a
// fault returns); reset() forgets these texts.
void setErrorText(ViStatus status, const QString &text);

// ---- Card state and data --------------------------------------------------------------------

// The driver session most recently returned by qx4716_initCard (0 before any).
ViSession lastDriverSession();

struct StatusFrame
{
    uint16_t state = 0;   // 0 idle, 1 waiting for gate, 2 counting, 3 stopped
    uint16_t errors = 0;  // 1 overwrite, 2 time interval, 4 pulse counter, 8 clock
    uint16_t limits = 0;  // bit n-1 for channel n
    uint32_t pending = 0; // data waiting
    ViStatus status = 0;  // returned by qx4716_getDAQstatus
};
// Successive qx4716_getDAQstatus calls on `vi` consume these frames; the last one repeats until
// the script is cleared (empty list) and the engine reports its own state again.
void scriptStatus(ViSession vi, const QList<StatusFrame> &frames);
// Sets the engine's state fields directly (no script).
void setStatus(ViSession vi, const StatusFrame &frame);

// Queues exact intervals (seconds) for `channel` (1 to 8): the next qx4716_readTIdata calls
// deliver them, at most 65536 per call, before any generated data. `reportedCount`, when >= 0,
// is the count reported for the next read instead of the number of values (to test callers with
// counts above their buffers; the values written never exceed the buffer).
void queueIntervals(ViSession vi, int channel, const std::vector<double> &seconds,
                    int64_t reportedCount = -1);
// The next qx4716_readPCNT calls for `channel` report `count` and return `status`.
void queuePulseCount(ViSession vi, int channel, uint32_t count, ViStatus status = 0);

// Calls the installed acquisition callback `times` times from the driver's thread and returns
// when all calls are done. Returns the number of calls made (0 when none is installed).
int fireCallback(ViSession vi, int times);

// ---- Time -----------------------------------------------------------------------------------

// With the virtual clock on, simulated time moves only through advanceClock(), and the engine's
// events (gate, signals, thresholds, callbacks) happen inside that call, on the driver thread,
// before it returns. Off (the default), time runs free with the real clock.
void useVirtualClock(bool on);
void advanceClock(double seconds);
double clockSeconds();
// Calls waiting for the virtual clock to pass their latency (viOpen of a resource with an open
// latency), so that a test can move time once every call of a round has begun.
int clockWaiters();

// ---- Journal --------------------------------------------------------------------------------

struct JournalEntry
{
    QString function;  // exported name
    QVariantList args; // arguments as passed (session first where the call takes one)
    QVariantList outs; // out-values written, in argument order
    ViStatus status = 0;
    quint64 thread = 0; // calling thread's id
    // "name(a, b, ...)": the arguments after the session (driver calls) or all arguments (VISA
    // and carrier calls); integers in decimal, doubles as QString::number(v), texts in double
    // quotes, out-pointers as "&" or "null".
    QString text() const;
};
QList<JournalEntry> journal();
// text() of every entry whose function starts with `prefix`.
QStringList journalTexts(const QString &prefix = QString());
void clearJournal();

// ---- Bookkeeping ----------------------------------------------------------------------------

// Sessions, find lists and carrier contexts still open.
int openObjectCount();

} // namespace qxsim
