// Placeholder face: every call fails until the simulated system is in place.
#include "visa.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

extern "C" {
// Answers the six VISA calls with a negative status and leaves output arguments unwritten, so no
// session or find list is ever handed out. These are the same C symbols as in the simulated VISA
// face, so a program links one or the other.
QX_API ViStatus QX_CALL viOpenDefaultRM(ViPSession defaultRM)
{
    return VI_ERROR_SYSTEM_ERROR;
}
QX_API ViStatus QX_CALL viFindRsrc(ViSession rm, ViConstString expression, ViPFindList findList, ViPUInt32 retCount, ViChar desc[])
{
    return VI_ERROR_SYSTEM_ERROR;
}
QX_API ViStatus QX_CALL viFindNext(ViFindList findList, ViChar desc[])
{
    return VI_ERROR_SYSTEM_ERROR;
}
QX_API ViStatus QX_CALL viOpen(ViSession rm, ViConstRsrc name, ViAccessMode mode, ViUInt32 timeout, ViPSession vi)
{
    return VI_ERROR_SYSTEM_ERROR;
}
QX_API ViStatus QX_CALL viClose(ViObject vi)
{
    return VI_ERROR_SYSTEM_ERROR;
}
QX_API ViStatus QX_CALL viGetAttribute(ViObject vi, ViAttr attribute, void *attrState)
{
    return VI_ERROR_SYSTEM_ERROR;
}
}
