/* Compiles the platform declarations as strict C and checks the values that peers rely on. */
#include <stdio.h>

#include "qx2150.h"
#include "qx4716.h"
#include "visa.h"

static int failures = 0;

static void expect(long long actual, long long expected, const char *what)
{
    if (actual != expected) {
        printf("FAIL: %s is %lld, expected %lld\n", what, actual, expected);
        ++failures;
    }
}

int main(void)
{
    expect(sizeof(ViStatus), 4, "sizeof(ViStatus)");
    expect(sizeof(ViSession), 4, "sizeof(ViSession)");
    expect(sizeof(ViAttr), 4, "sizeof(ViAttr)");
    expect(sizeof(ViInt16), 2, "sizeof(ViInt16)");
    expect(sizeof(ViBoolean), 2, "sizeof(ViBoolean)");
    expect((ViSession)-1 > 0, 1, "ViSession is unsigned");
    expect(VI_ATTR_SLOT, 0x3FFF00E8LL, "VI_ATTR_SLOT");
    expect(VI_ATTR_INTF_TYPE, 0x3FFF0171LL, "VI_ATTR_INTF_TYPE");
    expect(VI_ATTR_TCPIP_ADDR, 0xBFFF0195LL, "VI_ATTR_TCPIP_ADDR");
    expect(VI_ATTR_TCPIP_HOSTNAME, 0xBFFF0196LL, "VI_ATTR_TCPIP_HOSTNAME");
    expect(VI_ATTR_TCPIP_DEVICE_NAME, 0xBFFF0199LL, "VI_ATTR_TCPIP_DEVICE_NAME");
    expect(VI_INTF_TCPIP, 6, "VI_INTF_TCPIP");
    expect(qx4716_DAQ_ATTR_USE_LP, 3, "qx4716_DAQ_ATTR_USE_LP");
    expect(qx4716_EDGEMODE_NONE, 0, "qx4716_EDGEMODE_NONE");
    expect(qx4716_CONTINUE_AFTER_ERROR, 0, "qx4716_CONTINUE_AFTER_ERROR");
    expect(LP_FIFO_THRESHOLD, 8192, "LP_FIFO_THRESHOLD");
    expect(FC_FIFO_THRESHOLD, 2048, "FC_FIFO_THRESHOLD");
    expect(qx4716_WARN_PCNT_ERROR, 0x3FFC0A00LL, "pulse-counter warning");
    expect(qx4716_WARN_DAQ_STATUS, 0x3FFC0A01LL, "status warning");
    expect(VI_ERROR_RSRC_NFOUND < 0, 1, "error codes are negative");
    {
        /* The gate sources in their order, each with its gate mode, and the rules about them. */
        static const struct
        {
            ViInt16 mode;
            int internal, external, waits;
        } gates[qx4716_GATESOURCES] = {{0, 0, 0, 0}, {2, 0, 1, 1},  {3, 0, 1, 1},
                                       {4, 1, 0, 0}, {12, 1, 0, 1}, {13, 1, 0, 1}};
        int s;
        for (s = 0; s < qx4716_GATESOURCES; ++s) {
            expect(qx4716_gateModeOf(s), gates[s].mode, "gate mode of a gate source");
            expect(qx4716_gateSourceOf(gates[s].mode), s, "gate source of a gate mode");
            expect(qx4716_isGateMode(gates[s].mode), 1, "a gate mode");
            expect(qx4716_isInternalGate(gates[s].mode), gates[s].internal, "internal gate");
            expect(qx4716_isExternalGate(gates[s].mode), gates[s].external, "external gate");
            expect(qx4716_gateWaitsForInput(gates[s].mode), gates[s].waits, "gate waits");
        }
        expect(qx4716_gateModeOf(-1), qx4716_GATEMODE_MANUAL, "gate mode of source -1");
        expect(qx4716_gateModeOf(6), qx4716_GATEMODE_MANUAL, "gate mode of source 6");
        expect(qx4716_gateSourceOf(5), qx4716_GATESOURCE_MANUAL, "gate source of mode 5");
        expect(qx4716_isGateMode(1), 0, "1 is no gate mode");
        for (s = 0; s < 4; ++s) {
            expect(qx4716_edgeModeOf(s), s + 1, "edge mode of a choice");
            expect(qx4716_edgeChoiceOf(qx4716_edgeModeOf(s)), s, "edge choice of a mode");
            expect(qx4716_countsBothEdges(qx4716_edgeModeOf(s)), s >= 2, "both edges");
        }
        expect(qx4716_countsBothEdges(qx4716_EDGEMODE_NONE), 0, "no edges");
        expect(qx4716_measuresIntervals(qx4716_EDGEMODE_NONE), 0, "idle interval counter");
        expect(qx4716_measuresIntervals(qx4716_EDGEMODE_FALLING), 1, "interval counter");
    }
    {
        unsigned char block[CARRIERINFO_MODELCODES_OFFSET + 4] = {0};
        block[260] = 0x16;
        block[261] = 0x47;
        expect(qx2150_modelCode((const CarrierInfo *)(void *)block, 0), 0x4716, "model code 0");
    }
    printf("%d passed, %d failed\n", failures ? 0 : 1, failures ? 1 : 0);
    return failures ? 1 : 0;
}
