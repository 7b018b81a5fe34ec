// The counter card driver's own text for a status, asked as the panel asks it (no session), for
// tests that check the texts the panel quotes.
#pragma once

#include <QString>

#include "qx4716.h"

inline QString driverText(ViStatus status)
{
    ViChar text[qx4716_ERRMSG_BUFLEN] = {};
    qx4716_error_message(VI_NULL, status, text);
    text[qx4716_ERRMSG_BUFLEN - 1] = '\0';
    return QString::fromLatin1(text);
}
