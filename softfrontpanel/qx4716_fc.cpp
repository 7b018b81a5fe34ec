// The counter card's descriptor over the qx4716 driver calls. Texts from the driver are Latin-1;
// our own texts are UTF-8 literals.
#include "qx4716_fc.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "qx4716.h"

namespace {

// isSupported accepts exactly the codes in this list; the modelCode set by the constructor is one
// of them.
constexpr ViUInt16 SupportedModelCodes[] = {0x4716};

} // namespace

qx4716_fc::qx4716_fc()
{
    modelCode = 0x4716;
}

bool qx4716_fc::isSupported(ViUInt16 code) const
{
    return std::find(std::begin(SupportedModelCodes), std::end(SupportedModelCodes), code) !=
           std::end(SupportedModelCodes);
}

QString qx4716_fc::getDescription()
{
    return QStringLiteral("8-Channel Counter/Timer/Frequency Meter\nFunction Card");
}

QString qx4716_fc::getCopyright()
{
    return QStringLiteral("Copyright © 2009-2026 Quarnel");
}

QString qx4716_fc::getVersion()
{
    return QStringLiteral("4.3.2.10376");
}

QString qx4716_fc::getDriverRevision()
{
    // The query may fill its whole buffer; a failed query leaves the buffer empty.
    char revision[qx4716_REVISION_BUFLEN] = {};
    // Needs no open session. Only a negative status counts as failure, so a driver warning still
    // yields the text.
    if (qx4716_revision_query(VI_NULL, revision, nullptr) < 0) {
        return QString();
    }
    revision[sizeof revision - 1] = '\0';
    return QString::fromLatin1(revision);
}

QString qx4716_fc::getErrorMessage(ViStatus status)
{
    char message[qx4716_ERRMSG_BUFLEN] = {};
    // Stricter than the revision query: a warning status also gives an empty string.
    if (qx4716_error_message(VI_NULL, status, message) != VI_SUCCESS) {
        return QString();
    }
    message[sizeof message - 1] = '\0';
    return QString::fromLatin1(message);
}

ViStatus qx4716_fc::init(const char *resource, const ViUInt16 *numbers, ViBoolean idQuery,
                         ViBoolean reset, ViSession *vi)
{
    // Only the first card number reaches the driver, so numbers must point to at least one entry.
    return qx4716_initCard(resource, numbers[0], idQuery, reset, vi);
}

ViStatus qx4716_fc::initRemember(const char *resource, const ViUInt16 *numbers, ViInt16 count,
                                 ViBoolean idQuery, ViBoolean reset, ViSession *vi)
{
    // The scan stops at 2047 characters, so the terminator lands at index 2047 at the latest, the
    // last element of resourceName.
    const size_t length = strnlen(resource, MaxResourceNameLength);
    std::memcpy(resourceName, resource, length);
    resourceName[length] = '\0';
    // A count above maxCards would overrun fcNumbers; a negative one becomes 0 and copies nothing.
    const int kept = std::clamp<int>(count, 0, maxCards);
    std::copy_n(numbers, kept, fcNumbers);
    // Opens with the caller's own name, not the possibly shortened copy. The copies are made
    // first, so reinit can retry after a failed open.
    return init(resource, numbers, idQuery, reset, vi);
}

ViStatus qx4716_fc::reinit(ViSession *vi)
{
    return qx4716_initCard(resourceName, fcNumbers[0], VI_TRUE, VI_TRUE, vi);
}

ViStatus qx4716_fc::close(ViSession vi)
{
    return qx4716_close(vi);
}
