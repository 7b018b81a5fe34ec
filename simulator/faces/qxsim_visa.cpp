// The VISA face of the simulated platform: the six VISA calls of the declarations, journalled and
// open to fault injection, over the shared simulated system.
#include "qxsim_call.h"
#include "qxsim_status.h"

using qxsim::core::Call;
using qxsim::core::Core;

extern "C" {

// Carries a VISA request from the caller to the shared Core and back under one Call object per
// request. A function names the call, records its arguments, and then asks skipBody() whether the
// real work is to be left out. If so, the outputs are poisoned instead of filled and VI_SUCCESS is
// handed to finish(). Otherwise the work goes to Core::instance(), which holds the sessions, and
// results return through the Call. Returns pass through finish(), so a new early exit has to do
// the same.
QX_API ViStatus QX_CALL viOpenDefaultRM(ViPSession defaultRM)
{
    Call call("viOpenDefaultRM", 0);
    call.arg(defaultRM);
    if (call.skipBody()) {
        // The sizeof operand is not evaluated, so this yields the size of a ViSession even when
        // defaultRM is null.
        call.poisonOut(defaultRM, sizeof *defaultRM);
        return call.finish(VI_SUCCESS);
    }
    if (!defaultRM)
        return call.finish(qxsim::core::kErrorUserBuf);
    call.write(defaultRM, Core::instance().openResourceManager());
    return call.finish(VI_SUCCESS);
}

QX_API ViStatus QX_CALL viFindRsrc(ViSession rm, ViConstString expression, ViPFindList findList,
                                   ViPUInt32 retCount, ViChar desc[])
{
    Call call("viFindRsrc", rm);
    call.arg(rm).text(expression).arg(findList).arg(retCount).arg(desc);
    if (call.skipBody()) {
        call.poisonOut(findList, sizeof *findList);
        call.poisonOut(retCount, sizeof *retCount);
        call.poisonText(desc, VI_FIND_BUFLEN);
        return call.finish(VI_SUCCESS);
    }
    if (!expression)
        return call.finish(VI_ERROR_INV_EXPR);
    ViFindList list = 0;
    ViUInt32 count = 0;
    QByteArray first;
    // Core fills locals, so caller memory is touched only once the status is known. A null
    // findList is passed on as null, while the count and the first match are collected regardless.
    const ViStatus st =
        Core::instance().find(rm, expression, findList ? &list : nullptr, &count, &first);
    if (st == VI_SUCCESS) {
        call.write(findList, list);
        call.write(retCount, count);
        call.writeText(desc, first, VI_FIND_BUFLEN);
    } else {
        // A failed search still reports zero matches; findList and desc are left as the caller had
        // them.
        call.write(retCount, 0u);
    }
    return call.finish(st);
}

QX_API ViStatus QX_CALL viFindNext(ViFindList findList, ViChar desc[])
{
    Call call("viFindNext", findList);
    call.arg(findList).arg(desc);
    if (call.skipBody()) {
        call.poisonText(desc, VI_FIND_BUFLEN);
        return call.finish(VI_SUCCESS);
    }
    QByteArray next;
    const ViStatus st = Core::instance().findNext(findList, &next);
    if (st == VI_SUCCESS)
        call.writeText(desc, next, VI_FIND_BUFLEN);
    return call.finish(st);
}

QX_API ViStatus QX_CALL viOpen(ViSession rm, ViConstRsrc name, ViAccessMode mode, ViUInt32 timeout,
                               ViPSession vi)
{
    Call call("viOpen", rm);
    call.arg(rm).text(name).arg(mode).arg(timeout).arg(vi);
    // Recorded ahead of skipBody() so that a skipped open carries its descriptor too. The guard is
    // needed because a null name is rejected only further down.
    if (name)
        call.descriptor(qxsim::core::canonicalDescriptor(name));
    if (call.skipBody()) {
        call.poisonOut(vi, sizeof *vi);
        return call.finish(VI_SUCCESS);
    }
    if (!name)
        return call.finish(VI_ERROR_INV_RSRC_NAME);
    // Checked before opening, since a session opened without a place to return it could never be
    // closed by the caller.
    if (!vi)
        return call.finish(qxsim::core::kErrorUserBuf);
    ViSession session = 0;
    const ViStatus st = Core::instance().openInstrument(rm, name, &session);
    // VISA errors are negative and completion codes zero or positive, so an open that ends with a
    // warning still delivers its session.
    if (st >= 0)
        call.write(vi, session);
    return call.finish(st);
}

QX_API ViStatus QX_CALL viClose(ViObject vi)
{
    Call call("viClose", vi);
    call.arg(vi);
    if (call.skipBody())
        return call.finish(VI_SUCCESS);
    return call.finish(Core::instance().close(vi));
}

QX_API ViStatus QX_CALL viGetAttribute(ViObject vi, ViAttr attribute, void *attrState)
{
    Call call("viGetAttribute", vi);
    call.arg(vi).arg(attribute).arg(attrState).attribute(attribute);
    Core::Attribute value;
    // The skipped path never asks Core, so value.kind is unknown there and the attribute number
    // alone must tell a text buffer from a number.
    const bool text = attribute == VI_ATTR_TCPIP_ADDR || attribute == VI_ATTR_TCPIP_HOSTNAME ||
                      attribute == VI_ATTR_TCPIP_DEVICE_NAME || attribute == VI_ATTR_RSRC_MANF_NAME;
    if (call.skipBody()) {
        // 16-bit attributes poison exactly two bytes, texts their buffer.
        if (text)
            call.poisonText(static_cast<char *>(attrState), VI_FIND_BUFLEN);
        else if (attribute == VI_ATTR_SLOT || attribute == VI_ATTR_INTF_TYPE)
            call.poisonOut(attrState, 2);
        return call.finish(VI_SUCCESS);
    }
    if (!attrState)
        return call.finish(qxsim::core::kErrorUserBuf);
    const ViStatus st = Core::instance().attribute(vi, attribute, &value);
    if (st >= 0) {
        // A void pointer carries no size, so the kind selects the width written. An Int16 value of
        // -1 goes out as two 0xFF bytes and leaves the bytes behind them alone.
        switch (value.kind) {
        case Core::Attribute::Int16:
            call.write(static_cast<ViInt16 *>(attrState), ViInt16(value.value));
            break;
        case Core::Attribute::UInt16:
            call.write(static_cast<ViUInt16 *>(attrState), ViUInt16(value.value));
            break;
        case Core::Attribute::Text:
            call.writeText(static_cast<char *>(attrState), value.text, VI_FIND_BUFLEN);
        }
    }
    return call.finish(st);
}

} // extern "C"
