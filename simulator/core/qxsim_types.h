// The simulated system's own value types: faults, status frames and journal entries. The core
// works with them, and the control interface hands them to tests and benchmarks.
#pragma once

#include <QString>
#include <QVariant>

#include <cstdint>

#include "visa.h"

namespace qxsim {

// What a failing call does with its out-values.
enum class OutValues
{
    Untouched, // out-values are not written
    Written,   // out-values are written as on success
    Poison,    // out-values are filled with the poison pattern (0xA5 bytes)
};

// A call made to fail, and which calls it matches.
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

// One answer of qx4716_getDAQstatus.
struct StatusFrame
{
    uint16_t state = 0;   // 0 idle, 1 waiting for gate, 2 counting, 3 stopped
    uint16_t errors = 0;  // 1 overwrite, 2 time interval, 4 pulse counter, 8 clock
    uint16_t limits = 0;  // bit n-1 for channel n
    uint32_t pending = 0; // data waiting
    ViStatus status = 0;  // returned by qx4716_getDAQstatus
};

// One exported call as the journal recorded it.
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

} // namespace qxsim
