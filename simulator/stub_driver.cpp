// Placeholder face: every call fails until the simulated system is in place.
#include "qx4716.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

extern "C" {
// Gives the digitizer-style driver interface a body that links but does no work: a call returns
// VI_ERROR_SYSTEM_ERROR at once and ignores its arguments. No state is kept between calls, so
// their order makes no difference. Output pointers are neither checked nor written, which means
// null is accepted and a caller's variables keep their earlier contents. Callers must therefore
// test the status, which is negative like other VISA errors, before reading a result.
QX_API ViStatus QX_CALL qx4716_initCard(ViConstRsrc resourceName, ViUInt16 fcNumber, ViBoolean idQuery, ViBoolean reset, ViPSession vi)
{
    return VI_ERROR_SYSTEM_ERROR;
}
// Closing fails as well, so cleanup code must not repeat the call until it succeeds.
QX_API ViStatus QX_CALL qx4716_close(ViSession vi)
{
    return VI_ERROR_SYSTEM_ERROR;
}
// The message buffer stays unwritten, not even terminated. A caller that prints it without testing
// the status prints whatever the buffer held before.
QX_API ViStatus QX_CALL qx4716_error_message(ViSession vi, ViStatus status, ViChar message[qx4716_ERRMSG_BUFLEN])
{
    return VI_ERROR_SYSTEM_ERROR;
}
QX_API ViStatus QX_CALL qx4716_revision_query(ViSession vi, ViChar driverRevision[], ViChar instrumentRevision[])
{
    return VI_ERROR_SYSTEM_ERROR;
}
// Neither the serial number nor the subtype text is set, so a zero found afterwards is the
// caller's own initial value.
QX_API ViStatus QX_CALL qx4716_readSerialNo(ViSession vi, ViUInt32 *serialNumber, ViChar subtype[])
{
    return VI_ERROR_SYSTEM_ERROR;
}
QX_API ViStatus QX_CALL qx4716_getAcquisitionAttribute(ViSession vi, ViAttr attribute, ViInt32 *value)
{
    return VI_ERROR_SYSTEM_ERROR;
}
// The value is dropped, and the matching getter cannot read it back.
QX_API ViStatus QX_CALL qx4716_setAcquisitionAttribute(ViSession vi, ViAttr attribute, ViInt32 value)
{
    return VI_ERROR_SYSTEM_ERROR;
}
QX_API ViStatus QX_CALL qx4716_getTICNTconf(ViSession vi, ViInt16 channel, ViInt16 *edgeMode, ViInt16 *countMode, ViInt16 *startMode, ViInt16 *stopMode)
{
    return VI_ERROR_SYSTEM_ERROR;
}
QX_API ViStatus QX_CALL qx4716_setTICNTconf(ViSession vi, ViInt16 channel, ViInt16 edgeMode, ViInt16 countMode, ViInt16 startMode, ViInt16 stopMode)
{
    return VI_ERROR_SYSTEM_ERROR;
}
QX_API ViStatus QX_CALL qx4716_getLimitCnt(ViSession vi, ViInt16 channel, ViInt16 *limitCnt)
{
    return VI_ERROR_SYSTEM_ERROR;
}
QX_API ViStatus QX_CALL qx4716_setLimitCnt(ViSession vi, ViInt16 channel, ViInt16 limitCnt)
{
    return VI_ERROR_SYSTEM_ERROR;
}
QX_API ViStatus QX_CALL qx4716_setPCNTconf(ViSession vi, ViInt16 channel, ViInt16 enable)
{
    return VI_ERROR_SYSTEM_ERROR;
}
QX_API ViStatus QX_CALL qx4716_getTrigInSource(ViSession vi, ViInt16 channel, ViInt16 *source)
{
    return VI_ERROR_SYSTEM_ERROR;
}
QX_API ViStatus QX_CALL qx4716_setTrigInSource(ViSession vi, ViInt16 channel, ViInt16 source)
{
    return VI_ERROR_SYSTEM_ERROR;
}
// No range check is made on channel or threshold: a valid and an invalid setting get the same
// error.
QX_API ViStatus QX_CALL qx4716_configureChannel(ViSession vi, ViInt16 channel, ViInt16 coupling, ViInt16 termination, ViReal64 threshold)
{
    return VI_ERROR_SYSTEM_ERROR;
}
QX_API ViStatus QX_CALL qx4716_getCClkSource(ViSession vi, ViInt16 *source)
{
    return VI_ERROR_SYSTEM_ERROR;
}
QX_API ViStatus QX_CALL qx4716_setCClkSource(ViSession vi, ViInt16 source)
{
    return VI_ERROR_SYSTEM_ERROR;
}
QX_API ViStatus QX_CALL qx4716_getFEconf(ViSession vi, ViInt16 *outputClockSource, ViInt16 *inputClockTermination)
{
    return VI_ERROR_SYSTEM_ERROR;
}
QX_API ViStatus QX_CALL qx4716_setFEconf(ViSession vi, ViInt16 outputClockSource, ViInt16 inputClockTermination)
{
    return VI_ERROR_SYSTEM_ERROR;
}
QX_API ViStatus QX_CALL qx4716_getCOMTrig(ViSession vi, ViInt16 *source, ViInt16 *reserved)
{
    return VI_ERROR_SYSTEM_ERROR;
}
QX_API ViStatus QX_CALL qx4716_setCOMTrig(ViSession vi, ViInt16 source)
{
    return VI_ERROR_SYSTEM_ERROR;
}
QX_API ViStatus QX_CALL qx4716_getIGATE(ViSession vi, ViReal64 *gateLength, ViInt16 *gateMode)
{
    return VI_ERROR_SYSTEM_ERROR;
}
QX_API ViStatus QX_CALL qx4716_setIGATE(ViSession vi, ViReal64 gateLength, ViInt16 gateMode)
{
    return VI_ERROR_SYSTEM_ERROR;
}
QX_API ViStatus QX_CALL qx4716_getTimeBase(ViSession vi, ViInt16 *timeBase)
{
    return VI_ERROR_SYSTEM_ERROR;
}
QX_API ViStatus QX_CALL qx4716_setTimeBase(ViSession vi, ViInt16 timeBase)
{
    return VI_ERROR_SYSTEM_ERROR;
}
QX_API ViStatus QX_CALL qx4716_setFIFOthreshold(ViSession vi, ViInt32 threshold)
{
    return VI_ERROR_SYSTEM_ERROR;
}
// Neither the callback nor userData is stored, so the callback is never invoked from here and
// userData need not outlive the call.
QX_API ViStatus QX_CALL qx4716_installAcquisitionCallback(ViSession vi, qx4716_AcquisitionCallback callback, void *userData)
{
    return VI_ERROR_SYSTEM_ERROR;
}
QX_API ViStatus QX_CALL qx4716_startDAQ(ViSession vi, ViInt16 errorMode)
{
    return VI_ERROR_SYSTEM_ERROR;
}
// The state and pending count never change, so a polling loop has to end on the error status and
// not wait for a state.
QX_API ViStatus QX_CALL qx4716_getDAQstatus(ViSession vi, ViUInt16 *daqState, ViUInt16 *errorFlags, ViUInt16 *limitFlags, ViUInt32 *pending)
{
    return VI_ERROR_SYSTEM_ERROR;
}
// The counts array is left alone along with the eight channel buffers. Using old counts as lengths
// would read stale samples as new ones.
QX_API ViStatus QX_CALL qx4716_readTIdata(ViSession vi, ViReal64 *channel1, ViReal64 *channel2, ViReal64 *channel3, ViReal64 *channel4, ViReal64 *channel5, ViReal64 *channel6, ViReal64 *channel7, ViReal64 *channel8, ViUInt32 counts[qx4716_CHANNELS])
{
    return VI_ERROR_SYSTEM_ERROR;
}
QX_API ViStatus QX_CALL qx4716_readPCNT(ViSession vi, ViInt16 channel, ViUInt32 *count)
{
    return VI_ERROR_SYSTEM_ERROR;
}
QX_API ViStatus QX_CALL qx4716_softTrigger(ViSession vi, ViInt16 trigger)
{
    return VI_ERROR_SYSTEM_ERROR;
}
QX_API ViStatus QX_CALL qx4716_stopDAQ(ViSession vi)
{
    return VI_ERROR_SYSTEM_ERROR;
}
QX_API ViStatus QX_CALL qx4716_resetDAQ(ViSession vi)
{
    return VI_ERROR_SYSTEM_ERROR;
}
// Aborting reports failure too, although no acquisition can be running behind this interface.
QX_API ViStatus QX_CALL qx4716_abortDAQ(ViSession vi)
{
    return VI_ERROR_SYSTEM_ERROR;
}
}
