// The platform's own word on whether it is simulated.
#include "qx2150fp_platformKind.h"

#include <cstring>

bool qx2150fp_isSimulatedPlatform(ViSession session)
{
    // One byte more than VISA may fill keeps a full-length text terminated.
    char maker[VI_FIND_BUFLEN + 1] = {};
    if (viGetAttribute(session, VI_ATTR_RSRC_MANF_NAME, maker) < 0)
        return false;
    return QString::fromLatin1(maker, qsizetype(strnlen(maker, VI_FIND_BUFLEN)))
        .contains(QLatin1String("simulated"), Qt::CaseInsensitive);
}

QString qx2150fp_platformMarker(bool demoMode, ViSession session)
{
    if (demoMode)
        return QStringLiteral("DEMO");
    if (qx2150fp_isSimulatedPlatform(session))
        return QStringLiteral("SIMULATED");
    return QString();
}
