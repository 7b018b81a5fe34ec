// The end of the process and its replaceable handler; the ending mark is atomic because the
// driver's thread reads it.
#include "qx2150fp_endProcess.h"

#include <atomic>
#include <cstdlib>

namespace {

std::atomic<bool> processEnding{false};
qx2150fp_EndProcessHandler endProcessHandler;

} // namespace

void qx2150fp_endProcess()
{
    processEnding.store(true);
    if (endProcessHandler)
        endProcessHandler();
    else
        std::exit(0);
}

qx2150fp_EndProcessHandler qx2150fp_setEndProcessHandler(qx2150fp_EndProcessHandler handler)
{
    qx2150fp_EndProcessHandler previous = std::move(endProcessHandler);
    endProcessHandler = std::move(handler);
    return previous;
}

bool qx2150fp_isProcessEnding()
{
    return processEnding.load();
}

void qx2150fp_clearProcessEnding()
{
    processEnding.store(false);
}
