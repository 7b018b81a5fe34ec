// The configuration of one driver session with the driver's range checks: every setter refuses a
// value outside the card's range with the status naming the offending parameter.
#pragma once

#include <array>

#include "qx4716.h"

namespace qxsim::core {

struct ChannelSettings
{
    ViInt16 edgeMode = qx4716_EDGEMODE_RISING, countMode = qx4716_COUNTMODE_OWN_START,
            startMode = qx4716_STARTMODE_GATE_ONLY, stopMode = qx4716_STOPMODE_UNLIMITED;
    ViInt16 limitCnt = 1;
    ViInt16 pulseCounter = 0;
    ViInt16 triggerSource = qx4716_TRIGIN_COMMON;
    ViInt16 coupling = 0, termination = 1;
    double threshold = 0;
};

class CardSettings
{
public:
    explicit CardSettings(bool blockRead) : useLp(blockRead ? 1 : 0), m_blockRead(blockRead) {}

    // Parameters count from 1 (the session), as the statuses do.
    static ViStatus checkChannel(ViInt16 channel) { return inRange(channel, 1, 8, 2); }

    ViStatus setTICNTconf(ViInt16 channel, ViInt16 edge, ViInt16 count, ViInt16 start,
                          ViInt16 stop);
    ViStatus setLimitCnt(ViInt16 channel, ViInt16 limit);
    ViStatus setPCNTconf(ViInt16 channel, ViInt16 enable);
    ViStatus setTrigInSource(ViInt16 channel, ViInt16 source);
    ViStatus configureChannel(ViInt16 channel, ViInt16 coupling, ViInt16 termination,
                              double threshold);
    ViStatus setCClkSource(ViInt16 source);
    ViStatus setFEconf(ViInt16 output, ViInt16 termination);
    ViStatus setCOMTrig(ViInt16 source);
    ViStatus setIGATE(double length, ViInt16 mode);
    ViStatus setTimeBase(ViInt16 timeBase);
    ViStatus setFIFOthreshold(ViInt32 threshold);
    ViStatus setAttribute(ViAttr attribute, ViInt32 value);
    ViStatus getAttribute(ViAttr attribute, ViInt32 *value) const;

    // Seconds per tick of the time base (1: 100 MHz ... 6: 1 kHz).
    double tick() const;

    std::array<ChannelSettings, 8> channels;
    ViInt16 clockSource = 0, feOutput = 0, feTermination = 0, comTrigSource = qx4716_COMTRIG_MANUAL;
    ViInt16 gateMode = qx4716_GATEMODE_MANUAL, timeBase = 1;
    double gateLength = 1.0;
    ViInt32 useLp;
    ViInt32 fifoThreshold = 2048;

private:
    static ViStatus inRange(int v, int lo, int hi, int parameter);
    bool m_blockRead;
};

} // namespace qxsim::core
