// The instrument-driver face of the simulated platform: session handling, identity, the
// configuration get/set pairs and the acquisition calls, each journalled and open to faults,
// over the acquisition engine of the session.
#include "qx4716.h"
#include "qxsim_call.h"
#include "qxsim_status.h"

using qxsim::core::Call;
using qxsim::core::CardSettings;
using qxsim::core::Core;
using qxsim::core::driverParameterError;
using qxsim::core::Engine;

namespace {

const char kDriverRevision[] = "2.0.5.0";

// Runs `f` on the session's engine unless a fault stands in for the call.
template <class F> ViStatus onEngine(Call &call, ViSession vi, F f)
{
    if (call.skipBody())
        return call.finish(VI_SUCCESS);
    // The local shared pointer keeps the engine alive until `f` returns, even if another thread
    // closes the session in the meantime.
    const std::shared_ptr<Engine> engine = Core::instance().engine(vi);
    if (!engine)
        return call.finish(VI_ERROR_INV_SESSION);
    return call.finish(f(*engine));
}

// A setter: `f` checks and stores the values in the session's settings.
template <class F> ViStatus setting(Call &call, ViSession vi, F f)
{
    return onEngine(call, vi, [&](Engine &e) { return e.withSettings(f); });
}

// A getter: `f` reads the settings into the caller's locals; `write` then writes the out-values.
// With a poisoning fault `poison` runs instead.
template <class F, class W, class P>
ViStatus getting(Call &call, ViSession vi, F f, W write, P poison)
{
    if (call.skipBody()) {
        poison();
        return call.finish(VI_SUCCESS);
    }
    const std::shared_ptr<Engine> engine = Core::instance().engine(vi);
    if (!engine)
        return call.finish(VI_ERROR_INV_SESSION);
    const ViStatus st = engine->withSettings(f);
    // VISA statuses below zero are errors and those above zero are warnings, so a warning still
    // delivers the values while an error leaves the caller's variables alone.
    if (st >= 0)
        write();
    return call.finish(st);
}

// Precondition: the channel has passed CardSettings::checkChannel. Channels count from 1 and the
// array from 0, so channel 8 is index 7, while an unchecked channel 0 would become a huge index
// after the cast to size_t.
const qxsim::core::ChannelSettings &channelOf(const CardSettings &s, ViInt16 channel)
{
    return s.channels[size_t(channel - 1)];
}

// A getter of one 16-bit card-wide value.
ViStatus getCardValue(Call &call, ViSession vi, ViInt16 *out, ViInt16 CardSettings::*field)
{
    ViInt16 v = 0;
    return getting(
        call, vi,
        [&](CardSettings &s) {
            v = s.*field;
            return VI_SUCCESS;
        },
        [&] { call.write(out, v); }, [&] { call.poisonOut(out, 2); });
}

// A getter of one 16-bit value of a channel.
ViStatus getChannelValue(Call &call, ViSession vi, ViInt16 channel, ViInt16 *out,
                         ViInt16 qxsim::core::ChannelSettings::*field)
{
    ViInt16 v = 0;
    return getting(
        call, vi,
        [&](CardSettings &s) {
            const ViStatus st = CardSettings::checkChannel(channel);
            // The field is read only for a valid channel, because channelOf does no check of its
            // own.
            if (st == VI_SUCCESS)
                v = channelOf(s, channel).*field;
            return st;
        },
        [&] { call.write(out, v); }, [&] { call.poisonOut(out, 2); });
}

} // namespace

