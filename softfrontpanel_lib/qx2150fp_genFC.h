// The card descriptor interface: everything the card-independent framework needs to know about
// the card it serves (model code, texts, and opening and closing its driver sessions).
#pragma once

#include <QString>

#include "visa.h"

class qx2150fp_genFC
{
public:
    virtual ~qx2150fp_genFC() = default;

    // Most function cards one panel works with at once: the cards the search lists, the cards
    // the connection flow opens, the card numbers a descriptor keeps.
    static constexpr int maxCards = 256;

    // True when a model code read from a carrier position belongs to this panel.
    virtual bool isSupported(ViUInt16 modelCode) const = 0;
    virtual QString getDescription() = 0;
    virtual QString getCopyright() = 0;
    virtual QString getVersion() = 0;
    virtual QString getDriverRevision() = 0;
    // The driver's text for a status; empty when the driver has none.
    virtual QString getErrorMessage(ViStatus status) = 0;
    virtual ViStatus init(const char *resourceName, const ViUInt16 *fcNumbers, ViBoolean idQuery,
                          ViBoolean reset, ViSession *vi) = 0;
    // As init, and keeps the descriptor and the card numbers for reinit().
    virtual ViStatus initRemember(const char *resourceName, const ViUInt16 *fcNumbers,
                                  ViInt16 count, ViBoolean idQuery, ViBoolean reset,
                                  ViSession *vi) = 0;
    virtual ViStatus reinit(ViSession *vi) = 0;
    virtual ViStatus close(ViSession vi) = 0;

    // The card's model code as the carrier reports it (0x4716 for the counter card).
    qint32 modelCode = 0;
};
