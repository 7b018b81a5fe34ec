// The statuses that the simulated platform returns beyond those declared in interfaces/, and the
// texts its error-message calls give for them.
#pragma once

#include <QByteArray>

#include "visa.h"

namespace qxsim::core {

// VISA completion and error codes not declared in visa.h.
inline constexpr ViStatus kWarnNullObject = ViStatus(0x3FFF0082L);
inline constexpr ViStatus kErrorUserBuf = ViStatus(int32_t(0xBFFF0071UL));

// Instrument-driver statuses: parameter n of the call is invalid (n counts from 1, the session).
inline ViStatus driverParameterError(int n)
{
    return ViStatus(int32_t(0xBFFC0000UL + unsigned(n)));
}
inline constexpr ViStatus kDriverErrorNoCard = ViStatus(int32_t(0xBFFC0A00UL));
inline constexpr ViStatus kDriverErrorNoCarrier = ViStatus(int32_t(0xBFFC0A01UL));
inline constexpr ViStatus kDriverErrorRunning = ViStatus(int32_t(0xBFFC0A02UL));
inline constexpr ViStatus kDriverErrorNoBlockRead = ViStatus(int32_t(0xBFFC0A03UL));
inline constexpr ViStatus kDriverErrorAttribute = ViStatus(int32_t(0xBFFC0A04UL));
inline constexpr ViStatus kDriverErrorPosition = ViStatus(int32_t(0xBFFC0A05UL));
inline constexpr ViStatus kDriverWarnUnknownStatus = ViStatus(0x3FFF0085L);

// Carrier-library statuses.
inline constexpr ViStatus kCarrierErrorNoCarrier = ViStatus(int32_t(0xBFFC0B00UL));
inline constexpr ViStatus kCarrierErrorContext = ViStatus(int32_t(0xBFFC0B01UL));
inline constexpr ViStatus kCarrierErrorSession = ViStatus(int32_t(0xBFFC0B02UL));
inline constexpr ViStatus kCarrierErrorPosition = ViStatus(int32_t(0xBFFC0B03UL));
inline constexpr ViStatus kCarrierErrorHandle = ViStatus(int32_t(0xBFFC0B04UL));

// Texts of the driver and of the carrier library; false when the status has none. Both know the
// VISA statuses that they pass on; texts registered through the control interface come first.
bool driverStatusText(ViStatus status, QByteArray *text);
bool carrierStatusText(ViStatus status, QByteArray *text);
void setExtraStatusText(ViStatus status, const QByteArray &text);
void clearExtraStatusTexts();

} // namespace qxsim::core
