// Texts of the statuses that the simulated driver and carrier library return.
#include "qxsim_status.h"

#include <QHash>

#include <mutex>

#include "qx4716.h"

namespace qxsim::core {

namespace {

struct Text
{
    ViStatus status;
    const char *text;
};

const Text visaTexts[] = {
    {VI_SUCCESS, "Operation completed successfully."},
    {kWarnNullObject, "The specified object reference is uninitialized."},
    {VI_WARN_NSUP_ATTR_STATE, "The attribute state is not supported by this resource."},
    {VI_ERROR_SYSTEM_ERROR, "Unknown system error."},
    {VI_ERROR_INV_OBJECT, "The given session or object reference is invalid."},
    {VI_ERROR_INV_EXPR, "Invalid expression specified for search."},
    {VI_ERROR_RSRC_NFOUND, "Insufficient location information or resource not present."},
    {VI_ERROR_INV_RSRC_NAME, "Invalid resource reference specified. Parsing error."},
    {VI_ERROR_TMO, "Timeout expired before operation completed."},
    {VI_ERROR_NSUP_ATTR, "The specified attribute is not defined by the referenced resource."},
    {kErrorUserBuf, "A specified user buffer is not valid."},
    {VI_ERROR_RSRC_BUSY, "The resource is valid, but VISA cannot currently access it."},
};

const Text driverTexts[] = {
    {qx4716_WARN_PCNT_ERROR, "Pulse counter error on this channel."},
    {qx4716_WARN_DAQ_STATUS, "Acquisition status read while the card updates it."},
    {kDriverErrorNoCard, "There is no 4716 card at this function-card position."},
    {kDriverErrorNoCarrier, "The resource is no carrier of the family."},
    {kDriverErrorRunning, "The acquisition is running."},
    {kDriverErrorNoBlockRead, "Block-read mode is not available on this card."},
    {kDriverErrorAttribute, "Unknown acquisition attribute."},
    {kDriverErrorPosition, "The function-card number is outside the carrier's positions."},
};

const char *const parameterTexts[] = {"Parameter 1 out of range.", "Parameter 2 out of range.",
                                      "Parameter 3 out of range.", "Parameter 4 out of range.",
                                      "Parameter 5 out of range.", "Parameter 6 out of range.",
                                      "Parameter 7 out of range.", "Parameter 8 out of range.",
                                      "Parameter 9 out of range.", "Parameter 10 out of range."};

const Text carrierTexts[] = {
    {kCarrierErrorNoCarrier, "The resource is no carrier of the family."},
    {kCarrierErrorContext, "The carrier context is not laid out as expected."},
    {kCarrierErrorSession, "The session is not an open VISA instrument session."},
    {kCarrierErrorPosition, "The function-card position is outside the carrier."},
    {kCarrierErrorHandle, "The carrier handle is not open."},
};

std::mutex extraMutex;
QHash<ViStatus, QByteArray> &extraTexts()
{
    static QHash<ViStatus, QByteArray> texts;
    return texts;
}

template <size_t N> bool lookUp(const Text (&table)[N], ViStatus status, QByteArray *text)
{
    for (const Text &t : table) {
        if (t.status == status) {
            *text = t.text;
            return true;
        }
    }
    return false;
}

bool extraText(ViStatus status, QByteArray *text)
{
    std::lock_guard lock(extraMutex);
    const auto it = extraTexts().constFind(status);
    if (it == extraTexts().constEnd())
        return false;
    *text = *it;
    return true;
}

} // namespace

bool driverStatusText(ViStatus status, QByteArray *text)
{
    if (extraText(status, text) || lookUp(driverTexts, status, text) ||
        lookUp(visaTexts, status, text))
        return true;
    const uint32_t u = uint32_t(status);
    if (u > 0xBFFC0000UL && u <= 0xBFFC000AUL) {
        *text = parameterTexts[u - 0xBFFC0001UL];
        return true;
    }
    return false;
}

bool carrierStatusText(ViStatus status, QByteArray *text)
{
    return extraText(status, text) || lookUp(carrierTexts, status, text) ||
           lookUp(visaTexts, status, text);
}

void setExtraStatusText(ViStatus status, const QByteArray &text)
{
    std::lock_guard lock(extraMutex);
    extraTexts().insert(status, text);
}

void clearExtraStatusTexts()
{
    std::lock_guard lock(extraMutex);
    extraTexts().clear();
}

} // namespace qxsim::core
