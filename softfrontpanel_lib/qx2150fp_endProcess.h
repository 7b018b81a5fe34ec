// Ending the process at once (error box Yes, giving up in the connection flow), with a handler
// that tests replace to watch it happen.
#pragma once

#include <functional>

// Ends the process with exit status 0 at once (error box Yes, giving up in the connection flow).
// Marks the process as ending first, then runs the end-of-process handler, which by default calls
// exit(0) and does not return. A test that replaced the handler gets control back here.
void qx2150fp_endProcess();
// Replaces the end-of-process handler (an empty handler restores exit(0)); returns the previous
// one.
using qx2150fp_EndProcessHandler = std::function<void()>;
qx2150fp_EndProcessHandler qx2150fp_setEndProcessHandler(qx2150fp_EndProcessHandler handler);
// True once qx2150fp_endProcess() has begun; safe to read from any thread (the driver's callback
// checks it before touching the panel).
bool qx2150fp_isProcessEnding();
// Clears the ending mark again; for tests that observed qx2150fp_endProcess() through a handler.
void qx2150fp_clearProcessEnding();
