// One VISA resource found by the search with the card positions behind it, the unit of work of the
// parallel query, and the query itself (safe on several worker threads at once).
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "qx2150fp_genFC.h"
#include "visa.h"

struct ResourceInfo
{
    // The descriptor as the find call returned it.
    QString descriptor;
    // Empty, or one text describing the carrier ("%1 - %2 LXI" or "Slot %1 - %2 MB").
    QStringList systemText;
    // Variant suffix of the position being read; scratch of the query.
    QString modelSuffix;
    // One entry per occupied position, in position order: the two column texts of its tree row.
    QList<QStringList> cardRows;
    // Parallel to cardRows: the position number when the card belongs to this panel, else 0.
    QList<qint32> cardNumbers;
    // Address of a LAN carrier, empty otherwise; two records with the same one are one carrier.
    QString lanAddress;
};

struct getResourceInfo_params_t
{
    qx2150fp_genFC *fc = nullptr;
    // The search's resource manager session, shared by all records.
    ViSession defaultRM = 0;
    ResourceInfo resource;
    // True once queried; a further query does nothing.
    bool done = false;
};

// Opens the resource, and when it is a carrier of the family fills systemText, lanAddress,
// cardRows and cardNumbers; closes everything it opened. A resource that cannot be opened or is
// no carrier keeps only its descriptor.
void getResourceInfo(getResourceInfo_params_t *params);

// The model code shown for a position's raw code (variants of one model share a display code).
quint16 qx2150fp_displayModelCode(quint16 rawCode);
// The carrier code shown for a carrier's own raw code.
qint16 qx2150fp_displayCarrierCode(quint16 rawCode);
// "-" and the register's high and low byte as Latin-1 characters; a zero byte ends the suffix.
QString qx2150fp_variantSuffix(quint16 registerValue);
