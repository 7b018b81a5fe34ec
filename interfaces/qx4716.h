/* The counter card's instrument driver: session handling, identity, configuration get/set pairs
 * and the acquisition engine with its data-ready callback. Channels are numbered 1 to 8. */
#ifndef QX4716_H
#define QX4716_H

#include "visa.h"

QX_EXTERN_C_BEGIN

#define qx4716_CHANNELS 8
/* Intervals delivered per channel and qx4716_readTIdata call, at most. */
#define qx4716_MAX_INTERVALS 65536
#define qx4716_ERRMSG_BUFLEN 1024
#define qx4716_REVISION_BUFLEN 256

#define qx4716_DAQ_ATTR_USE_LP 3
#define qx4716_CONTINUE_AFTER_ERROR 0
#define LP_FIFO_THRESHOLD 8192
#define FC_FIFO_THRESHOLD 2048

/* Edge modes of qx4716_setTICNTconf: the edges of a channel's input that end an interval. */
#define qx4716_EDGEMODE_NONE 0 /* the channel's interval counter idles */
#define qx4716_EDGEMODE_RISING 1
#define qx4716_EDGEMODE_FALLING 2
#define qx4716_EDGEMODE_BOTH_FALLING_FIRST 3
#define qx4716_EDGEMODE_BOTH_RISING_FIRST 4

/* Count modes of qx4716_setTICNTconf. */
#define qx4716_COUNTMODE_OWN_START 0
#define qx4716_COUNTMODE_SYNCHRONOUS_START 1

/* Start modes of qx4716_setTICNTconf: what the channel's trigger does to its counting. */
#define qx4716_STARTMODE_GATE_ONLY 0 /* nothing */
#define qx4716_STARTMODE_LAUNCH 1    /* counting starts with the trigger */
#define qx4716_STARTMODE_WINDOW 2    /* counting lasts while the trigger does */

/* Stop modes of qx4716_setTICNTconf. */
#define qx4716_STOPMODE_UNLIMITED 0
#define qx4716_STOPMODE_LIMITED 1 /* counting ends after qx4716_setLimitCnt's number */

/* Trigger sources of qx4716_setTrigInSource and qx4716_setCOMTrig. */
#define qx4716_TRIGIN_COMMON 0  /* the channel follows the common trigger */
#define qx4716_COMTRIG_MANUAL 0 /* the common trigger is qx4716_softTrigger's */

/* Enable value of qx4716_setPCNTconf. */
#define qx4716_PCNT_ON 1

/* Gate modes of qx4716_setIGATE. The internal gates last the gate length given with them. */
#define qx4716_GATEMODE_MANUAL 0 /* from qx4716_startDAQ until qx4716_stopDAQ */
#define qx4716_GATEMODE_EXTERNAL_HIGH 2
#define qx4716_GATEMODE_EXTERNAL_LOW 3
#define qx4716_GATEMODE_INTERNAL 4             /* started by qx4716_startDAQ */
#define qx4716_GATEMODE_INTERNAL_HIGH_START 12 /* started by the external gate input */
#define qx4716_GATEMODE_INTERNAL_LOW_START 13

/* Gate sources: the gate modes in the order a user chooses among them. */
#define qx4716_GATESOURCE_MANUAL 0
#define qx4716_GATESOURCE_EXTERNAL_HIGH 1
#define qx4716_GATESOURCE_EXTERNAL_LOW 2
#define qx4716_GATESOURCE_INTERNAL 3
#define qx4716_GATESOURCE_INTERNAL_HIGH_START 4
#define qx4716_GATESOURCE_INTERNAL_LOW_START 5
#define qx4716_GATESOURCES 6

/* The gate mode of a gate source; qx4716_GATEMODE_MANUAL for any other number. */
static inline ViInt16 qx4716_gateModeOf(int gateSource)
{
    static const ViInt16 modes[qx4716_GATESOURCES] = {qx4716_GATEMODE_MANUAL,
                                                      qx4716_GATEMODE_EXTERNAL_HIGH,
                                                      qx4716_GATEMODE_EXTERNAL_LOW,
                                                      qx4716_GATEMODE_INTERNAL,
                                                      qx4716_GATEMODE_INTERNAL_HIGH_START,
                                                      qx4716_GATEMODE_INTERNAL_LOW_START};
    return gateSource >= 0 && gateSource < qx4716_GATESOURCES ? modes[gateSource]
                                                              : qx4716_GATEMODE_MANUAL;
}

