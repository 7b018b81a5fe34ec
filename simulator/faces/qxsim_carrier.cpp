// The carrier-library face of the simulated platform: opening a carrier behind a VISA session
// fills the caller's context with a handle laid out as the 64-bit library lays it out; the
// handle's two functions are journalled under the names qx2150_getInterface and
// qx2150_readFcReg16.
#include "qx2150.h"
#include "qxsim_call.h"
#include "qxsim_status.h"

using qxsim::core::Call;
using qxsim::core::Core;

namespace {

const char kRevision[] = "2.1.4.0";

// Clients reach this through the handle filled by qx2150_openCarrier, not as an exported symbol.
// It returns a pointer, so the caller sees a failure only as null; the status given to finish is
// for the call's record and its return value is dropped.
void *QX_CALL getInterface(CarrierHandle *handle, ViInt32 index, ViInt32 version)
{
    Core &core = Core::instance();
    // The signature carries no session, so it is looked up from the handle; this ties the call to
    // the session the carrier was opened on.
    Call call("qx2150_getInterface", core.sessionOfHandle(handle));
    call.arg(handle).arg(index).arg(version);
    // A fault makes the table unavailable; its status has no place to go.
    void *table = call.skipBody() ? nullptr : core.carrierInterface(handle, index, version);
    call.recordOut(QVariant::fromValue(table));
    call.finish(table ? VI_SUCCESS : qxsim::core::kCarrierErrorHandle);
    return table;
}

ViStatus QX_CALL readFcReg16(CarrierHandle *handle, ViUInt16 position, ViInt32 offset,
                             ViUInt16 *value)
{
    Core &core = Core::instance();
    Call call("qx2150_readFcReg16", core.sessionOfHandle(handle));
    // The position is entered as the call's channel, so a fault limited to channel 3 matches only
    // reads of position 3.
    call.arg(handle).arg(position).arg(offset).arg(value).channel(position);
    if (call.skipBody()) {
        call.poisonOut(value, 2);
        return call.finish(VI_SUCCESS);
    }
    // The core fills a local and the caller's variable is written only on success, so a failed
    // read leaves it as it was. A null value pointer is passed on as null, which leaves the
    // resulting status to the core.
    ViUInt16 v = 0;
    const ViStatus st = core.readFcReg16(handle, position, offset, value ? &v : nullptr);
    if (st == VI_SUCCESS)
        call.write(value, v);
    return call.finish(st);
}

} // namespace

extern "C" {

QX_API ViStatus QX_CALL qx2150_getRevision(ViChar revision[QX2150_REVISION_BUFLEN])
{
    Call call("qx2150_getRevision", 0);
    call.arg(revision);
    if (call.skipBody()) {
        call.poisonText(revision, QX2150_REVISION_BUFLEN);
        return call.finish(VI_SUCCESS);
    }
    if (!revision)
        return call.finish(qxsim::core::kErrorUserBuf);
    call.writeText(revision, kRevision, QX2150_REVISION_BUFLEN);
    return call.finish(VI_SUCCESS);
}

QX_API ViStatus QX_CALL qx2150_openCarrier(ViSession vi, CarrierContext *context)
{
    Call call("qx2150_openCarrier", vi);
    call.arg(vi).arg(context);
    if (call.skipBody()) {
        call.poisonOut(context, sizeof(void *));
        return call.finish(VI_SUCCESS);
    }
    // Both handle functions have internal linkage; handing their addresses to the core here is the
    // only way they get out of this file.
    const ViStatus st = Core::instance().openCarrier(vi, context, &getInterface, &readFcReg16);
    // The handle is read back only after success, since on failure the context may be null or
    // unfilled.
    if (st == VI_SUCCESS)
        call.recordOut(QVariant::fromValue(static_cast<void *>(context->handle)));
    return call.finish(st);
}

QX_API ViStatus QX_CALL qx2150_closeCarrier(CarrierContext *context)
{
    Core &core = Core::instance();
    // The session is taken from the handle before closeCarrier runs, while the handle still leads
    // to it. A null context counts as session 0 and still goes to the core, which chooses the
    // status.
    Call call("qx2150_closeCarrier", context ? core.sessionOfHandle(context->handle) : 0);
    call.arg(context);
    if (call.skipBody())
        return call.finish(VI_SUCCESS);
    return call.finish(core.closeCarrier(context));
}

QX_API ViStatus QX_CALL qx2150_errorMessage(ViStatus status, ViChar message[QX2150_ERRMSG_BUFLEN])
{
    Call call("qx2150_errorMessage", 0);
    call.arg(status).arg(message);
    if (call.skipBody()) {
        call.poisonText(message, QX2150_ERRMSG_BUFLEN);
        return call.finish(VI_SUCCESS);
    }
    if (!message)
        return call.finish(qxsim::core::kErrorUserBuf);
    QByteArray text;
    // An unknown status gives a warning and leaves the message buffer as it was.
    if (!qxsim::core::carrierStatusText(status, &text))
        return call.finish(qxsim::core::kDriverWarnUnknownStatus);
    call.writeText(message, text, QX2150_ERRMSG_BUFLEN);
    return call.finish(VI_SUCCESS);
}

} // extern "C"
