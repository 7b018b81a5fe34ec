// Child process of the exit test: opens the first counter card of the system, starts counting
// with a callback installed and ends with exit(0) while the driver thread still calls back.
#include <chrono>
#include <cstdlib>
#include <thread>

#include "qx4716.h"

static void QX_CALL onData(ViSession, void *) {}

int main()
{
    ViSession vi = 0;
    if (qx4716_initCard("VXI0::3::INSTR", 1, VI_TRUE, VI_TRUE, &vi) != VI_SUCCESS)
        return 2;
    qx4716_setFIFOthreshold(vi, 1);
    qx4716_installAcquisitionCallback(vi, onData, nullptr);
    qx4716_startDAQ(vi, qx4716_CONTINUE_AFTER_ERROR);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    exit(0);
}
