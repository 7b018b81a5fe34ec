/* The maker's carrier library: opening a carrier behind a VISA session and the records through
 * which its card positions and their model codes are read. The byte layouts are fixed by the
 * 64-bit library and are checked below. */
#ifndef QX2150_H
#define QX2150_H

#include <stddef.h>
#include <string.h>

#include "visa.h"

QX_EXTERN_C_BEGIN

/* Information block of an open carrier. Only the card positions are read by the panel. */
typedef struct CarrierInfo
{
    ViByte reserved[256];
    ViInt32 fcCount; /* N, the number of card positions, at byte 256 */
    /* N + 1 ViUInt16 model codes follow at byte 260: entry 0 is the carrier's own code, entry i
     * the code of the card at position i (0 when the position is empty). */
} CarrierInfo;

#define CARRIERINFO_MODELCODES_OFFSET 260

/* Model code i of an information block (0 <= i <= fcCount). */
static inline ViUInt16 qx2150_modelCode(const CarrierInfo *info, int i)
{
    ViUInt16 code;
    memcpy(&code, (const ViByte *)info + CARRIERINFO_MODELCODES_OFFSET + 2 * (size_t)i, 2);
    return code;
}

typedef struct CarrierHandle CarrierHandle;

typedef void *(QX_CALL *qx2150_getInterface_t)(CarrierHandle *handle, ViInt32 index,
                                               ViInt32 version);
typedef ViStatus(QX_CALL *qx2150_readFcReg16_t)(CarrierHandle *handle, ViUInt16 fcPosition,
                                                ViInt32 offset, ViUInt16 *value);

struct CarrierHandle
{
    CarrierInfo *info;                  /* byte 0 */
    void *reserved[7];                  /* bytes 8 to 63, the library's own */
    qx2150_getInterface_t getInterface; /* byte 64 */
};

/* Operation table 1, version 1, as returned by getInterface(handle, 1, 1). */
typedef struct CarrierOps1
{
    void *reserved[4];                /* bytes 0 to 31 */
    qx2150_readFcReg16_t readFcReg16; /* byte 32 */
} CarrierOps1;

/* Laid out by the caller before qx2150_openCarrier; the library fills the handle. */
typedef struct CarrierContext
{
    CarrierHandle *handle; /* byte 0 */
    ViUInt16 reserved0;    /* byte 8, 0 */
    ViSession rmSession;   /* byte 12, the default resource manager session */
    ViUInt32 reserved1;    /* byte 16, 0 */
    ViUInt16 reserved2;    /* byte 20, 0 */
} CarrierContext;

QX_STATIC_ASSERT(sizeof(void *) == 8, "the carrier library's records are laid out for 64 bits");
QX_STATIC_ASSERT(offsetof(CarrierInfo, fcCount) == 256, "CarrierInfo: N at byte 256");
QX_STATIC_ASSERT(sizeof(CarrierInfo) == CARRIERINFO_MODELCODES_OFFSET,
                 "CarrierInfo: model codes from byte 260");
QX_STATIC_ASSERT(offsetof(CarrierHandle, info) == 0, "handle: CarrierInfo pointer at byte 0");
QX_STATIC_ASSERT(offsetof(CarrierHandle, getInterface) == 64, "handle: getInterface at byte 64");
QX_STATIC_ASSERT(offsetof(CarrierOps1, readFcReg16) == 32, "table 1: readFcReg16 at byte 32");
QX_STATIC_ASSERT(offsetof(CarrierContext, handle) == 0, "context: handle at byte 0");
QX_STATIC_ASSERT(offsetof(CarrierContext, reserved0) == 8, "context: reserved at byte 8");
QX_STATIC_ASSERT(offsetof(CarrierContext, rmSession) == 12, "context: RM session at byte 12");
QX_STATIC_ASSERT(offsetof(CarrierContext, reserved1) == 16, "context: reserved at byte 16");
QX_STATIC_ASSERT(offsetof(CarrierContext, reserved2) == 20, "context: reserved at byte 20");

/* Size of the revision buffer handed to qx2150_getRevision and of the error text buffer. */
#define QX2150_REVISION_BUFLEN 32
#define QX2150_ERRMSG_BUFLEN 1024

QX_API ViStatus QX_CALL qx2150_getRevision(ViChar revision[QX2150_REVISION_BUFLEN]);
QX_API ViStatus QX_CALL qx2150_openCarrier(ViSession vi, CarrierContext *context);
QX_API ViStatus QX_CALL qx2150_closeCarrier(CarrierContext *context);
QX_API ViStatus QX_CALL qx2150_errorMessage(ViStatus status, ViChar message[QX2150_ERRMSG_BUFLEN]);

QX_EXTERN_C_END

#endif