extern "C" {

QX_API ViStatus QX_CALL qx4716_initCard(ViConstRsrc resourceName, ViUInt16 fcNumber,
                                        ViBoolean idQuery, ViBoolean reset, ViPSession vi)
{
    // No session exists yet, so the call is entered with session 0; faults for it are selected by
    // descriptor or by position instead.
    Call call("qx4716_initCard", 0);
    // fcNumber doubles as the call's channel, so a fault with channel 2 fails only the opening of
    // position 2.
    call.text(resourceName).arg(fcNumber).arg(idQuery).arg(reset).arg(vi).channel(fcNumber);
    // Only the part before the first comma names the resource; anything after it is ignored for
    // matching. It is brought to canonical form, so "vxi::3::instr" is matched as
    // "VXI0::3::INSTR". split returns at least one element even for an empty name, so index 0
    // exists.
    if (resourceName)
        call.descriptor(qxsim::core::canonicalDescriptor(QByteArray(resourceName).split(',')[0]));
    if (call.skipBody()) {
        call.poisonOut(vi, sizeof *vi);
        return call.finish(VI_SUCCESS);
    }
    if (!resourceName)
        return call.finish(VI_ERROR_INV_RSRC_NAME);
    // Parameter errors carry the argument's place in the signature counted from 1: resourceName is
    // 1, fcNumber 2, idQuery 3, reset 4 and vi 5. The checks run in that order, so the first bad
    // argument decides the status.
    if (idQuery > 1)
        return call.finish(driverParameterError(3));
    if (reset > 1)
        return call.finish(driverParameterError(4));
    if (!vi)
        return call.finish(driverParameterError(5));
    ViSession session = 0;
    const ViStatus st = Core::instance().openDriver(resourceName, fcNumber, &session);
    // A session opened with a warning is handed out too; otherwise the caller could never close
    // it. On an error the caller's variable stays untouched.
    if (st >= 0)
        call.write(vi, session);
    return call.finish(st);
}

QX_API ViStatus QX_CALL qx4716_close(ViSession vi)
{
    Call call("qx4716_close", vi);
    call.arg(vi);
    if (call.skipBody())
        return call.finish(VI_SUCCESS);
    // Goes to the core rather than through onEngine, because closing ends the session itself
    // instead of acting on its engine.
    return call.finish(Core::instance().closeDriver(vi));
}

QX_API ViStatus QX_CALL qx4716_error_message(ViSession vi, ViStatus status,
                                             ViChar message[qx4716_ERRMSG_BUFLEN])
{
    // The session only labels the call. No engine is looked up, so texts can be had for a session
    // that failed to open or is already closed.
    Call call("qx4716_error_message", vi);
    call.arg(vi).arg(status).arg(message);
    if (call.skipBody()) {
        call.poisonText(message, qx4716_ERRMSG_BUFLEN);
        return call.finish(VI_SUCCESS);
    }
    // The message is the third parameter, hence the 3.
    if (!message)
        return call.finish(driverParameterError(3));
    QByteArray text;
    if (!qxsim::core::driverStatusText(status, &text))
        return call.finish(qxsim::core::kDriverWarnUnknownStatus); // buffer left as it was
    call.writeText(message, text, qx4716_ERRMSG_BUFLEN);
    return call.finish(VI_SUCCESS);
}

QX_API ViStatus QX_CALL qx4716_revision_query(ViSession vi, ViChar driverRevision[],
                                              ViChar instrumentRevision[])
{
    Call call("qx4716_revision_query", vi);
    call.arg(vi).arg(driverRevision).arg(instrumentRevision);
    if (call.skipBody()) {
        call.poisonText(driverRevision, qx4716_REVISION_BUFLEN);
        call.poisonText(instrumentRevision, qx4716_REVISION_BUFLEN);
        return call.finish(VI_SUCCESS);
    }
    // The driver's own revision needs no engine and is written before the session is looked at. A
    // caller that passes null for the instrument revision gets success whatever the session; with
    // an invalid session and both buffers given, the driver revision is filled although the call
    // returns an error.
    call.writeText(driverRevision, kDriverRevision, qx4716_REVISION_BUFLEN);
    if (!instrumentRevision)
        return call.finish(VI_SUCCESS);
    const std::shared_ptr<Engine> engine = Core::instance().engine(vi);
    if (!engine)
        return call.finish(VI_ERROR_INV_SESSION);
    // The instrument revision comes from the simulated card, so it follows the system description,
    // unlike the fixed driver revision.
    call.writeText(instrumentRevision, engine->card().revision, qx4716_REVISION_BUFLEN);
    return call.finish(VI_SUCCESS);
}

QX_API ViStatus QX_CALL qx4716_readSerialNo(ViSession vi, ViUInt32 *serialNumber, ViChar subtype[])
{
    Call call("qx4716_readSerialNo", vi);
    call.arg(vi).arg(serialNumber).arg(subtype);
    if (call.skipBody()) {
        call.poisonOut(serialNumber, sizeof *serialNumber);
        // Two bytes, matching the unterminated subtype that the normal path writes.
        call.poisonOut(subtype, 2);
        return call.finish(VI_SUCCESS);
    }
    const std::shared_ptr<Engine> engine = Core::instance().engine(vi);
    if (!engine)
        return call.finish(VI_ERROR_INV_SESSION);
    call.write(serialNumber, engine->card().serial);
    // Exactly the two letters, without a terminator: the caller terminates them.
    if (subtype) {
        // Copied directly because writeText is for terminated texts; the value then has to be
        // recorded by hand so that the journal shows it.
        memcpy(subtype, engine->card().subtype.constData(), 2);
        call.recordOut(QString::fromLatin1(engine->card().subtype));
    }
    return call.finish(VI_SUCCESS);
}

QX_API ViStatus QX_CALL qx4716_getAcquisitionAttribute(ViSession vi, ViAttr attribute,
                                                       ViInt32 *value)
{
    Call call("qx4716_getAcquisitionAttribute", vi);
    // Naming the attribute lets a fault fail one attribute while the others keep working on the
    // same session.
    call.arg(vi).arg(attribute).arg(value).attribute(attribute);
    ViInt32 v = 0;
    return getting(
        call, vi, [&](CardSettings &s) { return s.getAttribute(attribute, &v); },
        [&] { call.write(value, v); }, [&] { call.poisonOut(value, sizeof *value); });
}

QX_API ViStatus QX_CALL qx4716_setAcquisitionAttribute(ViSession vi, ViAttr attribute,
                                                       ViInt32 value)
{
    Call call("qx4716_setAcquisitionAttribute", vi);
    call.arg(vi).arg(attribute).arg(value).attribute(attribute);
    // Whether the attribute exists and takes this value is decided in CardSettings::setAttribute;
    // its status is returned as it is.
    return setting(call, vi, [&](CardSettings &s) { return s.setAttribute(attribute, value); });
}

QX_API ViStatus QX_CALL qx4716_getTICNTconf(ViSession vi, ViInt16 channel, ViInt16 *edgeMode,
                                            ViInt16 *countMode, ViInt16 *startMode,
                                            ViInt16 *stopMode)
{
    Call call("qx4716_getTICNTconf", vi);
    call.arg(vi).arg(channel).arg(edgeMode).arg(countMode).arg(startMode).arg(stopMode);
    call.channel(channel);
    // The channel's settings are copied whole in one pass through withSettings, so the four modes
    // written afterwards belong to the same moment even if another thread reconfigures the
    // channel.
    qxsim::core::ChannelSettings c;
    return getting(
        call, vi,
        [&](CardSettings &s) {
            const ViStatus st = CardSettings::checkChannel(channel);
            if (st == VI_SUCCESS)
                c = channelOf(s, channel);
            return st;
        },
        [&] {
            call.write(edgeMode, c.edgeMode);
            call.write(countMode, c.countMode);
            call.write(startMode, c.startMode);
            call.write(stopMode, c.stopMode);
        },
        [&] {
            // Each out-value is a 16-bit ViInt16, hence the 2 bytes.
            for (ViInt16 *p : {edgeMode, countMode, startMode, stopMode})
                call.poisonOut(p, 2);
        });
}

QX_API ViStatus QX_CALL qx4716_setTICNTconf(ViSession vi, ViInt16 channel, ViInt16 edgeMode,
                                            ViInt16 countMode, ViInt16 startMode, ViInt16 stopMode)
{
    Call call("qx4716_setTICNTconf", vi);
    call.arg(vi).arg(channel).arg(edgeMode).arg(countMode).arg(startMode).arg(stopMode);
    call.channel(channel);
    return setting(call, vi, [&](CardSettings &s) {
        // The four modes go down in one call, so that CardSettings can judge them as a combination
        // before storing.
        return s.setTICNTconf(channel, edgeMode, countMode, startMode, stopMode);
    });
}

QX_API ViStatus QX_CALL qx4716_getLimitCnt(ViSession vi, ViInt16 channel, ViInt16 *limitCnt)
{
    Call call("qx4716_getLimitCnt", vi);
    // The channel is entered before the value is checked, so a fault can also be aimed at a single
    // channel of this getter.
    call.arg(vi).arg(channel).arg(limitCnt).channel(channel);
    return getChannelValue(call, vi, channel, limitCnt, &qxsim::core::ChannelSettings::limitCnt);
}

QX_API ViStatus QX_CALL qx4716_setLimitCnt(ViSession vi, ViInt16 channel, ViInt16 limitCnt)
{
    Call call("qx4716_setLimitCnt", vi);
    call.arg(vi).arg(channel).arg(limitCnt).channel(channel);
    return setting(call, vi, [&](CardSettings &s) { return s.setLimitCnt(channel, limitCnt); });
}

QX_API ViStatus QX_CALL qx4716_setPCNTconf(ViSession vi, ViInt16 channel, ViInt16 enable)
{
    Call call("qx4716_setPCNTconf", vi);
    call.arg(vi).arg(channel).arg(enable).channel(channel);
    return setting(call, vi, [&](CardSettings &s) { return s.setPCNTconf(channel, enable); });
}

QX_API ViStatus QX_CALL qx4716_getTrigInSource(ViSession vi, ViInt16 channel, ViInt16 *source)
{
    Call call("qx4716_getTrigInSource", vi);
    call.arg(vi).arg(channel).arg(source).channel(channel);
    return getChannelValue(call, vi, channel, source, &qxsim::core::ChannelSettings::triggerSource);
}

QX_API ViStatus QX_CALL qx4716_setTrigInSource(ViSession vi, ViInt16 channel, ViInt16 source)
{
    Call call("qx4716_setTrigInSource", vi);
    call.arg(vi).arg(channel).arg(source).channel(channel);
    return setting(call, vi, [&](CardSettings &s) { return s.setTrigInSource(channel, source); });
}

QX_API ViStatus QX_CALL qx4716_configureChannel(ViSession vi, ViInt16 channel, ViInt16 coupling,
                                                ViInt16 termination, ViReal64 threshold)
{
    Call call("qx4716_configureChannel", vi);
    call.arg(vi).arg(channel).arg(coupling).arg(termination).arg(threshold).channel(channel);
    return setting(call, vi, [&](CardSettings &s) {
        return s.configureChannel(channel, coupling, termination, threshold);
    });
}

QX_API ViStatus QX_CALL qx4716_getCClkSource(ViSession vi, ViInt16 *source)
{
    Call call("qx4716_getCClkSource", vi);
    call.arg(vi).arg(source);
    return getCardValue(call, vi, source, &CardSettings::clockSource);
}

QX_API ViStatus QX_CALL qx4716_setCClkSource(ViSession vi, ViInt16 source)
{
    Call call("qx4716_setCClkSource", vi);
    call.arg(vi).arg(source);
    return setting(call, vi, [&](CardSettings &s) { return s.setCClkSource(source); });
}

QX_API ViStatus QX_CALL qx4716_getFEconf(ViSession vi, ViInt16 *outputClockSource,
                                         ViInt16 *inputClockTermination)
{
    Call call("qx4716_getFEconf", vi);
    call.arg(vi).arg(outputClockSource).arg(inputClockTermination);
    // Both values are taken in the same settings callback and written only after it, so the caller
    // gets a matching pair.
    ViInt16 out = 0, term = 0;
    return getting(
        call, vi,
        [&](CardSettings &s) {
            out = s.feOutput;
            term = s.feTermination;
            return VI_SUCCESS;
        },
        [&] {
            call.write(outputClockSource, out);
            call.write(inputClockTermination, term);
        },
        [&] {
            call.poisonOut(outputClockSource, 2);
            call.poisonOut(inputClockTermination, 2);
        });
}

QX_API ViStatus QX_CALL qx4716_setFEconf(ViSession vi, ViInt16 outputClockSource,
                                         ViInt16 inputClockTermination)
{
    Call call("qx4716_setFEconf", vi);
    call.arg(vi).arg(outputClockSource).arg(inputClockTermination);
    return setting(call, vi, [&](CardSettings &s) {
        return s.setFEconf(outputClockSource, inputClockTermination);
    });
}

QX_API ViStatus QX_CALL qx4716_getCOMTrig(ViSession vi, ViInt16 *source, ViInt16 *reserved)
{
    Call call("qx4716_getCOMTrig", vi);
    call.arg(vi).arg(source).arg(reserved);
    ViInt16 v = 0;
    return getting(
        call, vi,
        [&](CardSettings &s) {
            v = s.comTrigSource;
            return VI_SUCCESS;
        },
        [&] {
            call.write(source, v);
            // The reserved value has no setting behind it and reads as 0 on success. The cast
            // makes the literal the same 16-bit type as the target.
            call.write(reserved, ViInt16(0));
        },
        [&] {
            call.poisonOut(source, 2);
            call.poisonOut(reserved, 2);
        });
}

QX_API ViStatus QX_CALL qx4716_setCOMTrig(ViSession vi, ViInt16 source)
{
    Call call("qx4716_setCOMTrig", vi);
    call.arg(vi).arg(source);
    return setting(call, vi, [&](CardSettings &s) { return s.setCOMTrig(source); });
}

QX_API ViStatus QX_CALL qx4716_getIGATE(ViSession vi, ViReal64 *gateLength, ViInt16 *gateMode)
{
    Call call("qx4716_getIGATE", vi);
    call.arg(vi).arg(gateLength).arg(gateMode);
    // The length is a double and the mode a 16-bit value, so the poison sizes below differ: 8
    // bytes for the first, 2 for the second.
    double length = 0;
    ViInt16 mode = qx4716_GATEMODE_MANUAL;
    return getting(
        call, vi,
        [&](CardSettings &s) {
            length = s.gateLength;
            mode = s.gateMode;
            return VI_SUCCESS;
        },
        [&] {
            call.write(gateLength, length);
            call.write(gateMode, mode);
        },
        [&] {
            call.poisonOut(gateLength, sizeof *gateLength);
            call.poisonOut(gateMode, 2);
        });
}

QX_API ViStatus QX_CALL qx4716_setIGATE(ViSession vi, ViReal64 gateLength, ViInt16 gateMode)
{
    Call call("qx4716_setIGATE", vi);
    call.arg(vi).arg(gateLength).arg(gateMode);
    return setting(call, vi, [&](CardSettings &s) { return s.setIGATE(gateLength, gateMode); });
}

QX_API ViStatus QX_CALL qx4716_getTimeBase(ViSession vi, ViInt16 *timeBase)
{
    Call call("qx4716_getTimeBase", vi);
    call.arg(vi).arg(timeBase);
    return getCardValue(call, vi, timeBase, &CardSettings::timeBase);
}

QX_API ViStatus QX_CALL qx4716_setTimeBase(ViSession vi, ViInt16 timeBase)
{
    Call call("qx4716_setTimeBase", vi);
    call.arg(vi).arg(timeBase);
    return setting(call, vi, [&](CardSettings &s) { return s.setTimeBase(timeBase); });
}

QX_API ViStatus QX_CALL qx4716_setFIFOthreshold(ViSession vi, ViInt32 threshold)
{
    Call call("qx4716_setFIFOthreshold", vi);
    call.arg(vi).arg(threshold);
    return setting(call, vi, [&](CardSettings &s) { return s.setFIFOthreshold(threshold); });
}

QX_API ViStatus QX_CALL qx4716_installAcquisitionCallback(ViSession vi,
                                                          qx4716_AcquisitionCallback callback,
                                                          void *userData)
{
    Call call("qx4716_installAcquisitionCallback", vi);
    // A function pointer does not convert to void * implicitly, so it is cast for the record only;
    // the engine receives the typed callback and the untouched userData.
    call.arg(vi).arg(reinterpret_cast<void *>(callback)).arg(userData);
    return onEngine(call, vi, [&](Engine &e) { return e.installCallback(callback, userData); });
}

QX_API ViStatus QX_CALL qx4716_startDAQ(ViSession vi, ViInt16 errorMode)
{
    Call call("qx4716_startDAQ", vi);
    call.arg(vi).arg(errorMode);
    // The error mode is not checked here; the engine's start decides about it and about whether an
    // acquisition may begin now.
    return onEngine(call, vi, [&](Engine &e) { return e.start(errorMode); });
}

QX_API ViStatus QX_CALL qx4716_getDAQstatus(ViSession vi, ViUInt16 *daqState, ViUInt16 *errorFlags,
                                            ViUInt16 *limitFlags, ViUInt32 *pending)
{
    Call call("qx4716_getDAQstatus", vi);
    call.arg(vi).arg(daqState).arg(errorFlags).arg(limitFlags).arg(pending);
    // Spelled out instead of using getting, because the status here is part of the frame and must
    // not decide whether the values are written.
    if (call.skipBody()) {
        for (ViUInt16 *p : {daqState, errorFlags, limitFlags})
            call.poisonOut(p, 2);
        call.poisonOut(pending, sizeof *pending);
        return call.finish(VI_SUCCESS);
    }
    const std::shared_ptr<Engine> engine = Core::instance().engine(vi);
    if (!engine)
        return call.finish(VI_ERROR_INV_SESSION);
    const qxsim::StatusFrame f = engine->status();
    // The flags are written even when f.status is an error, so a scripted frame with state 3,
    // errors 8 and a failing status delivers all of it. In the limit flags channel n is bit n-1,
    // so channel 3 reads as 4.
    call.write(daqState, f.state);
    call.write(errorFlags, f.errors);
    call.write(limitFlags, f.limits);
    call.write(pending, f.pending);
    return call.finish(f.status);
}

QX_API ViStatus QX_CALL qx4716_readTIdata(ViSession vi, ViReal64 *channel1, ViReal64 *channel2,
                                          ViReal64 *channel3, ViReal64 *channel4,
                                          ViReal64 *channel5, ViReal64 *channel6,
                                          ViReal64 *channel7, ViReal64 *channel8,
                                          ViUInt32 counts[qx4716_CHANNELS])
{
    // The eight separate arguments are gathered in channel order, so index i stands for channel i
    // + 1 in every loop below.
    ViReal64 *const buffers[8] = {channel1, channel2, channel3, channel4,
                                  channel5, channel6, channel7, channel8};
    Call call("qx4716_readTIdata", vi);
    call.arg(vi);
    for (ViReal64 *b : buffers)
        call.arg(b);
    call.arg(counts);
    if (call.skipBody()) {
        // The poison covers the full qx4716_MAX_INTERVALS doubles of a buffer, so each one must
        // have that capacity even when few intervals are expected.
        for (ViReal64 *b : buffers)
            call.poisonOut(b, qx4716_MAX_INTERVALS * sizeof(ViReal64));
        call.poisonOut(counts, qx4716_CHANNELS * sizeof(ViUInt32));
        return call.finish(VI_SUCCESS);
    }
    for (int i = 0; i < 8; ++i) {
        // The session is parameter 1, so channel 1 at i = 0 reports 2 and channel 8 at i = 7
        // reports 9; counts follows as 10. These checks precede the session lookup, so a null
        // buffer wins over an invalid session.
        if (!buffers[i])
            return call.finish(driverParameterError(2 + i));
    }
    if (!counts)
        return call.finish(driverParameterError(10));
    const std::shared_ptr<Engine> engine = Core::instance().engine(vi);
    if (!engine)
        return call.finish(VI_ERROR_INV_SESSION);
    // Starting from zero keeps the counts defined if the engine returns early without setting
    // them.
    ViUInt32 n[8] = {};
    // The engine writes the intervals straight into the caller's buffers; only the counts pass
    // through the call and are recorded.
    const ViStatus st = engine->readIntervals(buffers, n);
    // The counts are written whatever the status, so a caller can tell how many intervals were
    // delivered along with an error or a warning.
    for (int i = 0; i < 8; ++i)
        call.write(&counts[i], n[i]);
    return call.finish(st);
}

QX_API ViStatus QX_CALL qx4716_readPCNT(ViSession vi, ViInt16 channel, ViUInt32 *count)
{
    Call call("qx4716_readPCNT", vi);
    call.arg(vi).arg(channel).arg(count).channel(channel);
    if (call.skipBody()) {
        call.poisonOut(count, sizeof *count);
        return call.finish(VI_SUCCESS);
    }
    const std::shared_ptr<Engine> engine = Core::instance().engine(vi);
    if (!engine)
        return call.finish(VI_ERROR_INV_SESSION);
    // The session is checked first, then the channel. Any status other than zero ends the call
    // here, before the engine is asked for a reading and with count left unwritten.
    if (const ViStatus st = CardSettings::checkChannel(channel))
        return call.finish(st);
    ViUInt32 n = 0;
    const ViStatus st = engine->readPulseCount(channel, &n);
    // Past the channel check the count is written even if the reading failed; it is 0 unless the
    // engine set it.
    call.write(count, n);
    return call.finish(st);
}

QX_API ViStatus QX_CALL qx4716_softTrigger(ViSession vi, ViInt16 trigger)
{
    Call call("qx4716_softTrigger", vi);
    call.arg(vi).arg(trigger);
    // The trigger number is passed on unchecked and is not entered as a channel, so a fault
    // limited to one channel cannot be aimed at a particular trigger.
    return onEngine(call, vi, [&](Engine &e) { return e.softTrigger(trigger); });
}

QX_API ViStatus QX_CALL qx4716_stopDAQ(ViSession vi)
{
    Call call("qx4716_stopDAQ", vi);
    call.arg(vi);
    // Stop, reset and abort differ only in the engine method they call. They take no values, so
    // the session and the engine's state alone decide the result.
    return onEngine(call, vi, [](Engine &e) { return e.stop(); });
}

QX_API ViStatus QX_CALL qx4716_resetDAQ(ViSession vi)
{
    Call call("qx4716_resetDAQ", vi);
    call.arg(vi);
    return onEngine(call, vi, [](Engine &e) { return e.reset(); });
}

QX_API ViStatus QX_CALL qx4716_abortDAQ(ViSession vi)
{
    Call call("qx4716_abortDAQ", vi);
    call.arg(vi);
    return onEngine(call, vi, [](Engine &e) { return e.abort(); });
}

} // extern "C"
