// The model text and the connection flow's title, built in one place so that every box agrees.
#include "qx2150fp_modelText.h"

QString qx2150fp_modelText(qint32 modelCode)
{
    return QStringLiteral("%1").arg(modelCode, 4, 16, QLatin1Char(' '));
}

QString qx2150fp_selectCardTitle(qint32 modelCode)
{
    return QStringLiteral("Korvane %1 SFP: Select Function Card")
        .arg(qx2150fp_modelText(modelCode));
}
