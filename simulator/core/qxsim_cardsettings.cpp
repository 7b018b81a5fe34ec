// Range checks and storage of a driver session's configuration. The ranges are those of the
// configuration dialog's lists and numeric fields.
#include "qxsim_cardsettings.h"

#include <cmath>

#include "qx4716.h"
#include "qxsim_status.h"

namespace qxsim::core {

// Success is zero, so the setters can chain these checks with ||. The parameter number is the
// argument's position in the driver function, with the session as 1 and, where there is one, the
// channel as 2.
ViStatus CardSettings::inRange(int v, int lo, int hi, int parameter)
{
    return v < lo || v > hi ? driverParameterError(parameter) : VI_SUCCESS;
}

ViStatus CardSettings::setTICNTconf(ViInt16 channel, ViInt16 edge, ViInt16 count, ViInt16 start,
                                    ViInt16 stop)
{
    ViStatus st = VI_SUCCESS;
    // The chain stops at the first nonzero status, and nothing is stored before all five checks
    // have passed. With edge 2 and count 5 the result is the error for parameter 4, and the
    // channel keeps its old edge mode too.
    if ((st = checkChannel(channel)) ||
        (st = inRange(edge, qx4716_EDGEMODE_NONE, qx4716_EDGEMODE_BOTH_RISING_FIRST, 3)) ||
        (st = inRange(count, qx4716_COUNTMODE_OWN_START, qx4716_COUNTMODE_SYNCHRONOUS_START, 4)) ||
        (st = inRange(start, qx4716_STARTMODE_GATE_ONLY, qx4716_STARTMODE_WINDOW, 5)) ||
        (st = inRange(stop, qx4716_STOPMODE_UNLIMITED, qx4716_STOPMODE_LIMITED, 6)))
        return st;
    // Channels count from 1 and the array from 0; the channel check above keeps this index from
    // wrapping around for channel 0.
    ChannelSettings &c = channels[size_t(channel - 1)];
    c.edgeMode = edge;
    c.countMode = count;
    c.startMode = start;
    c.stopMode = stop;
    return VI_SUCCESS;
}

ViStatus CardSettings::setLimitCnt(ViInt16 channel, ViInt16 limit)
{
    ViStatus st = VI_SUCCESS;
    if ((st = checkChannel(channel)) || (st = inRange(limit, 1, 256, 3)))
        return st;
    channels[size_t(channel - 1)].limitCnt = limit;
    return VI_SUCCESS;
}

ViStatus CardSettings::setPCNTconf(ViInt16 channel, ViInt16 enable)
{
    ViStatus st = VI_SUCCESS;
    if ((st = checkChannel(channel)) || (st = inRange(enable, 0, 1, 3)))
        return st;
    channels[size_t(channel - 1)].pulseCounter = enable;
    return VI_SUCCESS;
}

ViStatus CardSettings::setTrigInSource(ViInt16 channel, ViInt16 source)
{
    ViStatus st = VI_SUCCESS;
    if ((st = checkChannel(channel)) || (st = inRange(source, 0, 2, 3)))
        return st;
    channels[size_t(channel - 1)].triggerSource = source;
    return VI_SUCCESS;
}

// The threshold test is written as a negated range, so NaN, for which both comparisons are false,
// is refused like any value outside it. A value a rounding error above 4.99 passes, while 5.0 does
// not.
ViStatus CardSettings::configureChannel(ViInt16 channel, ViInt16 coupling, ViInt16 termination,
                                        double threshold)
{
    ViStatus st = VI_SUCCESS;
    if ((st = checkChannel(channel)) || (st = inRange(coupling, 0, 1, 3)) ||
        (st = inRange(termination, 0, 1, 4)))
        return st;
    // -5.00 V to 4.99 V; a little slack for values that went through a decimal text.
    if (!(threshold >= -5.0 - 1e-9 && threshold <= 4.99 + 1e-9))
        return driverParameterError(5);
    ChannelSettings &c = channels[size_t(channel - 1)];
    c.coupling = coupling;
    c.termination = termination;
    c.threshold = threshold;
    return VI_SUCCESS;
}

ViStatus CardSettings::setCClkSource(ViInt16 source)
{
    if (ViStatus st = inRange(source, 0, 2, 2))
        return st;
    clockSource = source;
    return VI_SUCCESS;
}

ViStatus CardSettings::setFEconf(ViInt16 output, ViInt16 termination)
{
    ViStatus st = VI_SUCCESS;
    if ((st = inRange(output, 0, 2, 2)) || (st = inRange(termination, 0, 1, 3)))
        return st;
    feOutput = output;
    feTermination = termination;
    return VI_SUCCESS;
}

ViStatus CardSettings::setCOMTrig(ViInt16 source)
{
    if (ViStatus st = inRange(source, 0, 3, 2))
        return st;
    comTrigSource = source;
    return VI_SUCCESS;
}

// The length is checked first, so two bad arguments give the error for parameter 2. Its test is
// negated to refuse NaN as well, and the tiny factor on the upper limit absorbs rounding.
ViStatus CardSettings::setIGATE(double length, ViInt16 mode)
{
    // Up to 1717.98 s, the reach of the card's gate counter. Lengths below its 0.4 us step (the
    // configuration dialog offers 0.0000 s) give the shortest gate rather than an error.
    if (!(length >= 0.0 && length <= 1717.98 * (1 + 1e-12)))
        return driverParameterError(2);
    // The valid modes are 0, 2, 3, 4, 12 and 13. A plain range check would let 1 or 5 through,
    // hence the lookup.
    if (!qx4716_isGateMode(mode))
        return driverParameterError(3);
    gateLength = length;
    gateMode = mode;
    return VI_SUCCESS;
}

ViStatus CardSettings::setTimeBase(ViInt16 tb)
{
    if (ViStatus st = inRange(tb, 1, 6, 2))
        return st;
    timeBase = tb;
    return VI_SUCCESS;
}

ViStatus CardSettings::setFIFOthreshold(ViInt32 threshold)
{
    // The upper limit equals the number of intervals that one qx4716_readTIdata call can deliver
    // per channel.
    if (threshold < 1 || threshold > qx4716_MAX_INTERVALS)
        return driverParameterError(2);
    fifoThreshold = threshold;
    return VI_SUCCESS;
}

ViStatus CardSettings::setAttribute(ViAttr attribute, ViInt32 value)
{
    // The order of the checks decides which error is seen: an unknown attribute comes first, then
    // a card without block read, and only then a bad value. A value of 2 on a card without block
    // read therefore gives kDriverErrorNoBlockRead.
    if (attribute != qx4716_DAQ_ATTR_USE_LP)
        return kDriverErrorAttribute;
    if (!m_blockRead)
        return kDriverErrorNoBlockRead;
    if (value != 0 && value != 1)
        return driverParameterError(3);
    useLp = value;
    return VI_SUCCESS;
}

ViStatus CardSettings::getAttribute(ViAttr attribute, ViInt32 *value) const
{
    // The checks match those of setAttribute(). On either error the output stays unwritten, so the
    // caller must look at the status before using it.
    if (attribute != qx4716_DAQ_ATTR_USE_LP)
        return kDriverErrorAttribute;
    if (!m_blockRead)
        return kDriverErrorNoBlockRead;
    *value = useLp;
    return VI_SUCCESS;
}

double CardSettings::tick() const
{
    // Each step of the time base makes the tick ten times longer: 1 gives 1e-8, 3 gives 1e-6 and 6
    // gives 1e-3. setTimeBase() admits only 1 to 6, which bounds the result.
    return 1e-8 * std::pow(10.0, timeBase - 1);
}

} // namespace qxsim::core