/* The gate source of a gate mode; qx4716_GATESOURCE_MANUAL for a value that is none. */
static inline int qx4716_gateSourceOf(ViInt16 gateMode)
{
    int source;
    for (source = 0; source < qx4716_GATESOURCES; ++source)
        if (qx4716_gateModeOf(source) == gateMode)
            return source;
    return qx4716_GATESOURCE_MANUAL;
}

static inline ViBoolean qx4716_isGateMode(ViInt16 gateMode)
{
    return gateMode == qx4716_GATEMODE_MANUAL ||
           qx4716_gateSourceOf(gateMode) != qx4716_GATESOURCE_MANUAL;
}

/* An internal gate closes by itself after its length. */
static inline ViBoolean qx4716_isInternalGate(ViInt16 gateMode)
{
    return gateMode == qx4716_GATEMODE_INTERNAL ||
           gateMode == qx4716_GATEMODE_INTERNAL_HIGH_START ||
           gateMode == qx4716_GATEMODE_INTERNAL_LOW_START;
}

/* An external gate opens and closes with the external gate input. */
static inline ViBoolean qx4716_isExternalGate(ViInt16 gateMode)
{
    return gateMode == qx4716_GATEMODE_EXTERNAL_HIGH || gateMode == qx4716_GATEMODE_EXTERNAL_LOW;
}

/* The gate waits for the external gate input to open. */
static inline ViBoolean qx4716_gateWaitsForInput(ViInt16 gateMode)
{
    return qx4716_isExternalGate(gateMode) || gateMode == qx4716_GATEMODE_INTERNAL_HIGH_START ||
           gateMode == qx4716_GATEMODE_INTERNAL_LOW_START;
}

/* The edge modes in the order a user chooses among them, from qx4716_EDGEMODE_RISING on. */
static inline ViInt16 qx4716_edgeModeOf(int edgeChoice)
{
    return (ViInt16)(edgeChoice + qx4716_EDGEMODE_RISING);
}

static inline int qx4716_edgeChoiceOf(ViInt16 edgeMode)
{
    return edgeMode - qx4716_EDGEMODE_RISING;
}

/* A channel measures time intervals unless its interval counter idles. */
static inline ViBoolean qx4716_measuresIntervals(ViInt16 edgeMode)
{
    return edgeMode != qx4716_EDGEMODE_NONE;
}

/* With both edges counting, an interval is half a period (a high or a low part of it). */
static inline ViBoolean qx4716_countsBothEdges(ViInt16 edgeMode)
{
    return edgeMode == qx4716_EDGEMODE_BOTH_FALLING_FIRST ||
           edgeMode == qx4716_EDGEMODE_BOTH_RISING_FIRST;
}

/* Acquisition states reported by qx4716_getDAQstatus. */
#define qx4716_DAQSTATE_IDLE 0
#define qx4716_DAQSTATE_WAITING 1
#define qx4716_DAQSTATE_COUNTING 2
#define qx4716_DAQSTATE_STOPPED 3

/* Error bits reported by qx4716_getDAQstatus. */
#define qx4716_DAQERR_OVERWRITE 1
#define qx4716_DAQERR_TIME_INTERVAL 2
#define qx4716_DAQERR_PULSE_COUNTER 4
#define qx4716_DAQERR_CLOCK 8

/* Warnings with a fixed meaning. */
#define qx4716_WARN_PCNT_ERROR ((ViStatus)0x3FFC0A00L) /* readPCNT: the pulse counter failed */
#define qx4716_WARN_DAQ_STATUS ((ViStatus)0x3FFC0A01L) /* getDAQstatus: harmless */

/* Called on the driver's own thread when data wait in the card. */
typedef void(QX_CALL *qx4716_AcquisitionCallback)(ViSession vi, void *userData);

QX_API ViStatus QX_CALL qx4716_initCard(ViConstRsrc resourceName, ViUInt16 fcNumber,
                                        ViBoolean idQuery, ViBoolean reset, ViPSession vi);
QX_API ViStatus QX_CALL qx4716_close(ViSession vi);
QX_API ViStatus QX_CALL qx4716_error_message(ViSession vi, ViStatus status,
                                             ViChar message[qx4716_ERRMSG_BUFLEN]);
QX_API ViStatus QX_CALL qx4716_revision_query(ViSession vi, ViChar driverRevision[],
                                              ViChar instrumentRevision[]);
QX_API ViStatus QX_CALL qx4716_readSerialNo(ViSession vi, ViUInt32 *serialNumber, ViChar subtype[]);

QX_API ViStatus QX_CALL qx4716_getAcquisitionAttribute(ViSession vi, ViAttr attribute,
                                                       ViInt32 *value);
QX_API ViStatus QX_CALL qx4716_setAcquisitionAttribute(ViSession vi, ViAttr attribute,
                                                       ViInt32 value);

