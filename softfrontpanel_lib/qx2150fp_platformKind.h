// What kind of platform the panel runs on, as the platform itself reports it at run time: the
// maker's hardware, the simulated platform, or none at all in demo mode. Windows say so in their
// titles, so that a simulated card is never taken for a real one.
#pragma once

#include <QString>

#include "visa.h"

// True when the VISA implementation behind `session` (any session, the resource manager's too)
// names itself simulated in its manufacturer attribute.
bool qx2150fp_isSimulatedPlatform(ViSession session);

// The word windows show beside their titles: "DEMO" in demo mode, "SIMULATED" on the simulated
// platform, else nothing.
QString qx2150fp_platformMarker(bool demoMode, ViSession session);
