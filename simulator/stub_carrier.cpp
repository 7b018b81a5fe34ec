// Placeholder face: every call fails until the simulated system is in place.
#include "qx2150.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

extern "C" {
QX_API ViStatus QX_CALL qx2150_getRevision(ViChar revision[QX2150_REVISION_BUFLEN])
{
    return VI_ERROR_SYSTEM_ERROR;
}
QX_API ViStatus QX_CALL qx2150_openCarrier(ViSession vi, CarrierContext *context)
{
    return VI_ERROR_SYSTEM_ERROR;
}
QX_API ViStatus QX_CALL qx2150_closeCarrier(CarrierContext *context)
{
    return VI_ERROR_SYSTEM_ERROR;
}
QX_API ViStatus QX_CALL qx2150_errorMessage(ViStatus status, ViChar message[QX2150_ERRMSG_BUFLEN])
{
    return VI_ERROR_SYSTEM_ERROR;
}
}