QX_API ViStatus QX_CALL qx4716_getTICNTconf(ViSession vi, ViInt16 channel, ViInt16 *edgeMode,
                                            ViInt16 *countMode, ViInt16 *startMode,
                                            ViInt16 *stopMode);
QX_API ViStatus QX_CALL qx4716_setTICNTconf(ViSession vi, ViInt16 channel, ViInt16 edgeMode,
                                            ViInt16 countMode, ViInt16 startMode, ViInt16 stopMode);
QX_API ViStatus QX_CALL qx4716_getLimitCnt(ViSession vi, ViInt16 channel, ViInt16 *limitCnt);
QX_API ViStatus QX_CALL qx4716_setLimitCnt(ViSession vi, ViInt16 channel, ViInt16 limitCnt);
QX_API ViStatus QX_CALL qx4716_setPCNTconf(ViSession vi, ViInt16 channel, ViInt16 enable);
QX_API ViStatus QX_CALL qx4716_getTrigInSource(ViSession vi, ViInt16 channel, ViInt16 *source);
QX_API ViStatus QX_CALL qx4716_setTrigInSource(ViSession vi, ViInt16 channel, ViInt16 source);
QX_API ViStatus QX_CALL qx4716_configureChannel(ViSession vi, ViInt16 channel, ViInt16 coupling,
                                                ViInt16 termination, ViReal64 threshold);
QX_API ViStatus QX_CALL qx4716_getCClkSource(ViSession vi, ViInt16 *source);
QX_API ViStatus QX_CALL qx4716_setCClkSource(ViSession vi, ViInt16 source);
QX_API ViStatus QX_CALL qx4716_getFEconf(ViSession vi, ViInt16 *outputClockSource,
                                         ViInt16 *inputClockTermination);
QX_API ViStatus QX_CALL qx4716_setFEconf(ViSession vi, ViInt16 outputClockSource,
                                         ViInt16 inputClockTermination);
/* The second output of qx4716_getCOMTrig is reserved; the panel passes null. */
QX_API ViStatus QX_CALL qx4716_getCOMTrig(ViSession vi, ViInt16 *source, ViInt16 *reserved);
QX_API ViStatus QX_CALL qx4716_setCOMTrig(ViSession vi, ViInt16 source);
QX_API ViStatus QX_CALL qx4716_getIGATE(ViSession vi, ViReal64 *gateLength, ViInt16 *gateMode);
QX_API ViStatus QX_CALL qx4716_setIGATE(ViSession vi, ViReal64 gateLength, ViInt16 gateMode);
QX_API ViStatus QX_CALL qx4716_getTimeBase(ViSession vi, ViInt16 *timeBase);
QX_API ViStatus QX_CALL qx4716_setTimeBase(ViSession vi, ViInt16 timeBase);

QX_API ViStatus QX_CALL qx4716_setFIFOthreshold(ViSession vi, ViInt32 threshold);
QX_API ViStatus QX_CALL qx4716_installAcquisitionCallback(ViSession vi,
                                                          qx4716_AcquisitionCallback callback,
                                                          void *userData);
QX_API ViStatus QX_CALL qx4716_startDAQ(ViSession vi, ViInt16 errorMode);
/* Any output may be null. */
QX_API ViStatus QX_CALL qx4716_getDAQstatus(ViSession vi, ViUInt16 *daqState, ViUInt16 *errorFlags,
                                            ViUInt16 *limitFlags, ViUInt32 *pending);
/* Eight interval buffers of qx4716_MAX_INTERVALS doubles (seconds), channels 1 to 8, then the
 * eight counts written into them. */
QX_API ViStatus QX_CALL qx4716_readTIdata(ViSession vi, ViReal64 *channel1, ViReal64 *channel2,
                                          ViReal64 *channel3, ViReal64 *channel4,
                                          ViReal64 *channel5, ViReal64 *channel6,
                                          ViReal64 *channel7, ViReal64 *channel8,
                                          ViUInt32 counts[qx4716_CHANNELS]);
/* count may be null. */
QX_API ViStatus QX_CALL qx4716_readPCNT(ViSession vi, ViInt16 channel, ViUInt32 *count);
QX_API ViStatus QX_CALL qx4716_softTrigger(ViSession vi, ViInt16 trigger);
QX_API ViStatus QX_CALL qx4716_stopDAQ(ViSession vi);
QX_API ViStatus QX_CALL qx4716_resetDAQ(ViSession vi);
QX_API ViStatus QX_CALL qx4716_abortDAQ(ViSession vi);

QX_EXTERN_C_END

#endif
