/* The subset of the VISA I/O library's C interface that the front panel calls: types with fixed
 * widths (so a 32-bit status stays 32 bits on 64-bit Linux), the attributes it reads and the
 * handful of calls used for resource discovery and for the connection header. */
#ifndef QX_VISA_H
#define QX_VISA_H

#include <stdint.h>

#include "qxplatform.h"

QX_EXTERN_C_BEGIN

typedef int32_t ViStatus;
typedef int32_t ViInt32;
typedef uint32_t ViUInt32;
typedef int16_t ViInt16;
typedef uint16_t ViUInt16;
typedef uint16_t ViBoolean;
typedef uint8_t ViByte;
typedef char ViChar;
typedef double ViReal64;
typedef uint32_t ViObject;
typedef ViObject ViSession;
typedef ViObject ViFindList;
typedef uint32_t ViAttr;
typedef uint32_t ViAccessMode;
typedef void *ViAddr;
typedef char *ViString;
typedef const char *ViConstString;
typedef char *ViRsrc;
typedef const char *ViConstRsrc;

typedef ViSession *ViPSession;
typedef ViFindList *ViPFindList;
typedef ViUInt32 *ViPUInt32;
typedef ViChar *ViPChar;

#define VI_NULL 0
#define VI_SUCCESS ((ViStatus)0)
#define VI_TRUE ((ViBoolean)1)
#define VI_FALSE ((ViBoolean)0)

/* Buffer size that viFindRsrc, viFindNext and string attributes may fill (terminator included). */
#define VI_FIND_BUFLEN 256

/* Attributes read by the panel. */
#define VI_ATTR_SLOT ((ViAttr)0x3FFF00E8UL)
#define VI_ATTR_INTF_TYPE ((ViAttr)0x3FFF0171UL)
#define VI_ATTR_TCPIP_ADDR ((ViAttr)0xBFFF0195UL)
#define VI_ATTR_TCPIP_HOSTNAME ((ViAttr)0xBFFF0196UL)
#define VI_ATTR_TCPIP_DEVICE_NAME ((ViAttr)0xBFFF0199UL)
/* The maker of the VISA implementation (a text of any session, the resource manager's too). */
#define VI_ATTR_RSRC_MANF_NAME ((ViAttr)0xBFFF0174UL)

/* Interface types reported by VI_ATTR_INTF_TYPE. */
#define VI_INTF_GPIB 1
#define VI_INTF_VXI 2
#define VI_INTF_GPIB_VXI 3
#define VI_INTF_ASRL 4
#define VI_INTF_PXI 5
#define VI_INTF_TCPIP 6
#define VI_INTF_USB 7

/* Completion and error codes of the standard. */
#define VI_WARN_NSUP_ATTR_STATE ((ViStatus)0x3FFF0084L)
#define VI_ERROR_SYSTEM_ERROR ((ViStatus)(int32_t)0xBFFF0000UL)
#define VI_ERROR_INV_OBJECT ((ViStatus)(int32_t)0xBFFF000EUL)
#define VI_ERROR_RSRC_NFOUND ((ViStatus)(int32_t)0xBFFF0011UL)
#define VI_ERROR_INV_EXPR ((ViStatus)(int32_t)0xBFFF0010UL)
#define VI_ERROR_TMO ((ViStatus)(int32_t)0xBFFF0015UL)
#define VI_ERROR_NSUP_ATTR ((ViStatus)(int32_t)0xBFFF001DUL)
#define VI_ERROR_INV_RSRC_NAME ((ViStatus)(int32_t)0xBFFF0012UL)
#define VI_ERROR_RSRC_BUSY ((ViStatus)(int32_t)0xBFFF0072UL)
#define VI_ERROR_INV_SESSION VI_ERROR_INV_OBJECT

QX_API ViStatus QX_CALL viOpenDefaultRM(ViPSession defaultRM);
QX_API ViStatus QX_CALL viFindRsrc(ViSession rm, ViConstString expression, ViPFindList findList,
                                   ViPUInt32 retCount, ViChar desc[]);
QX_API ViStatus QX_CALL viFindNext(ViFindList findList, ViChar desc[]);
QX_API ViStatus QX_CALL viOpen(ViSession rm, ViConstRsrc name, ViAccessMode mode, ViUInt32 timeout,
                               ViPSession vi);
QX_API ViStatus QX_CALL viClose(ViObject vi);
QX_API ViStatus QX_CALL viGetAttribute(ViObject vi, ViAttr attribute, void *attrState);

QX_EXTERN_C_END

#endif
